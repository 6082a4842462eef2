# Sourced by the checks that drive the real program on the X server that xorg_two_screens.sh starts: its
# start in a bare environment and its stop, the checks' report lines, and the functions of x_window_tools.sh.
# program_work makes the work folder first.

. "$(dirname "${BASH_SOURCE[0]}")/../x_window_tools.sh"

operator_title='^Tapsola$'
audience_title='^Tapsola – yleisönäkymä$'

status=0
ok() { echo "ok: $*"; }
fail() { echo "FAIL: $*"; status=1; }

# Stops unless every tool named is found.
need_tools() {
    local tool missing=()
    for tool in "$@"; do
        command -v "$tool" >/dev/null || missing+=("$tool")
    done
    [ ${#missing[@]} -eq 0 ] || { echo "FAIL: missing: ${missing[*]}; scripts/setup.sh installs them"; exit 1; }
}

# The work folder, tapsola-$1.XXXXXX: the program's home and runtime folder (private, as Qt wants it), its
# stdout and stderr, and whatever the check keeps there. At the exit, also on TERM or INT (a CTest timeout),
# the program and the processes in also_stop are stopped and the folder goes.
app=''
also_stop=()
program_work() {
    work=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-$1.XXXXXX")
    chmod 700 "$work"
    mkdir -m 700 "$work/runtime" "$work/home"
    trap 'stop_program; for p in "${also_stop[@]}"; do stop_process "$p"; done; rm -rf "$work"' EXIT
    trap 'exit 143' TERM INT
}

# TERM, and KILL if the process has not ended 5 s later.
stop_process() {
    kill "$1" 2>/dev/null
    for _ in $(seq 50); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null
}
stop_program() {
    [ -n "$app" ] || return 0
    stop_process "$app"
    app=''
}
running() { kill -0 "$app" 2>/dev/null; }

# Starts PROGRAM with the ARGUMENTS given, in a bare environment, so that nothing of a desktop session
# leaks in (C.UTF-8 where the locale is not UTF-8: Qt warns on stderr otherwise), and waits up to 20 s for the
# operator's window; sets app, and operator to the window (empty when none opened, or the program ended).
# Usage: start_program PROGRAM [ARGUMENTS...]
start_program() {
    local locale=${LC_ALL:-${LANG:-}} env_vars v program=$1
    shift
    [ "$(LC_ALL=$locale locale charmap 2>/dev/null)" = UTF-8 ] || locale=C.UTF-8
    env_vars=(PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$DISPLAY" LC_ALL="$locale"
              QT_QPA_PLATFORM=xcb)
    for v in XAUTHORITY ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
        [ -n "${!v:-}" ] && env_vars+=("$v=${!v}")
    done
    env -i "${env_vars[@]}" "$program" "$@" </dev/null >"$work/stdout" 2>"$work/stderr" &
    app=$!
    wait_for 20000 eval '[ -n "$(window_of "$operator_title")" ] || ! running' || true
    operator=$(window_of "$operator_title")
}

# After stop_program: the program must have printed nothing on stderr.
check_stderr_empty() {
    if [ -s "$work/stderr" ]; then
        fail "the program printed on stderr: $(head -c 2000 "$work/stderr")"
    else
        ok "the program printed nothing on stderr"
    fi
}

# Sends keys to the window with the X input focus.
keys() { xdotool key --clearmodifiers "$@"; }
