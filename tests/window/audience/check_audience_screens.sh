#!/usr/bin/env bash
# Checks the audience window of the real program on a real X server with two RandR outputs, as
# xorg_two_screens.sh sets them up (a laptop's screen and a projector's, named in TAPSOLA_LAPTOP_OUTPUT and
# TAPSOLA_PROJECTOR_OUTPUT, their geometries in TAPSOLA_LAPTOP_GEOMETRY and TAPSOLA_PROJECTOR_GEOMETRY):
# - `PROGRAM --audience` opens it at start, full screen on the projector, without taking the keyboard focus;
# - F5 in the operator's window closes and opens it, Shift+F5 moves it full screen to the next screen (opening
#   it when closed); none of these takes the keyboard focus from the operator's window, not even for a moment:
#   an X client (xev) watches the operator's window for FocusOut all along;
# - when the projector goes away (xrandr --off), idle and in the middle of a draw (Alt+J opens the board, Alt+A
#   starts the spin), it closes, the program keeps running (the draw too) and F5 opens it again, now as an
#   ordinary window on the one screen left: beside the operator's window where a side has room, else at the
#   screen's top-left, under the operator's window; the projector coming back while it is open changes
#   nothing until Shift+F5;
# - with the projector mirroring the laptop (the same geometry) F5 opens it as on one screen, not full screen;
# - the program prints nothing on stderr.
# There is no window manager: full screen is the window's geometry equal to the output's. Keys go with xdotool
# to the window that has the X input focus: the operator's window, focused once at start. Each check prints
# one "ok: ..." or "FAIL: ..." line; exits 1 if any failed.
# Usage: xorg_two_screens.sh check_audience_screens.sh PROGRAM
set -uo pipefail
program=${1:?usage: check_audience_screens.sh PROGRAM}
# The shared functions: start_program, stop_program, running, keys, ok, fail; now_ms, wait_for, window_of,
# geometry_of.
. "$(dirname "$0")/x_program.sh"
need_tools xdotool xrandr xprop xev xwininfo stdbuf import md5sum timeout
for v in DISPLAY TAPSOLA_LAPTOP_OUTPUT TAPSOLA_PROJECTOR_OUTPUT TAPSOLA_LAPTOP_GEOMETRY TAPSOLA_PROJECTOR_GEOMETRY; do
    [ -n "${!v:-}" ] || { echo "FAIL: $v is not set; run under xorg_two_screens.sh"; exit 1; }
done
laptop=$TAPSOLA_LAPTOP_GEOMETRY projector=$TAPSOLA_PROJECTOR_GEOMETRY

# The work folder holds the focus watcher's log too.
program_work audience

# Ends the run: what follows cannot be checked.
give_up() { fail "$*"; exit 1; }

# Polls COMMAND every 50 ms for MS milliseconds: it must hold each time (for "nothing changes").
holds_for() {
    local end=$(($(now_ms) + $1))
    shift
    while [ "$(now_ms)" -lt $end ]; do
        "$@" || return 1
        sleep 0.05
    done
    "$@"
}

