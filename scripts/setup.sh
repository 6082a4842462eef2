#!/usr/bin/env bash
# Installs the Debian packages of scripts/debian-packages.txt (or of the list given as the one argument) that
# are missing. Only the installation needs root: as an ordinary user it goes through sudo, and without sudo
# it stops with the command to run as root. One line per step; apt's own output goes to a log file, whose
# tail is shown if a step fails.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
list=${1:-$here/debian-packages.txt}
mapfile -t wanted < <(grep -v -E '^\s*(#|$)' "$list")
missing=()
for p in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_command="apt-get install --no-install-recommends ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
        echo "setup: installing the missing Debian packages needs root. As root, run:" >&2
        echo "    apt-get update && $install_command" >&2
        echo "then run this command again; building and running need no root." >&2
        exit 1
    fi
    sudo=(sudo)
    echo "setup: installing needs root; sudo may ask for your password."
fi

log=$(mktemp "${TMPDIR:-/tmp}/tapsola-setup.XXXXXX.log")
# Runs one step with its output in the log; on failure shows the log's tail and the command that failed.
step() {
    local what=$1
    shift
    echo "setup: $what"
    if ! "$@" >>"$log" 2>&1 </dev/null; then
        echo "setup: failed: $*" >&2
        echo "--- last lines of $log:" >&2
        tail -n 25 "$log" >&2
        exit 1
    fi
}

export DEBIAN_FRONTEND=noninteractive
step "Updating the package lists..." "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
if [ ${#missing[@]} -gt 3 ]; then
    what="Installing ${#missing[@]} packages and what they need (first run only: a few minutes)..."
else
    what="Installing ${#missing[@]} missing packages: ${missing[*]}..."
fi
step "$what" "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
echo "setup: done; apt's full output is in $log"
