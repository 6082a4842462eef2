#!/usr/bin/env bash
# Runs COMMAND under openbox, a plain X11 window manager as many lightweight desktops have it, on a private
# Xorg with the dummy driver and two screens (../window/xorg_two_screens.sh): a laptop's 1600x900 at +0+0, the
# primary one, and a projector's 1920x1080 at +1600+0. With a private D-Bus session bus (on which the
# accessibility bus starts on demand) and private home and settings folders, so that no setting of this
# machine is read or changed, and openbox's default settings. Everything is stopped afterwards whatever
# happens (also on TERM or INT, as a CTest timeout sends), with no display or terminal needed, as root or not.
# COMMAND gets DISPLAY, XAUTHORITY, QT_QPA_PLATFORM=xcb, XDG_RUNTIME_DIR (private, mode 700),
# DBUS_SESSION_BUS_ADDRESS, TAPSOLA_DESKTOP=openbox-x11, TAPSOLA_DESKTOP_TOOL (openbox_tool.py), and the outputs'
# names and geometries (WxH+X+Y) in TAPSOLA_LAPTOP_OUTPUT, TAPSOLA_PROJECTOR_OUTPUT, TAPSOLA_LAPTOP_GEOMETRY and
# TAPSOLA_PROJECTOR_GEOMETRY.
# Exits with COMMAND's status, or 77 (a skip) with one line "SKIP: <why>" when the desktop cannot start here.
# Usage: openbox_session.sh COMMAND [ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip=77
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
cannot_start() { echo "SKIP: $*"; exit $skip; }
if [ "${1:-}" != --on-xorg ]; then
    command -v openbox >/dev/null || cannot_start "openbox is not installed (Debian: openbox)"
    # The X server first: xorg_two_screens.sh runs this script again within it.
    exec "$here/../window/xorg_two_screens.sh" "$0" --on-xorg "$@"
fi
shift
for tool in openbox dbus-daemon xprop xwininfo xrandr xdotool import; do
    command -v "$tool" >/dev/null ||
        cannot_start "$tool is not installed (Debian: openbox, dbus-daemon, x11-utils, x11-xserver-utils, xdotool, imagemagick)"
done
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    cannot_start "the checks need /usr/bin/python3 with python3-gi and gir1.2-atspi-2.0"

base=${TMPDIR:-/tmp}
[ ${#base} -le 40 ] || base=/tmp
work=$(mktemp -d "$base/tapsola-openbox.XXXXXX") || cannot_start "no temporary folder"
chmod 700 "$work"
mkdir -m 700 "$work/run" "$work/home" "$work/config" "$work/cache" "$work/data"
# Every process started here inherits it: the stop finds by it whatever outlived its parent.
export TAPSOLA_OPENBOX_SESSION=$work
command_pid='' wm_pid='' bus_pid=''
stop() {
    trap '' TERM INT
    local p left signal
    for p in $command_pid $wm_pid $bus_pid; do kill "$p" 2>/dev/null; done
    for p in $command_pid $wm_pid $bus_pid; do
        for _ in $(seq 30); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$p" 2>/dev/null; wait "$p" 2>/dev/null
    done
    for signal in TERM KILL; do
        left=$(grep -lzxF "TAPSOLA_OPENBOX_SESSION=$work" /proc/[0-9]*/environ 2>/dev/null |
            sed -E 's#/proc/([0-9]+)/environ#\1#' | grep -vx "$$")
        [ -n "$left" ] || break
        # shellcheck disable=SC2086
        kill -"$signal" $left 2>/dev/null
        sleep 0.3
    done
    rm -rf "$work"
}
trap stop EXIT
trap 'exit 143' TERM INT

. "$here/../window/x_window_tools.sh"
why_in() { tr -s '[:space:]' ' ' < <(grep -m 1 -iE 'error|fail|cannot|could not' "$1" 2>/dev/null || tail -n 1 "$1") | cut -c 1-300; }

base_env=(PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
          XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" TAPSOLA_OPENBOX_SESSION="$work" LANG=C.UTF-8
          DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" XDG_SESSION_TYPE=x11)
env -i "${base_env[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/run/bus" \
    --print-address=3 3>"$work/bus.address" </dev/null >"$work/bus.log" 2>&1 &
bus_pid=$!
wait_for 10000 test -s "$work/bus.address" || cannot_start "D-Bus did not start: $(why_in "$work/bus.log")"
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
export DBUS_SESSION_BUS_ADDRESS
base_env+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")

# A laptop of 1600x900, as the other desktops' tests have it.
laptop=1600x900
projector=${TAPSOLA_PROJECTOR_GEOMETRY%%+*}
xrandr --output "$TAPSOLA_LAPTOP_OUTPUT" --mode $laptop --pos 0x0 --primary \
    --output "$TAPSOLA_PROJECTOR_OUTPUT" --mode "$projector" --pos "${laptop%%x*}x0" ||
    { echo "FAIL: xrandr cannot make the laptop's output $laptop"; exit 1; }
export TAPSOLA_LAPTOP_GEOMETRY=$laptop+0+0 TAPSOLA_PROJECTOR_GEOMETRY=$projector+${laptop%%x*}+0

env -i "${base_env[@]}" openbox --sm-disable </dev/null >"$work/openbox.log" 2>&1 &
wm_pid=$!
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
wait_for 20000 wm_running || cannot_start "openbox did not start: $(why_in "$work/openbox.log")"

export QT_QPA_PLATFORM=xcb TAPSOLA_DESKTOP=openbox-x11 TAPSOLA_DESKTOP_TOOL=$here/openbox_tool.py \
    XDG_RUNTIME_DIR=$work/run XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
"$@" &
command_pid=$!
status=0
wait $command_pid || status=$?
command_pid=''
exit $status
