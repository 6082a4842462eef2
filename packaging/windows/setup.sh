#!/usr/bin/env bash
# Installs the Debian packages of packaging/windows/debian-packages.txt that are missing, the same way as the
# main set-up does for its own list (sudo only for the install, one line per step, apt's output in a log).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
exec bash "$here/../../scripts/setup.sh" "$here/debian-packages.txt"