# "closed", or the audience window's geometry and whether it says it is full screen.
audience_state() {
    local w
    w=$(window_of "$audience_title")
    if [ -z "$w" ]; then
        echo closed
        return
    fi
    local state=window
    xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && state="full-screen state"
    echo "$(geometry_of "$w") ($state)"
}
audience_closed() { [ -z "$(window_of "$audience_title")" ]; }
# Full screen on the output of geometry $1: no window manager, so the window's geometry is the output's.
audience_full_on() {
    local w
    w=$(window_of "$audience_title")
    [ -n "$w" ] && [ "$(geometry_of "$w")" = "$1" ]
}
# Splits WIDTHxHEIGHT+X+Y into left top right bottom (right and bottom exclusive).
edges() { awk -F'[x+]' '{ print $3, $4, $3 + $1, $4 + $2 }' <<<"$1"; }
# An ordinary window: not in the full-screen state, not the output's size, wholly on the output $1.
audience_ordinary_on() {
    local w g
    w=$(window_of "$audience_title")
    [ -n "$w" ] || return 1
    g=$(geometry_of "$w")
    [ -n "$g" ] && [ "$g" != "$1" ] || return 1
    xprop -id "$w" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_FULLSCREEN && return 1
    local l t r b ol ot or ob
    read -r l t r b <<<"$(edges "$g")"
    read -r ol ot or ob <<<"$(edges "$1")"
    [ "$l" -ge "$ol" ] && [ "$t" -ge "$ot" ] && [ "$r" -le "$or" ] && [ "$b" -le "$ob" ]
}
# The window lies within the rectangle $1 (WIDTHxHEIGHT+X+Y).
audience_within() {
    local l t r b rl rt rr rb
    read -r l t r b <<<"$(edges "$(geometry_of "$(window_of "$audience_title")")")"
    read -r rl rt rr rb <<<"$(edges "$1")"
    [ "$l" -ge "$rl" ] && [ "$t" -ge "$rt" ] && [ "$r" -le "$rr" ] && [ "$b" -le "$rb" ]
}
audience_at() { [ "$(geometry_of "$(window_of "$audience_title")" | cut -d+ -f2-)" = "$1" ]; }
# The audience window lies under the operator's window in the stack: with no window manager both are children
# of the root window, which xwininfo lists from the top down.
audience_under_operator() {
    local a order
    a=$(printf '0x%x' "$(window_of "$audience_title")")
    order=$(xwininfo -root -children 2>/dev/null | awk '$1 ~ /^0x/ { print $1 }')
    local at_a at_o
    at_a=$(grep -nx "$a" <<<"$order" | cut -d: -f1)
    at_o=$(grep -nx "$(printf '0x%x' "$operator")" <<<"$order" | cut -d: -f1)
    [ -n "$at_a" ] && [ -n "$at_o" ] && [ "$at_a" -gt "$at_o" ]
}
audience_is() { [ "$(audience_state)" = "$1" ]; }

# The X input focus as the server has it (1 is PointerRoot); -f: not walked up to a named window.
focus() { xdotool getwindowfocus -f 2>/dev/null; }
focus_name() {
    local f
    f=$(focus)
    case "$f" in
        "$operator") echo "the operator's window" ;;
        1 | "") echo "no window (PointerRoot)" ;;
        *) echo "window $f \"$(xdotool getwindowname "$f" 2>/dev/null)\"" ;;
    esac
}
focus_outs() { grep -c '^FocusOut' "$work/focus.log" 2>/dev/null || true; }
focus_mark() { mark=$(focus_outs); }
# The operator's window had the focus since focus_mark, without a break, and still has it 500 ms after the
# effect was seen (the time for a focus change that the program makes on the way to reach the server).
focus_lost() { [ "$(focus_outs)" -gt "$mark" ] || [ "$(focus)" != "$operator" ]; }
focus_kept() {
    wait_for 500 focus_lost || return 0
    local outs=$(($(focus_outs) - mark))
    focus_why="the X input focus is on $(focus_name)"
    [ $outs -gt 0 ] && focus_why+=", and went away from the operator's window $outs time(s) on the way (xev saw FocusOut)"
    # Back to the operator's window, so that the next checks are each their own.
    timeout 5 xdotool windowfocus --sync "$operator" 2>/dev/null
    focus_mark
    return 1
}

# Pixels of the operator's window, as a checksum.
pixels() { import -silent -window "$operator" rgb:- 2>/dev/null | md5sum | cut -d' ' -f1; }
pixels_differ_from() { [ "$(pixels)" != "$1" ]; }
settled() { local a; a=$(pixels); sleep 0.1; [ "$(pixels)" = "$a" ]; }

# Nothing more on the program's stderr since stderr_mark.
stderr_mark() { err_mark=$(wc -c <"$work/stderr"); }
stderr_quiet() {
    if [ "$(wc -c <"$work/stderr")" -eq "$err_mark" ]; then
        ok "$1: nothing on stderr"
    else
        fail "$1: on stderr: $(tail -c +$((err_mark + 1)) "$work/stderr" | head -c 2000)"
    fi
}

