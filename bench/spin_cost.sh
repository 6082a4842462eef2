#!/usr/bin/env bash
# Instructions per tick, the program against the floor, counted by callgrind: idle in Setup per Tmr1 tick,
# and spinning per Tmr2 tick. Unlike CPU time, the count does not depend on what else the machine is doing,
# so it shows differences that the CPU figures of side_by_side.py lose in noise.
#
# Each program runs under callgrind on its own Xvfb display with instrumentation off. Instrumentation runs
# for a fixed span idle in Setup; then the board is opened and a spin started with the access keys (Alt+J,
# Alt+A) and it runs for the same span again. A count covers everything the process does in the span (the
# timers, painting, the X connection) and is divided by the ticks counted in the same span.
#
# Usage: bench/spin_cost.sh [BUILD_DIR] [SECONDS]   (an optimised build; default build-bench, 6 s)
# Needs: valgrind, Xvfb, xdotool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench}
span=${2:-6}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Calls of a function in a callgrind dump, as the call tree prints them: "> ... name(...) (1,234x)". Without
# --auto=no a build with debug information also gets its annotated source, whose "=> name (1,234x)" lines
# would count every call twice.
calls() {
    callgrind_annotate --auto=no --tree=calling --inclusive=yes --threshold=100 "$1" 2>/dev/null | grep -F "$2" | grep -E '^ *[0-9,]+ .*> ' |
        sed -E 's/.*\(([0-9,]+)x\).*/\1/' | tr -d , | awk '{ n += $1 } END { print n + 0 }'
}

instructions() {
    callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }'
}

# per_tick DUMP FUNCTION: instructions per call of the function, and the calls.
per_tick() {
    local total ticks
    total=$(instructions "$1")
    ticks=$(calls "$1" "$2")
    [ "$ticks" -gt 0 ] || { echo "no call of $2 in $1" >&2; exit 1; }
    echo "$((total / ticks)) $ticks"
}

# measure NAME PROGRAM TMR1_FUNCTION TMR2_FUNCTION: prints idle instructions per Tmr1 tick and ticks, then
# spinning instructions per Tmr2 tick and ticks. While idle only Tmr1 runs, so TMR1_FUNCTION may be any
# function called once per delivered tick.
measure() {
    local name=$1 program=$2 tmr1=$3 tmr2=$4 display xvfb pid window
    for display in $(seq 150 250); do
        [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ] || break
    done
    Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 100); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.05; done
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb valgrind --tool=callgrind --instr-atstart=no \
        --callgrind-out-file="$work/$name.out" "$program" >/dev/null 2>&1 &
    pid=$!
    window=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --name '^Tapsola$' | head -n 1)
    sleep 3
    callgrind_control -i on "$pid" >/dev/null 2>&1
    sleep "$span"
    callgrind_control -d "$pid" >/dev/null 2>&1
    callgrind_control -i off "$pid" >/dev/null 2>&1
    # Slow under callgrind, and slower on a busy machine: time for each key to take effect.
    DISPLAY=":$display" xdotool windowfocus --sync "$window" key alt+j
    sleep 3
    DISPLAY=":$display" xdotool key alt+a
    sleep 3
    callgrind_control -z "$pid" >/dev/null 2>&1
    callgrind_control -i on "$pid" >/dev/null 2>&1
    sleep "$span"
    callgrind_control -d "$pid" >/dev/null 2>&1
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
    echo "$(per_tick "$work/$name.out.1" "$tmr1") $(per_tick "$work/$name.out.2" "$tmr2")"
}

read -r ours_idle ours_idle_ticks ours_spin ours_spin_ticks \
    <<<"$(measure ours "$build/app/tapsola" "tapsola::tick(" "tapsola::onTmr2Tick(")"
read -r floor_idle floor_idle_ticks floor_spin floor_spin_ticks \
    <<<"$(measure floor "$build/bench/tapsola_floor" "floorTmr1Tick(" "floorTmr2Tick(")"
printf '%-36s %12s %12s %10s\n' figure ours floor ours/floor
ratio() { awk -v o="$1" -v f="$2" 'BEGIN { printf "%.3f", o / f }'; }
printf '%-36s %12d %12d %10s\n' "instructions per Tmr1 tick, idle" "$ours_idle" "$floor_idle" \
    "$(ratio "$ours_idle" "$floor_idle")"
printf '%-36s %12d %12d %10s\n' "instructions per Tmr2 tick, spinning" "$ours_spin" "$floor_spin" \
    "$(ratio "$ours_spin" "$floor_spin")"
printf '%-36s %12d %12d\n' "ticks counted idle (Tmr1)" "$ours_idle_ticks" "$floor_idle_ticks"
printf '%-36s %12d %12d\n' "ticks counted spinning (Tmr2)" "$ours_spin_ticks" "$floor_spin_ticks"
