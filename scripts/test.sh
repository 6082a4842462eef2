#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test twice: in a plain build and in a build with
# AddressSanitizer and UndefinedBehaviorSanitizer. Window tests run on Qt's offscreen platform.
# Compiled objects are kept by ccache (in ~/.cache/ccache, or CCACHE_DIR), so that a fresh clone of code built
# before builds in seconds: paths inside the clone count as relative to it, and a build folder's path does not
# count, so that a clone anywhere finds them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/setup.sh" "$root/scripts/test-packages.txt"
# The desktops of the desktop tests; Plasma 6 (after Debian 12) needs one package more.
"$root/scripts/setup.sh" "$root/scripts/desktop-packages.txt"
[ "$(. /etc/os-release && echo "${VERSION_CODENAME:-}")" = bookworm ] ||
    "$root/scripts/setup.sh" "$root/scripts/desktop-packages-plasma6.txt"
jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export CCACHE_BASEDIR=$root CCACHE_NOHASHDIR=true
# Qt Test names the folders of each test for QFINDTESTDATA, which no test here uses.
export CCACHE_IGNOREOPTIONS='-DQT_TESTCASE_BUILDDIR=* -DQT_TESTCASE_SOURCEDIR=*'
ccache --zero-stats >/dev/null 2>&1 || true
status=0
for variant in plain sanitize; do
    dir="$root/build-test-$variant"
    sanitize=OFF
    [ "$variant" = sanitize ] && sanitize=ON
    echo "=== $variant build"
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPSOLA_SANITIZE=$sanitize \
        -DCMAKE_CXX_COMPILER_LAUNCHER=ccache >/dev/null
    cmake --build "$dir" -j "$jobs"
    echo "=== $variant tests"
    crashes=$dir/compositor-crashes.txt
    rm -f "$crashes"
    ctest --test-dir "$dir" --output-on-failure -j "$jobs" || status=1
    # The Wayland tests that ran a second time because Weston crashed under them (tests/window/run_on_weston.sh).
    if [ -s "$crashes" ]; then
        echo "=== $variant tests: Weston crashed, and the whole test ran once more, under:"
        cat "$crashes"
    fi
done
# How many compilations the cache saved, for CI's log.
ccache --show-stats 2>/dev/null | sed -n '/^Cacheable calls/,/^  Misses/p' || true
exit $status
