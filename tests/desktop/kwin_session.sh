#!/usr/bin/env bash
# Runs COMMAND on the window manager of a real KDE Plasma desktop, KWin, with two screens: a laptop's (the
# primary one, at +0+0) and a projector's to its right. Everything is started here and stopped afterwards
# whatever happens (also on TERM or INT, as a CTest timeout sends), with no display, terminal or desktop needed,
# as root or not.
# - wayland: kwin_wayland with its virtual backend (draws into memory) and two outputs, Virtual-0 the laptop's
#   and Virtual-1 the projector's. All virtual outputs of KWin 5.27 have the one size of --width/--height, and
#   their only mode cannot be changed, so both are 1920x1080 (Virtual-1 at +1920+0).
# - x11: a private Xorg with the dummy driver as ../window/xorg_two_screens.sh starts it, its two outputs then
#   set to a laptop's 1600x900 at +0+0 and a projector's 1920x1080 at +1600+0, with kwin_x11 managing it.
# Either way with a private D-Bus session bus (KWin serves its scripting and shortcuts there, and the
# accessibility bus is started on it on demand) and private home and settings folders for KWin, so that no
# setting of this machine's desktop is read or changed, and with KWin's default settings.
# COMMAND gets WAYLAND_DISPLAY and QT_QPA_PLATFORM=wayland, or DISPLAY, XAUTHORITY and QT_QPA_PLATFORM=xcb;
# XDG_RUNTIME_DIR (private, mode 700), DBUS_SESSION_BUS_ADDRESS, what Plasma's session start sets
# (XDG_CURRENT_DESKTOP=KDE, KDE_FULL_SESSION, KDE_SESSION_VERSION, XDG_SESSION_TYPE);
# TAPSOLA_DESKTOP=kde-wayland or kde-x11; TAPSOLA_DESKTOP_TOOL, the tool that reads and drives the desktop
# (kwin_tool.py); TAPSOLA_LAPTOP_OUTPUT, TAPSOLA_PROJECTOR_OUTPUT and their geometries (WxH+X+Y) in
# TAPSOLA_LAPTOP_GEOMETRY and TAPSOLA_PROJECTOR_GEOMETRY; TAPSOLA_KWIN_SESSION, this session's folder.
# Keys on Wayland go through KWin's fake-input protocol with the program fake_keys, and outputs are turned
# off and on with kwin_outputs: both built from this folder, found in TAPSOLA_DESKTOP_HELPERS (a folder).
# TAPSOLA_KWIN_LOG=FILE keeps KWin's log there.
# Exits with COMMAND's status, or 77 (a skip) with one line "SKIP: <why>" when the desktop cannot start here.
# Usage: kwin_session.sh wayland|x11 COMMAND [ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
. "$here/session_tools.sh"
usage() { echo "usage: $0 wayland|x11 COMMAND [ARGUMENTS...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
mode=$1
shift

case "$mode" in
    wayland) kwin_name=kwin_wayland ;;
    x11)
        command -v kwin_x11 >/dev/null || cannot_start "kwin_x11 is not installed (Debian: kwin-x11)"
        # The X server first: xorg_two_screens.sh runs this script again within it, as x11-on-xorg.
        exec "$here/../window/xorg_two_screens.sh" "$0" x11-on-xorg "$@"
        ;;
    x11-on-xorg) kwin_name=kwin_x11 ;;
    *) usage ;;
esac
needed=("$kwin_name" dbus-daemon dbus-send)
[ "$kwin_name" = kwin_x11 ] && needed+=(xprop xrandr xdotool)
need_tools "kwin-wayland, kwin-x11, dbus-daemon, dbus-bin, x11-utils, x11-xserver-utils, xdotool" "${needed[@]}"
/usr/bin/python3 -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
    cannot_start "the tool needs /usr/bin/python3 with python3-gi"
tool=$here/kwin_tool.py