# One action and its checks: what it did, that the focus stayed, and that the program runs.
# Usage: action DESCRIPTION KEYS EXPECTATION... (a command that must come to hold within 5 s)
action() {
    local what=$1 k=$2
    shift 2
    focus_mark
    keys "$k"
    if wait_for 5000 "$@"; then ok "$what: $(audience_state)"; else fail "$what: the audience window is $(audience_state)"; fi
    if focus_kept; then
        ok "$what: the keyboard focus stays on the operator's window"
    else
        fail "$what: the keyboard focus left the operator's window: $focus_why"
    fi
    running || give_up "the program ended ($what)"
}

# The projector turned off (WHAT says when): the audience window on it closes, the program runs on and the
# operator's window keeps the keyboard focus. Marks the stderr, for stderr_quiet after.
projector_off() {
    local what=$1
    stderr_mark
    focus_mark
    xrandr --output "$TAPSOLA_PROJECTOR_OUTPUT" --off
    if wait_for 5000 audience_closed; then
        ok "$what: the audience window closes"
    else
        fail "$what: the audience window did not close within 5 s: $(audience_state)"
    fi
    running || give_up "$what: the program ended"
    if focus_kept; then ok "$what: the keyboard focus stays on the operator's window"
    else fail "$what: the keyboard focus left the operator's window: $focus_why"; fi
}

### At start, with two screens.
start_program "$program" --audience
[ -n "$operator" ] || give_up "the operator's window did not open within 20 s$(running || echo ': the program ended'): $(head -c 2000 "$work/stderr")"
if wait_for 5000 audience_full_on "$projector"; then
    ok "with --audience it opens at start full screen on the projector ($projector): $(audience_state)"
else
    fail "with --audience it did not open full screen on the projector ($projector): $(audience_state)"
fi
operator_geometry=$(geometry_of "$operator")
read -r l t r b <<<"$(edges "$operator_geometry")"
read -r ol ot or ob <<<"$(edges "$laptop")"
if [ "$l" -ge "$ol" ] && [ "$t" -ge "$ot" ] && [ "$r" -le "$or" ] && [ "$b" -le "$ob" ]; then
    ok "the operator's window opens on the laptop's screen: $operator_geometry"
else
    fail "the operator's window is not on the laptop's screen ($laptop): $operator_geometry"
fi
# No window manager gives the operator's window the focus; the audience window must not take it either.
audience=$(window_of "$audience_title")
if [ -z "$audience" ]; then
    fail "at start: no audience window, whose focus could be checked"
elif holds_for 1000 eval '[ "$(focus)" != "$audience" ]'; then
    ok "at start the audience window does not take the keyboard focus (it is on $(focus_name))"
else
    fail "at start the keyboard focus is on $(focus_name), the audience window"
fi

# The operator, as at the laptop: the operator's window has the focus from here on.
timeout 5 xdotool windowfocus --sync "$operator" 2>/dev/null
[ "$(focus)" = "$operator" ] || give_up "the operator's window cannot be given the focus: it is on $(focus_name)"
# An X client of its own watching the operator's window for focus changes; it watches once it has seen the
# focus leave to the root window and come back.
stdbuf -oL xev -id "$operator" -event focus >"$work/focus.log" 2>&1 &
also_stop+=($!)
root=$(xdotool search --maxdepth 0 --name '' 2>/dev/null | head -n 1)
watching() {
    timeout 5 xdotool windowfocus --sync "$root" 2>/dev/null
    timeout 5 xdotool windowfocus --sync "$operator" 2>/dev/null
    grep -q '^FocusIn' "$work/focus.log"
}
wait_for 5000 watching || give_up "xev does not see the operator's window's focus: $(head -c 500 "$work/focus.log")"

### The keys, with two screens.
action "F5 closes it" F5 audience_closed
action "F5 opens it again full screen on the projector" F5 audience_full_on "$projector"
action "Shift+F5 moves it full screen to the next screen, the laptop's ($laptop)" shift+F5 audience_full_on "$laptop"
action "Shift+F5 moves it full screen back to the projector ($projector)" shift+F5 audience_full_on "$projector"
action "F5 closes it once more" F5 audience_closed
action "Shift+F5 opens it when closed, full screen on the projector" shift+F5 audience_full_on "$projector"

