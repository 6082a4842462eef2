#!/usr/bin/env bash
# Instructions per spinning Tmr2 tick of the program with and without its audience window, counted by
# callgrind, and where they go: the whole process, and inclusive per tick the functions that paint and flush
# the windows (Qt's repaint manager, the widgets' painting, text drawing: the labels' and the audience board's
# cells' pictures of their texts, glyphs loaded by FreeType, QBackingStore::flush), with the calls of each. Unlike CPU time the
# count does not depend on what else the machine does; it says where the extra cost of the second window is.
#
# Both runs use one display with two screens, as bench/side_by_side.py --audience sets it up: Xvfb with one
# X screen of 3286x1080 and two RandR monitors, a laptop's 1366x768 at +0+0 (primary) and a projector's
# 1920x1080 at +1366+0. "alone" is the program as it starts; "audience" is the program started with
# --audience, which opens the audience window full screen on the projector. Under callgrind with
# instrumentation off, the board is opened and a spin started with the access keys (Alt+J, Alt+A) in the
# operator's window; then instrumentation runs for a fixed span.
#
# Usage: bench/audience_spin_cost.sh [BUILD_DIR] [SECONDS]   (an optimised build; default build-bench, 6 s)
# With AUDIENCE_SPIN_KEEP=DIR the two dumps are kept there (alone.out.1, audience.out.1) for callgrind_annotate.
# With AUDIENCE_SPIN_SERVER=1 callgrind counts the X server (Xvfb) instead, the program running at full
# speed: the display server's share of the cost, which CPU time measures only to 0.2 % of a core.
# Needs: valgrind, Xvfb, xrandr, xdotool.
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
    callgrind_annotate --auto=no --tree=calling --inclusive=yes --threshold=100 "$1" 2>/dev/null | grep -F "$2" |
        grep -E '^ *[0-9,]+ .*> ' | sed -E 's/.*\(([0-9,]+)x\).*/\1/' | tr -d , | awk '{ n += $1 } END { print n + 0 }'
}

# (awk reads to the end: a reader that stops early would fail the pipe, and set -e this script.)
instructions() {
    callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ && !n++ { gsub(",", "", $1); print $1 }'
}

# Inclusive instructions of a function (its first line in the inclusive listing).
inclusive() {
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null |
        awk -v f="$2" 'index($0, f) && !n++ { gsub(",", "", $1); print $1 + 0 } END { if (!n) print 0 }'
}

# measure NAME ARGUMENTS...: the dump of a spinning span.
measure() {
    local name=$1 display xvfb pid window
    shift
    for display in $(seq 150 250); do
        [ -e /tmp/.X11-unix/X$display ] || [ -e /tmp/.X$display-lock ] || break
    done
    # Under callgrind: the program, or with AUDIENCE_SPIN_SERVER=1 the X server (the program runs plainly).
    local server=() program=(valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/$name.out")
    if [ -n "${AUDIENCE_SPIN_SERVER:-}" ]; then
        server=("${program[@]}")
        program=()
    fi
    "${server[@]}" Xvfb ":$display" -screen 0 3286x1080x24 -nolisten tcp -noreset >/dev/null 2>&1 &
    xvfb=$!
    for _ in $(seq 600); do [ -e /tmp/.X11-unix/X$display ] && break; sleep 0.05; done
    DISPLAY=":$display" xrandr --setmonitor '*laptop' 1366/361x768/203+0+0 screen >/dev/null
    DISPLAY=":$display" xrandr --setmonitor projector 1920/508x1080/286+1366+0 none >/dev/null
    DISPLAY=":$display" QT_QPA_PLATFORM=xcb "${program[@]}" "$build/app/tapsola" "$@" >/dev/null 2>&1 &
    pid=$!
    local counted=$pid
    [ -z "${AUDIENCE_SPIN_SERVER:-}" ] || counted=$xvfb
    window=$(DISPLAY=":$display" xdotool search --sync --onlyvisible --name '^Tapsola$' | head -n 1)
    sleep 3
    if [ $# -gt 0 ]; then
        echo "$name: audience window at $(DISPLAY=":$display" xdotool search --onlyvisible --name 'yleis' \
            getwindowgeometry | awk '/Position/ { p = $2 } /Geometry/ { print $2 "+" p }')" >&2
    fi
    DISPLAY=":$display" xdotool windowfocus --sync "$window" key alt+j
    sleep 3
    DISPLAY=":$display" xdotool key alt+a
    sleep 3
    callgrind_control -i on "$counted" >/dev/null 2>&1
    sleep "$span"
    callgrind_control -d "$counted" >/dev/null 2>&1
    kill "$pid"
    wait "$pid" 2>/dev/null || true
    kill "$xvfb"
    wait "$xvfb" 2>/dev/null || true
}

measure alone
measure audience --audience
if [ -n "${AUDIENCE_SPIN_KEEP:-}" ]; then
    mkdir -p "$AUDIENCE_SPIN_KEEP"
    cp "$work/alone.out.1" "$work/audience.out.1" "$AUDIENCE_SPIN_KEEP/"
fi
if [ -n "${AUDIENCE_SPIN_SERVER:-}" ]; then
    # The X server's instructions in the span: both runs repaint once per display frame, so per second.
    a=$(instructions "$work/alone.out.1") b=$(instructions "$work/audience.out.1")
    printf '%-44s %14s %14s %9s\n' figure alone audience ratio
    printf '%-44s %14d %14d %9s\n' "X server instructions per second" $((a / span)) $((b / span)) \
        "$(awk -v a="$a" -v b="$b" 'BEGIN { printf "%.3f", b / a }')"
    exit 0
fi

# Painting and flushing both windows; the widgets' painting in it; text drawing in that, with the glyphs
# loaded from the font file for it; handing the painted areas to the X server.
functions=("QWidgetRepaintManager::paintAndFlush()" "QWidgetPrivate::drawWidget(" "QRasterPaintEngine::drawTextItem("
           "QPainter::drawPixmap(" "FT_Load_Glyph" "QBackingStore::flush(")
printf '%-44s %14s %14s %9s\n' figure alone audience ratio
for name in alone audience; do
    dump=$work/$name.out.1
    eval "${name}_ticks=\$(calls \"\$dump\" \"tapsola::onTmr2Tick(\")"
    eval "${name}_total=\$(instructions \"\$dump\")"
done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "-" }'; }
printf '%-44s %14d %14d\n' "Tmr2 ticks counted" "$alone_ticks" "$audience_ticks"
a=$((alone_total / alone_ticks)) b=$((audience_total / audience_ticks))
printf '%-44s %14d %14d %9s\n' "instructions per Tmr2 tick, whole process" "$a" "$b" "$(ratio "$b" "$a")"
for f in "${functions[@]}"; do
    a=$(($(inclusive "$work/alone.out.1" "$f") / alone_ticks))
    b=$(($(inclusive "$work/audience.out.1" "$f") / audience_ticks))
    printf '%-44s %14d %14d %9s\n' "  per tick in ${f%%(*}" "$a" "$b" "$(ratio "$b" "$a")"
    printf '%-44s %14d %14d\n' "  calls of ${f%%(*}" "$(calls "$work/alone.out.1" "$f")" \
        "$(calls "$work/audience.out.1" "$f")"
done
