#!/usr/bin/env bash
# Runs COMMAND on the real GNOME desktop (gnome-shell, the compositor and window manager of GNOME) with two
# screens, a laptop's 1600x900 (primary, at 0,0) and a projector's 1920x1080 on its right, and nothing else of
# the machine's: private system and session buses (gnome-shell does not start without a system bus to talk
# to; nothing answers on this one, as on a machine without logind, polkit or NetworkManager), a private home
# and runtime folder for the shell, its settings in a key file there.
# - wayland: gnome-shell as a headless Wayland compositor with two virtual monitors (no Xwayland: no X client
#   is needed; TAPSOLA_GNOME_XWAYLAND=1 starts it and sets DISPLAY);
# - x11: gnome-shell as the window manager of a private Xorg with the dummy driver and two RandR outputs
#   (tests/window/xorg_two_screens.sh, in which this script runs again).
# The shell runs in unsafe mode, so that gnome_tool.py (TAPSOLA_DESKTOP_TOOL) can ask it what it shows. The script
# waits until the shell is ready: started, out of the overview that a session starts in, monitors laid out as
# above. COMMAND gets DBUS_SESSION_BUS_ADDRESS and DBUS_SYSTEM_BUS_ADDRESS (the private buses), XDG_RUNTIME_DIR,
# XDG_CURRENT_DESKTOP=GNOME, XDG_SESSION_TYPE, TAPSOLA_DESKTOP (gnome-wayland or gnome-x11), TAPSOLA_DESKTOP_TOOL
# and what the tool needs (TAPSOLA_DESKTOP_BUS, TAPSOLA_DESKTOP_KEYS on Wayland, TAPSOLA_DESKTOP_DISPLAY and
# TAPSOLA_DESKTOP_XAUTHORITY on X11, so that a test may change the others for its program),
# TAPSOLA_DESKTOP_READY_MS (how long the shell took to be ready), TAPSOLA_LAPTOP_OUTPUT, TAPSOLA_PROJECTOR_OUTPUT,
# TAPSOLA_LAPTOP_GEOMETRY and TAPSOLA_PROJECTOR_GEOMETRY; on Wayland WAYLAND_DISPLAY (an absolute path: it works
# with any XDG_RUNTIME_DIR) and QT_QPA_PLATFORM=wayland, without DISPLAY; on X11 DISPLAY, XAUTHORITY and
# QT_QPA_PLATFORM=xcb. Everything started here is stopped afterwards, whatever happens, also on TERM or INT: each
# process started here carries TAPSOLA_GNOME_SESSION in its environment, and any still running at the end (also
# those that D-Bus or the shell started) is stopped. Runs as root or not, without a display or terminal. Exits
# with COMMAND's status, or 77 (a skip) with one line "SKIP: why" when the desktop cannot start here.
# Usage: gnome_session.sh wayland|x11 COMMAND [ARGUMENTS...]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip=77
usage() { echo "usage: $0 wayland|x11 COMMAND [ARGUMENTS...]" >&2; exit 2; }
[ $# -ge 2 ] || usage
mode=$1
shift
case $mode in wayland | x11) ;; *) usage ;; esac
python=/usr/bin/python3
tool=$here/gnome_tool.py
# Seconds for gnome-shell to be ready: 2 to 5 s on an idle machine, more when other tests load it.
ready_timeout=${TAPSOLA_GNOME_TIMEOUT:-90}

