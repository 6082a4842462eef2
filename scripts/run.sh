#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPSOLA_TESTS=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target tapsola
exec "$root/build/app/tapsola"
