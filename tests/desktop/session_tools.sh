# Sourced by the scripts that start a desktop for a command (kwin_session.sh, openbox_session.sh): the
# session's private folder and its stop, its D-Bus session bus, the outputs of xorg_two_screens.sh made a
# laptop's and a projector's, and the command's run.

skip=77
cannot_start() { echo "SKIP: $*"; exit $skip; }
# Skips unless every tool after $1 is found; $1 names the Debian packages that have them.
need_tools() {
    local packages=$1 tool
    shift
    for tool in "$@"; do
        command -v "$tool" >/dev/null || cannot_start "$tool is not installed (Debian: $packages)"
    done
}

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Waits up to MS milliseconds for COMMAND to succeed while the process PID runs.
# Usage: wait_on PID MS COMMAND [ARGUMENTS...]
wait_on() {
    local pid=$1 end=$(($(now_ms) + $2))
    shift 2
    while [ "$(now_ms)" -lt $end ]; do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}
# One line from a log that says why a process did not start.
why_in() {
    local why
    why=$(grep -m 1 -iE 'fatal|error|fail|cannot|could not' "$1" 2>/dev/null | grep -v 'Failed to set fd limit')
    [ -n "$why" ] || why=$(grep -v 'Failed to set fd limit' "$1" 2>/dev/null | tail -n 1)
    tr -s '[:space:]' ' ' <<<"${why:-no message}" | sed 's/^ //; s/ $//' | cut -c 1-300
}

# Everything of the session in one private folder, work (the runtime folder run, a home, settings, cache and
# data folders, the folders named after MARK, the logs, the bus): tapsola-NAME.XXXXXX, by its real path.
# Short paths: a Unix socket's path has at most 107 bytes. Every process started here inherits the variable
# MARK, set to the folder: the stop finds by it any that outlived its parent (services that D-Bus started, a
# program that the command left behind). base_env is then the environment for the desktop's processes,
# nothing of the caller's desktop. The session is stopped at the exit, also on TERM or INT (a CTest timeout).
# Usage: session_folder NAME MARK [FOLDER...]
command_pid='' wm_pid='' bus_pid=''
session_folder() {
    local name=$1 base=${TMPDIR:-/tmp} folder
    session_mark=$2
    shift 2
    [ ${#base} -le 40 ] || base=/tmp
    work=$(mktemp -d "$base/tapsola-$name.XXXXXX") || cannot_start "no temporary folder"
    chmod 700 "$work"
    work=$(cd -P "$work" && pwd)
    for folder in run home config cache data "$@"; do mkdir -m 700 "$work/$folder"; done
    export "$session_mark=$work"
    base_env=(PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/run" XDG_CONFIG_HOME="$work/config"
              XDG_CACHE_HOME="$work/cache" XDG_DATA_HOME="$work/data" "$session_mark=$work" LANG=C.UTF-8)
    trap stop_session EXIT
    trap 'exit 143' TERM INT
}

# Stops the command, the window manager and the bus, then whatever they started and left running (the
# accessibility bus, the command's own children); runs session_stopped where the caller has one, and
# removes the folder.
stop_session() {
    trap '' TERM INT
    local p alive left signal
    for p in $command_pid $wm_pid $bus_pid; do kill "$p" 2>/dev/null; done
    # Up to 3 s in all: xorg_two_screens.sh waits 5 s for its command before it kills it.
    for _ in $(seq 30); do
        alive=''
        for p in $command_pid $wm_pid $bus_pid; do kill -0 "$p" 2>/dev/null && alive=1; done
        [ -z "$alive" ] && break
        sleep 0.1
    done
    for p in $command_pid $wm_pid $bus_pid; do kill -KILL "$p" 2>/dev/null; wait "$p" 2>/dev/null; done
    for signal in TERM KILL; do
        left=$(grep -lzxF "$session_mark=$work" /proc/[0-9]*/environ 2>/dev/null |
            sed -E 's#/proc/([0-9]+)/environ#\1#' | grep -vx "$$")
        [ -n "$left" ] || break
        # shellcheck disable=SC2086
        kill -"$signal" $left 2>/dev/null
        for _ in $(seq 10); do
            # shellcheck disable=SC2086
            kill -0 $left 2>/dev/null || break
            sleep 0.1
        done
    done
    declare -F session_stopped >/dev/null && session_stopped
    rm -rf "$work"
}

# The session bus, on a socket in the private folder, in base_env; its address exported and in base_env.
start_session_bus() {
    env -i "${base_env[@]}" dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/run/bus" \
        --print-address=3 3>"$work/bus.address" </dev/null >"$work/bus.log" 2>&1 &
    bus_pid=$!
    wait_on $bus_pid 10000 test -s "$work/bus.address" || cannot_start "D-Bus did not start: $(why_in "$work/bus.log")"
    DBUS_SESSION_BUS_ADDRESS=$(head -n 1 "$work/bus.address")
    export DBUS_SESSION_BUS_ADDRESS
    base_env+=(DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS")
}

# The outputs of xorg_two_screens.sh, the laptop's made 1600x900 (a mode that the dummy driver has), as the
# other desktops' tests have it, and the projector's moved to its right.
laptop_1600x900() {
    local laptop=1600x900 projector=${TAPSOLA_PROJECTOR_GEOMETRY%%+*}
    xrandr --output "$TAPSOLA_LAPTOP_OUTPUT" --mode $laptop --pos 0x0 --primary \
        --output "$TAPSOLA_PROJECTOR_OUTPUT" --mode "$projector" --pos "${laptop%%x*}x0" ||
        { echo "FAIL: xrandr cannot make the laptop's output $laptop"; exit 1; }
    export TAPSOLA_LAPTOP_GEOMETRY=$laptop+0+0 TAPSOLA_PROJECTOR_GEOMETRY=$projector+${laptop%%x*}+0
}

# Whether an X11 window manager runs: it names its check window on the root window.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }

# Runs the command and exits with its status. In the background, so that a signal to this script is handled
# at once and stops the command too.
run_command() {
    local status=0
    "$@" &
    command_pid=$!
    wait $command_pid || status=$?
    command_pid=''
    exit $status
}