# KWin's home and settings in the session's folder; by its real path, because KWin compares the real path of
# a program with the Exec= of desktop files (below).
session_folder kwin TAPSOLA_KWIN_SESSION state bin
# At the stop, KWin's log is kept where TAPSOLA_KWIN_LOG says.
session_stopped() { [ -n "${TAPSOLA_KWIN_LOG:-}" ] && cp "$work/kwin.log" "$TAPSOLA_KWIN_LOG" 2>/dev/null; }
started=$(now_ms)

# The environment of KWin and of the services of the bus.
socket=wayland-tapsola
base_env+=(XDG_STATE_HOME="$work/state" XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true KDE_SESSION_VERSION=5)
if [ "$mode" = wayland ]; then
    base_env+=(WAYLAND_DISPLAY="$work/run/$socket" XDG_SESSION_TYPE=wayland)
else
    base_env+=(DISPLAY="$DISPLAY" XAUTHORITY="$XAUTHORITY" XDG_SESSION_TYPE=x11)
fi

start_session_bus

if [ "$mode" = wayland ]; then
    # KWin lets a program take screenshots (the tool's `screenshot`, run by this machine's Python) when the
    # program's desktop file names KWin's screenshot interface; KWin finds it by the real path of the caller's
    # program, in place before KWin first looks. Named as the system's own file for that Python (Debian has
    # python3.11.desktop), which it hides: KWin took either of the two.
    python=$(readlink -f /usr/bin/python3)
    mkdir -p "$work/data/applications"
    printf '%s\n' '[Desktop Entry]' 'Type=Application' 'Name=Tapsola test tool' "Exec=$python" 'NoDisplay=true' \
        'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' >"$work/data/applications/${python##*/}.desktop"
    kwin=$(command -v kwin_wayland)
    # Debian gives kwin_wayland a file capability (cap_sys_resource) that a container may not grant, and then
    # refuses to run it at all; a copy without it runs. KWin uses its own Qt platform plugin only in a
    # program named kwin_wayland, hence the name.
    if ! env -i "${base_env[@]}" "$kwin" --version >/dev/null 2>&1; then
        cp "$kwin" "$work/bin/kwin_wayland" || cannot_start "cannot copy $kwin"
        kwin=$work/bin/kwin_wayland
    fi
    # KWin offers its fake-input protocol only to trusted programs, Plasma's own, found by their desktop
    # files; KWin 6 did not find the test's for the key sender, so KWin's own switch lets the test's helpers
    # in. The program under test uses no such protocol.
    helpers=${TAPSOLA_DESKTOP_HELPERS:-}
    [ -n "$helpers" ] && [ -x "$helpers/fake_keys" ] && cp "$helpers/fake_keys" "$work/bin/fake_keys"
    [ -n "$helpers" ] && [ -x "$helpers/kwin_outputs" ] && cp "$helpers/kwin_outputs" "$work/bin/kwin_outputs"
    # No lock screen: the desktop would lock when idle.
    env -i "${base_env[@]}" QT_QPA_PLATFORM=wayland-org.kde.kwin.qpa KDE_DEBUG=1 KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 \
        "$kwin" --virtual --output-count 2 --width 1920 --height 1080 --socket "$socket" --no-lockscreen \
        </dev/null >"$work/kwin.log" 2>&1 &
    wm_pid=$!
    wait_on $wm_pid 20000 test -S "$work/run/$socket" ||
        cannot_start "kwin_wayland did not start: $(why_in "$work/kwin.log")"
    export TAPSOLA_LAPTOP_OUTPUT=Virtual-0 TAPSOLA_PROJECTOR_OUTPUT=Virtual-1
    export TAPSOLA_LAPTOP_GEOMETRY=1920x1080+0+0 TAPSOLA_PROJECTOR_GEOMETRY=1920x1080+1920+0
    # An absolute path: it holds whatever XDG_RUNTIME_DIR a test gives its program.
    export WAYLAND_DISPLAY=$work/run/$socket QT_QPA_PLATFORM=wayland TAPSOLA_DESKTOP=kde-wayland XDG_SESSION_TYPE=wayland
    unset DISPLAY XAUTHORITY
