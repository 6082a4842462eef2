#!/usr/bin/env bash
# How often the program wakes while nothing happens, with the audience view open full screen on the projector
# and the pointer still: its threads' context switches over SECONDS, per second. Runs each PROGRAM in turn on
# the same private two-screen Xorg (tests/window/xorg_two_screens.sh), with no desktop session.
# Usage: bench/idle_wakeups.sh SECONDS PROGRAM...     e.g. bench/idle_wakeups.sh 10 build/app/tapsola
set -u
if [ -z "${TAPSOLA_LAPTOP_OUTPUT:-}" ]; then
    exec "$(dirname "$0")/../tests/window/xorg_two_screens.sh" "$0" "$@"
fi
seconds=$1
shift
switches() {
    local total=0 n
    for f in /proc/"$1"/task/*/status; do
        n=$(awk '/^(voluntary|nonvoluntary)_ctxt_switches/ { s += $2 } END { print s + 0 }' "$f" 2>/dev/null)
        total=$((total + ${n:-0}))
    done
    echo "$total"
}
for program in "$@"; do
    home=$(mktemp -d)
    env -i PATH="$PATH" HOME="$home" DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" QT_QPA_PLATFORM=xcb \
        XDG_RUNTIME_DIR="$home" "$program" --audience >/dev/null 2>&1 &
    p=$!
    sleep 4
    b=$(switches "$p")
    sleep "$seconds"
    a=$(switches "$p")
    echo "$program: $(( (a - b) / seconds )) wakeups a second with the view open and nothing happening ($((a - b)) in $seconds s)"
    kill "$p"
    wait "$p" 2>/dev/null
    rm -rf "$home"
done