### The projector goes away while the audience window is on it.
projector_off "the projector turned off"
stderr_quiet "the projector turned off"
# The operator's window is where it opened, centred on the laptop's screen: a few px free on each side.
read -r l t r b <<<"$(edges "$(geometry_of "$operator")")"
read -r ol ot or ob <<<"$(edges "$laptop")"
free="$((l - ol)) px left, $((or - r)) px right, $((t - ot)) px above, $((ob - b)) px below"
[ $((l - ol)) -lt 200 ] && [ $((or - r)) -lt 200 ] && [ $((t - ot)) -lt 200 ] && [ $((ob - b)) -lt 200 ] ||
    fail "the operator's window has moved: $free free around it, not the few px that the next check needs"
action "F5 opens it again on the one screen left, where no side has room ($free): at the screen's top-left, under the operator's window" F5 \
    eval 'audience_ordinary_on "$laptop" && audience_at "${laptop#*+}" && audience_under_operator'
held=$(audience_state)
focus_mark
xrandr --output "$TAPSOLA_PROJECTOR_OUTPUT" --mode "${projector%%+*}" --pos "$(cut -d+ -f2- <<<"$projector" | tr + x)"
if holds_for 2000 audience_is "$held"; then
    ok "the projector back while it is open: nothing changes ($held)"
else
    fail "the projector back while it is open: it changed from $held to $(audience_state)"
fi
if focus_kept; then ok "the projector back: the keyboard focus stays on the operator's window"
else fail "the projector back: the keyboard focus left the operator's window: $focus_why"; fi
action "Shift+F5 then moves it full screen to the projector, the next screen" shift+F5 audience_full_on "$projector"

### The projector goes away in the middle of a draw.
# The operator's window to the laptop's top-left, which leaves a 1366x278 stretch free below it.
xdotool windowmove --sync "$operator" "$(cut -d+ -f2 <<<"$laptop")" "$(cut -d+ -f3 <<<"$laptop")"
wait_for 5000 eval '[ "$(geometry_of "$operator" | cut -d+ -f2-)" = "$(cut -d+ -f2- <<<"$laptop")" ]' ||
    give_up "the operator's window cannot be moved to the laptop's top-left: $(geometry_of "$operator")"
read -r l t r b <<<"$(edges "$(geometry_of "$operator")")"
read -r ol ot or ob <<<"$(edges "$laptop")"
below="$((or - ol))x$((ob - b))+$ol+$b"
wait_for 5000 settled || give_up "the operator's window does not stop changing"
before=$(pixels)
keys alt+j
if wait_for 5000 pixels_differ_from "$before" && wait_for 5000 settled; then
    ok "Alt+J reaches the operator's window: the board opens (its pixels change)"
else
    fail "Alt+J: the operator's window did not change"
fi
board=$(pixels)
keys alt+a
if wait_for 5000 pixels_differ_from "$board" && spin=$(pixels) && wait_for 5000 pixels_differ_from "$spin"; then
    ok "Alt+A reaches the operator's window: the draw spins (its pixels keep changing)"
else
    fail "Alt+A: the operator's window does not keep changing"
fi
projector_off "the projector turned off mid-draw"
spin=$(pixels)
if wait_for 5000 pixels_differ_from "$spin"; then
    ok "the projector turned off mid-draw: the program runs on, the draw spinning"
else
    fail "the projector turned off mid-draw: the operator's window stopped changing"
fi
stderr_quiet "the projector turned off mid-draw"
action "F5 opens it again on the one screen left, beside the operator's window: in the free $below below it" F5 \
    eval 'audience_ordinary_on "$laptop" && audience_within "$below"'

### The projector mirroring the laptop: the same picture, one screen.
action "F5 closes it" F5 audience_closed
xrandr --addmode "$TAPSOLA_PROJECTOR_OUTPUT" "${laptop%%+*}" 2>/dev/null
xrandr --output "$TAPSOLA_PROJECTOR_OUTPUT" --mode "${laptop%%+*}" --pos "$(cut -d+ -f2- <<<"$laptop" | tr + x)" ||
    give_up "xrandr cannot make the projector mirror the laptop"
sleep 1
action "the projector mirroring the laptop, F5 opens it as on one screen, beside the operator's window: in the free $below below it" F5 \
    eval 'audience_ordinary_on "$laptop" && audience_within "$below"'

### The end.
if running; then ok "the program still runs"; else fail "the program ended"; fi
stop_program
check_stderr_empty
exit $status
