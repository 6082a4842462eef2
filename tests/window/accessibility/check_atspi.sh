#!/usr/bin/env bash
# Runs check_atspi.py against the real program as a screen reader sees it: the program on a private virtual X
# display (Xvfb), and everything on a private D-Bus session bus, on which at-spi-bus-launcher (started by D-Bus
# activation) runs the accessibility bus that the program's bridge and the script meet on; the script sets it
# enabled, as a screen reader's start does, and the program, with nothing else told, serves it. Needs no display and no terminal; stops the display, the buses and the program whatever happens.
# The tools are installed by scripts/setup.sh, so a missing one is a failure, not a skip.
# Usage: check_atspi.sh PROGRAM [--dump] [--only PART_OF_A_SITUATION_NAME]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
program=$1
shift
# Debian's own Python: its AT-SPI bindings install only there, and PATH may lead to another Python.
python=/usr/bin/python3
launcher=
for l in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
    [ -x "$l" ] && launcher=$l && break
done
missing=()
for tool in Xvfb dbus-run-session dbus-send timeout; do command -v "$tool" >/dev/null || missing+=("$tool"); done
[ -n "$launcher" ] || missing+=(at-spi-bus-launcher)
"$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null ||
    missing+=("AT-SPI for $python (python3-gi, gir1.2-atspi-2.0)")
if [ ${#missing[@]} -gt 0 ]; then
    echo "FAIL: missing: ${missing[*]}; scripts/setup.sh installs them"
    exit 1
fi

# Seconds for the whole run; CTest's own limit is a little longer, so that this one reports.
limit=${CHECK_ATSPI_SECONDS:-400}

# Holds the X display's number, the buses' sockets (XDG_RUNTIME_DIR), the logs and the program's stderr.
work=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-atspi.XXXXXX")
chmod 700 "$work"
pids=()
stop() {
    local p
    for p in "${pids[@]}"; do kill -- "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do
        # Negative: the process group of the bus session, which holds the bus daemons it started.
        for _ in $(seq 50); do kill -0 -- "$p" 2>/dev/null || break; sleep 0.1; done
        kill -KILL -- "$p" 2>/dev/null || true
    done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap stop EXIT
# Stopped from outside (a CTest timeout), still stop everything.
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start; its log:"; cat "$work/xvfb.log"; exit 1; }

# A bare environment: only what the program and the buses need, so that nothing of a desktop session leaks
# in. C.UTF-8 where the locale is not UTF-8 (Qt 6.8 warns on stderr otherwise; a desktop session has one).
locale=${LC_ALL:-${LANG:-}}
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || locale=C.UTF-8
env_vars=(PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work" DISPLAY=":$(head -n 1 "$work/display")"
          LC_ALL="$locale"
          QT_QPA_PLATFORM=xcb)
for v in ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS; do
    [ -n "${!v:-}" ] && env_vars+=("$v=${!v}")
done
# setsid: its own process group, so that stop() ends the bus daemons with it; the bus launcher's a11y bus
# normally ends with the session bus, this is for when something hangs. timeout bounds the whole run.
# The buses log to stderr; that, and anything the script says there, is shown only when it fails.
setsid env -i "${env_vars[@]}" timeout --kill-after=5 "$limit" dbus-run-session -- \
    "$python" "$here/check_atspi.py" --program "$program" --work "$work" "$@" </dev/null 2>"$work/session.log" &
session=$!
pids=("-$session" "${pids[@]}")
status=0
wait "$session" || status=$?
if [ $status -ne 0 ]; then
    [ $status -eq 124 ] && echo "FAIL: not done in $limit s"
    echo "--- the buses' and the script's stderr:"
    cat "$work/session.log"
fi
exit $status
