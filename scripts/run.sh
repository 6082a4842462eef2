#!/usr/bin/env bash
# Installs what building and running need and is missing, builds the program and starts it with the arguments
# given (bash scripts/run.sh --zoom 150). The tests' packages and the tests themselves are left out.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPSOLA_TESTS=OFF \
    -DTAPSOLA_BENCHMARKS=OFF >/dev/null
cmake --build "$root/build" -j "$(nproc)" --target tapsola
exec "$root/build/app/tapsola" "$@"