missing=()
for t in gnome-shell dbus-daemon; do command -v "$t" >/dev/null || missing+=("$t"); done
[ "$mode" = x11 ] && ! command -v xdotool >/dev/null && missing+=(xdotool)
[ ${#missing[@]} -eq 0 ] || { echo "SKIP: not installed: ${missing[*]} (gnome-shell, dbus-daemon, xdotool)"; exit $skip; }
"$python" -c 'import gi; gi.require_version("Gio", "2.0")' 2>/dev/null ||
    { echo "SKIP: $python has no GObject introspection (python3-gi)"; exit $skip; }

# Short paths: a Unix socket's path has at most 107 bytes.
base=${TMPDIR:-/tmp}
[ ${#base} -le 40 ] || base=/tmp
# The processes started here, the desktop's (stopped last) and the command.
desktop=()
command_pid='' work='' xorg='' inside_xorg='' shell=''
# Whether any of the processes runs; one already ended but not yet reaped by its parent (a zombie) does not.
running() {
    local p state
    for p in "$@"; do
        state=$(sed -E 's/.*\) (.).*/\1/' "/proc/$p/stat" 2>/dev/null) || continue
        [ "$state" = Z ] || return 0
    done
    return 1
}
# Stops every process that carries this session's mark but those named, TERM first, KILL after SECONDS.
stop_marked() {
    local seconds=$1 left p signal
    shift
    for signal in TERM KILL; do
        left=()
        for p in $(grep -lzxF "TAPSOLA_GNOME_SESSION=$work" /proc/[0-9]*/environ 2>/dev/null | cut -d / -f 3); do
            [[ " $$ $BASHPID $* " == *" $p "* ]] || left+=("$p")
        done
        [ ${#left[@]} -gt 0 ] || return 0
        kill -"$signal" "${left[@]}" 2>/dev/null || true
        for _ in $(seq $((seconds * 10))); do
            running "${left[@]}" || break
            sleep 0.1
        done
    done
}
stop() {
    local p children
    trap '' TERM INT
    if [ -n "$xorg" ]; then
        # X11, outside the X server: this script's other self stops the desktop and the command, then the
        # X server stops.
        p=$(cat "$work/inner.pid" 2>/dev/null)
        if [ -n "$p" ] && kill -TERM "$p" 2>/dev/null; then
            for _ in $(seq 200); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        fi
        for _ in $(seq 100); do kill -0 "$xorg" 2>/dev/null || break; sleep 0.1; done
        kill -TERM "$xorg" 2>/dev/null && wait "$xorg" 2>/dev/null
    else
        # The command and whatever it started first, while the desktop still runs; then the desktop, the
        # shell before the buses that it talks to.
        # (Not the desktop's own children: the shell stops its Xwayland itself.)
        [ -n "$command_pid" ] && kill -TERM "$command_pid" 2>/dev/null
        mapfile -t children < <(for p in "${desktop[@]}"; do pgrep -P "$p"; done)
        stop_marked 3 "${desktop[@]}" "${children[@]}"
        for p in "${desktop[@]}"; do
            kill "$p" 2>/dev/null || true
            for _ in $(seq 30); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
            kill -KILL "$p" 2>/dev/null || true
            wait "$p" 2>/dev/null || true
        done
        # Xwayland's display locks and sockets, which the shell made, if it could not remove them.
        if [ -n "$shell" ]; then
            for p in $(grep -lx " *$shell" /tmp/.X[0-9]*-lock 2>/dev/null); do
                p=${p#/tmp/.X}
                rm -f "/tmp/.X$p" "/tmp/.X11-unix/X${p%-lock}"
            done
        fi
    fi
    # Whatever D-Bus or the shell started (the accessibility bus, Xwayland) and is still there.
    stop_marked 2
    [ -n "$inside_xorg" ] || [ -z "$work" ] || rm -rf "$work"
}
trap stop EXIT
# Stopped from outside (a CTest timeout), still stop everything.
trap 'exit 143' TERM INT

if [ -z "${TAPSOLA_GNOME_WORK:-}" ]; then
    work=$(mktemp -d "$base/tapsola-gnome.XXXXXX")
    chmod 700 "$work"
    if [ "$mode" = x11 ]; then
        # First the X server, which runs this script again in it (and says SKIP itself when it cannot
        # start). The work folder is made and removed here, so that nothing is left even when the X
        # server's script ends the other self; a TERM here goes to that other self first.
        TAPSOLA_GNOME_WORK=$work "$here/../window/xorg_two_screens.sh" "$0" "$mode" "$@" &
        xorg=$!
        status=0
        wait "$xorg" || status=$?
        xorg=
        exit $status
    fi
else
    work=$TAPSOLA_GNOME_WORK
    inside_xorg=1
    echo $$ >"$work/inner.pid"
fi
unset TAPSOLA_GNOME_WORK
mkdir -m 700 "$work/runtime" "$work/home" "$work/services"
export TAPSOLA_GNOME_SESSION=$work

skip_with() {
    echo "SKIP: $*"
    exit $skip
}
# The desktop's settings, in GLib's key-file backend (no dconf service), for the shell and the accessibility bus:
# no animations (the harness reads geometry and focus, not transitions, and waits less), no screen lock or
# blanking, no welcome dialog.
mkdir -p "$work/home/.config/glib-2.0/settings"
cat >"$work/home/.config/glib-2.0/settings/keyfile" <<'EOF'
[org/gnome/desktop/interface]
enable-animations=false
[org/gnome/desktop/session]
idle-delay=uint32 0
[org/gnome/desktop/screensaver]
lock-enabled=false
idle-activation-enabled=false
[org/gnome/shell]
welcome-dialog-last-shown-version='999'
EOF
# Without a display manager the shell has no screen lock, and it says so once in a user's life with a
# notification ("Screen Lock disabled"): its banner, over the laptop's screen for the first seconds, took the
# keyboard when the pointer came to count as over it, so that the keys sent went to the banner (Esc closed it).
# Said once already, as for anyone past their first session; with a display manager it is never said.
mkdir -p "$work/home/.local/share/gnome-shell"
touch "$work/home/.local/share/gnome-shell/lock-warning-shown"

shell_env=(HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
    XDG_CACHE_HOME="$work/home/.cache" XDG_STATE_HOME="$work/home/.local/state" XDG_RUNTIME_DIR="$work/runtime"
    GSETTINGS_BACKEND=keyfile XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
    XDG_SESSION_TYPE="$mode")
# The buses: anyone may own and call anything, as on a session bus. The session bus starts only the
# accessibility bus, which the shell asks for and a test may use (AT-SPI): no calendar, mail or other
# services of this machine. They run in the shell's environment, so that the accessibility bus keeps its
# setting (org.a11y.Status.IsEnabled, which a screen reader sets) in the same private settings: with this
# machine's own (dconf, whose service this bus does not start) the setting is lost and reads false, and the
# program, asked, would serve no tree.
for bus in system session; do
    {
        echo '<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"'
        echo ' "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">'
        echo "<busconfig><type>$bus</type><keep_umask/><listen>unix:path=$work/$bus-bus</listen><auth>EXTERNAL</auth>"
        [ "$bus" = session ] && echo "<servicedir>$work/services</servicedir>"
        echo '<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>'
        echo '<allow own="*"/></policy></busconfig>'
    } >"$work/$bus.conf"
done
[ -f /usr/share/dbus-1/services/org.a11y.Bus.service ] && cp /usr/share/dbus-1/services/org.a11y.Bus.service "$work/services/"
for bus in system session; do
    env "${shell_env[@]}" dbus-daemon --config-file="$work/$bus.conf" --nofork --nopidfile --print-address=3 \
        3>"$work/$bus.address" >"$work/$bus.log" 2>&1 </dev/null &
    desktop=("$!" "${desktop[@]}")
done
for _ in $(seq 100); do
    [ -s "$work/system.address" ] && [ -s "$work/session.address" ] && break
    sleep 0.1
done
[ -s "$work/system.address" ] && [ -s "$work/session.address" ] ||
    skip_with "a private D-Bus did not start: $(cat "$work"/*.log | head -n 1)"
export DBUS_SYSTEM_BUS_ADDRESS DBUS_SESSION_BUS_ADDRESS
DBUS_SYSTEM_BUS_ADDRESS=$(head -n 1 "$work/system.address")
DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/session.address")

if [ "$mode" = wayland ]; then
    options=(--wayland --headless --wayland-display=wayland-0 --virtual-monitor 1600x900 --virtual-monitor 1920x1080)
    [ "${TAPSOLA_GNOME_XWAYLAND:-}" = 1 ] || options+=(--no-x11)
    unset_vars=(-u DISPLAY -u XAUTHORITY -u WAYLAND_DISPLAY)
else
    options=(--x11 --replace)
    unset_vars=(-u WAYLAND_DISPLAY)
fi
started=$(date +%s%N)
# Mutter's own account of each key it takes in and where the keyboard goes, for a check that fails
# (TAPSOLA_DESKTOP_SHELL_LOG): a key sent that never reaches the program is seen there.
env "${unset_vars[@]}" "${shell_env[@]}" MUTTER_DEBUG=input:focus gnome-shell "${options[@]}" --unsafe-mode --sm-disable \
    >"$work/shell.log" 2>&1 </dev/null &
shell=$!
desktop=("$shell" "${desktop[@]}")
if ! TAPSOLA_DESKTOP=gnome-$mode "$python" "$tool" ready --pid "$shell" --timeout "$ready_timeout" 2>"$work/ready.log"; then
    reason=$(tail -n 1 "$work/ready.log")
    reason=${reason#*ready: }
    if ! kill -0 "$shell" 2>/dev/null; then
        # Its last complaint is the likeliest cause.
        why=$(grep -iE 'error|fail|cannot|can.t|unable|abort' "$work/shell.log" | tail -n 1 | sed -E 's/[[:space:]]+/ /g' | cut -c 1-300)
        skip_with "gnome-shell ($mode) ended at start: ${why:-$(tail -n 1 "$work/shell.log")}"
    fi
    grep -q 'was not ready within' <<<"$reason" && skip_with "$reason"
    # The shell runs but cannot be readied as wanted: the harness is wrong, not the machine.
    echo "FAIL: gnome-shell ($mode) started, but: $reason"
    exit 1
fi
# For the notes of a test: how long the desktop took to start.
export TAPSOLA_DESKTOP_READY_MS=$((($(date +%s%N) - started) / 1000000))

export TAPSOLA_DESKTOP=gnome-$mode TAPSOLA_DESKTOP_TOOL=$tool TAPSOLA_DESKTOP_BUS=$DBUS_SESSION_BUS_ADDRESS
export TAPSOLA_DESKTOP_SHELL_LOG=$work/shell.log
export XDG_RUNTIME_DIR=$work/runtime XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
if [ "$mode" = wayland ]; then
    # The key server keeps one remote-desktop session open; its socket appears once the session has started.
    export TAPSOLA_DESKTOP_KEYS=$work/keys
    "$python" "$tool" serve-keys "$TAPSOLA_DESKTOP_KEYS" >"$work/keys.log" 2>&1 </dev/null &
    desktop=("$!" "${desktop[@]}")
    for _ in $(seq 100); do
        [ -S "$TAPSOLA_DESKTOP_KEYS" ] && break
        kill -0 "${desktop[0]}" 2>/dev/null || break
        sleep 0.1
    done
    [ -S "$TAPSOLA_DESKTOP_KEYS" ] || { echo "FAIL: the key server did not start: $(tail -n 1 "$work/keys.log")"; exit 1; }
    export WAYLAND_DISPLAY=$work/runtime/wayland-0 XDG_SESSION_TYPE=wayland QT_QPA_PLATFORM=wayland
    unset XAUTHORITY
    if [ "${TAPSOLA_GNOME_XWAYLAND:-}" = 1 ]; then
        mapfile -t x < <("$python" "$tool" xwayland)
        [ -n "${x[0]:-}" ] || { echo "FAIL: the shell started no Xwayland"; exit 1; }
        export DISPLAY=${x[0]} XAUTHORITY=${x[1]:-}
    else
        unset DISPLAY
    fi
else
    export TAPSOLA_DESKTOP_DISPLAY=$DISPLAY TAPSOLA_DESKTOP_XAUTHORITY=$XAUTHORITY XDG_SESSION_TYPE=x11 QT_QPA_PLATFORM=xcb
    unset WAYLAND_DISPLAY
fi
# The outputs as the shell has laid them out (xorg_two_screens.sh made another laptop screen).
mapfile -t screens < <("$python" "$tool" outputs)
[ ${#screens[@]} -eq 2 ] || { echo "FAIL: the desktop has ${#screens[@]} monitors: ${screens[*]}"; exit 1; }
export TAPSOLA_LAPTOP_OUTPUT=${screens[0]% *} TAPSOLA_LAPTOP_GEOMETRY=${screens[0]#* }
export TAPSOLA_PROJECTOR_OUTPUT=${screens[1]% *} TAPSOLA_PROJECTOR_GEOMETRY=${screens[1]#* }

# In the background, so that a signal to this script is handled at once and stops the command too.
"$@" &
command_pid=$!
status=0
wait "$command_pid" || status=$?
exit $status