else
    laptop_1600x900
    # Plasma 6 on X11 serves KWin's shortcuts (Alt+F4, Alt+Tab) from a daemon of their own, kglobalacceld,
    # which Plasma's session start runs (its autostart file) and nothing starts on demand: without it KWin
    # acts on no shortcut. KWin 6 on Wayland serves them itself, and the bus starts KDE 5's kglobalaccel5.
    shortcuts_daemon=''
    for candidate in /usr/lib/*/libexec/kglobalacceld /usr/libexec/kglobalacceld; do
        [ -x "$candidate" ] && { shortcuts_daemon=$candidate; break; }
    done
    if [ -n "$shortcuts_daemon" ]; then
        env -i "${base_env[@]}" QT_QPA_PLATFORM=xcb KDE_DEBUG=1 "$shortcuts_daemon" </dev/null >"$work/kglobalacceld.log" 2>&1 &
        shortcuts_pid=$!
        wait_on $shortcuts_pid 10000 dbus-send --session --print-reply --dest=org.kde.kglobalaccel /kglobalaccel \
            org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 ||
            cannot_start "kglobalacceld did not start: $(why_in "$work/kglobalacceld.log")"
    fi
    # KDE_DEBUG: no crash handler, which would start KWin again behind this script's back.
    env -i "${base_env[@]}" QT_QPA_PLATFORM=xcb KDE_DEBUG=1 kwin_x11 --replace </dev/null >"$work/kwin.log" 2>&1 &
    wm_pid=$!
    wait_on $wm_pid 20000 wm_running || cannot_start "kwin_x11 did not start: $(why_in "$work/kwin.log")"
    export QT_QPA_PLATFORM=xcb TAPSOLA_DESKTOP=kde-x11 XDG_SESSION_TYPE=x11
    unset WAYLAND_DISPLAY
fi
export XDG_RUNTIME_DIR=$work/run TAPSOLA_DESKTOP_TOOL=$tool XDG_CURRENT_DESKTOP=KDE KDE_FULL_SESSION=true \
    KDE_SESSION_VERSION=5

# Ready: KWin answers on the bus, runs a script (its workspace is up), and has both outputs. Some 1 to 3 s on
# this machine under load; more is allowed for a busier one.
ready_seconds=${TAPSOLA_KWIN_TIMEOUT:-60}
kwin_ready() {
    dbus-send --session --print-reply --dest=org.kde.KWin /KWin org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 &&
        [ "$("$tool" outputs 2>/dev/null | wc -l)" = 2 ] && "$tool" windows >/dev/null 2>&1
}
wait_on $wm_pid $((ready_seconds * 1000)) kwin_ready ||
    cannot_start "$kwin_name did not get ready in $ready_seconds s$(kill -0 $wm_pid 2>/dev/null || echo ' (it ended)'): $(why_in "$work/kwin.log")"
# Plasma draws its windows' frames with Breeze; without it KWin falls back to a theme that needs the rest of
# Plasma and draws no frame at all, which no Plasma user sees.
decoration=$(dbus-send --session --print-reply --dest=org.kde.KWin /KWin org.kde.KWin.supportInformation 2>/dev/null |
    sed -n 's/^Plugin: //p' | head -n 1)
[ "$decoration" = org.kde.breeze ] ||
    cannot_start "KWin has no Breeze window decoration (it uses ${decoration:-none}): install kwin-style-breeze"
# KWin's own shortcuts (Alt+F4, Alt+Tab) go through the desktop's shortcut service, which a Plasma 6 without
# its package kglobalacceld lacks on X11; there they would do nothing, as on no Plasma desktop.
dbus-send --session --print-reply --dest=org.kde.kglobalaccel /kglobalaccel org.freedesktop.DBus.Peer.Ping >/dev/null 2>&1 ||
    cannot_start "the desktop has no shortcut service for KWin's Alt+F4 and Alt+Tab (org.kde.kglobalaccel): install kglobalacceld"
echo "$kwin_name ready after $(($(now_ms) - started)) ms" >"$work/ready"

run_command "$@"
