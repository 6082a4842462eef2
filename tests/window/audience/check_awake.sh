#!/usr/bin/env bash
# Checks that the real program keeps the screens awake, on a real X server with no desktop session (no session
# bus, no window manager) as xorg_two_screens.sh sets it up: the X server's own screen saver, set to start
# after a few seconds without input, must not start while the audience view is open or the operator's window
# is full screen, and must start again as soon as neither is; the program's own window alone keeps nothing
# awake. Read through the screen saver extension by SCREEN_SAVER_STATE (screen_saver_state.cpp). The DPMS
# timers, which the same suspension holds, where the server has DPMS. Each check prints one "ok: ..." or
# "FAIL: ..." line; exits 1 if any failed.
# Usage: xorg_two_screens.sh check_awake.sh PROGRAM SCREEN_SAVER_STATE
set -uo pipefail
program=${1:?usage: check_awake.sh PROGRAM SCREEN_SAVER_STATE}
state_tool=${2:?usage: check_awake.sh PROGRAM SCREEN_SAVER_STATE}
. "$(dirname "$0")/x_program.sh"
need_tools xdotool xset
[ -n "${DISPLAY:-}" ] || { echo "FAIL: DISPLAY is not set; run under xorg_two_screens.sh"; exit 1; }

# Seconds without input before the server's screen saver starts; the checks wait past it.
saver=3
idle=$((saver + 3))

program_work awake

saver_state() { "$state_tool" | cut -d' ' -f1; }
saver_is() { [ "$(saver_state)" = "$1" ]; }

# The server's screen saver on, after $saver s without input, no cycling; DPMS likewise where there is one.
xset s "$saver" 0 || { echo "FAIL: xset cannot set the screen saver"; exit 1; }
dpms=no
if xset +dpms 2>/dev/null && xset dpms "$saver" "$saver" "$saver" 2>/dev/null && xset q | grep -q 'DPMS is Enabled'; then
    dpms=yes
fi
monitor() { xset q | sed -nE 's/^ *Monitor is (.*)$/\1/p'; }

# After input (the key that did it), $idle s without any: the saver must be $1 ("on" or "off") by then.
# "off" must hold all along.
after_idle() {
    local want=$1 what=$2 end=$(($(now_ms) + idle * 1000)) seen
    while [ "$(now_ms)" -lt $end ]; do
        seen=$(saver_state)
        if [ "$want" = off ] && [ "$seen" != off ]; then
            fail "$what: the screen saver started after $(("$("$state_tool" | cut -d' ' -f2)" / 1000)) s without input"
            return
        fi
        [ "$want" = on ] && [ "$seen" = on ] && break
        sleep 0.2
    done
    seen=$(saver_state)
    if [ "$seen" = "$want" ]; then
        ok "$what: after ${idle} s without input the screen saver ($saver s) is $seen"
    else
        fail "$what: after ${idle} s without input the screen saver ($saver s) is $seen, not $want"
    fi
    if [ $dpms = yes ]; then
        local m
        m=$(monitor)
        if { [ "$want" = off ] && [ "$m" = On ]; } || { [ "$want" = on ] && [ "$m" != On ]; }; then
            ok "$what: the monitor (DPMS, $saver s) is $m"
        else
            fail "$what: the monitor (DPMS, $saver s) is $m"
        fi
    fi
}

[ $dpms = yes ] || echo "note: this X server has no DPMS to check; the screen saver alone is checked"
saver_is on || saver_is off || { echo "FAIL: the screen saver is $(saver_state)"; exit 1; }

start_program "$program"
[ -n "$operator" ] || { fail "the operator's window did not open: $(head -c 2000 "$work/stderr")"; exit 1; }
timeout 5 xdotool windowfocus --sync "$operator" 2>/dev/null
keys alt+j
after_idle on "the operator's window alone"
keys F5
wait_for 5000 eval '[ -n "$(window_of "$audience_title")" ]' || fail "F5 did not open the audience view"
after_idle off "the audience view open"
keys F5
wait_for 5000 eval '[ -z "$(window_of "$audience_title")" ]' || fail "F5 did not close the audience view"
after_idle on "the audience view closed again"
keys F11
after_idle off "the operator's window full screen (F11)"
keys F5
after_idle off "full screen and the view open"
keys F5
after_idle off "full screen, the view closed"
keys Escape
after_idle on "the operator's window back from full screen (Esc)"
running || fail "the program ended"

stop_program
check_stderr_empty
exit $status
