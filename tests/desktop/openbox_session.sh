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
. "$here/session_tools.sh"
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }
if [ "${1:-}" != --on-xorg ]; then
    command -v openbox >/dev/null || cannot_start "openbox is not installed (Debian: openbox)"
    # The X server first: xorg_two_screens.sh runs this script again within it.
    exec "$here/../window/xorg_two_screens.sh" "$0" --on-xorg "$@"
fi
shift
need_tools "openbox, dbus-daemon, x11-utils, x11-xserver-utils, xdotool, imagemagick" \
    openbox dbus-daemon xprop xwininfo xrandr xdotool import
/usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    cannot_start "the checks need /usr/bin/python3 with python3-gi and gir1.2-atspi-2.0"

session_folder openbox TAPSOLA_OPENBOX_SESSION
base_env+=(DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" XDG_SESSION_TYPE=x11)
start_session_bus
laptop_1600x900

env -i "${base_env[@]}" openbox --sm-disable </dev/null >"$work/openbox.log" 2>&1 &
wm_pid=$!
wait_on $wm_pid 20000 wm_running || cannot_start "openbox did not start: $(why_in "$work/openbox.log")"

export QT_QPA_PLATFORM=xcb TAPSOLA_DESKTOP=openbox-x11 TAPSOLA_DESKTOP_TOOL=$here/openbox_tool.py \
    XDG_RUNTIME_DIR=$work/run XDG_SESSION_TYPE=x11
unset WAYLAND_DISPLAY XDG_CURRENT_DESKTOP
run_command "$@"
