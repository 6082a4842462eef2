#!/usr/bin/env bash
# Runs a program as a screen reader's user runs it: on X (a private Xvfb display, started here and stopped
# afterwards) in a private D-Bus session, whose accessibility bus D-Bus starts on demand (at-spi2-core) and which
# says that assistive technology is in use, as a screen reader's start makes it say. Nothing of the desktop's
# own session or settings is touched. Usage: run_with_atspi.sh PROGRAM [ARGUMENTS...]
set -euo pipefail
if [ -z "${TAPSOLA_IN_BUS:-}" ]; then
    for tool in Xvfb dbus-run-session dbus-send python3; do
        command -v "$tool" >/dev/null || { echo "$tool is missing: scripts/setup.sh installs it" >&2; exit 1; }
    done
    # The accessibility bus keeps its setting in memory: not in this machine's settings (dconf), which would
    # keep it for the desktop's own session too, or lose it where dconf's service is not there to write it.
    TAPSOLA_IN_BUS=1 GSETTINGS_BACKEND=memory exec dbus-run-session -- "$0" "$@"
fi

runtime=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-atspi.XXXXXX")
chmod 700 "$runtime"
xvfb=
stop() {
    [ -n "$xvfb" ] && { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
    rm -rf "$runtime"
}
trap stop EXIT
trap 'exit 143' TERM INT

Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 </dev/null &
xvfb=$!
for _ in $(seq 100); do
    [ -s "$runtime/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -s "$runtime/display" ] || { echo "Xvfb did not start:" >&2; cat "$runtime/xvfb.log" >&2; exit 1; }

# The accessibility bus announces itself as enabled, as it does while a screen reader runs; the program reads
# that as it starts, and serves its tree.
python3 "$(dirname "$0")/../a11y_bus.py" enable

# TAPSOLA_ATSPI_LISTENING: the test's own word that it must find itself served, not Qt's.
DISPLAY=:$(head -n 1 "$runtime/display") XDG_RUNTIME_DIR=$runtime QT_QPA_PLATFORM=xcb TAPSOLA_ATSPI_LISTENING=1 \
    QT_NO_XDG_DESKTOP_PORTAL=1 "$@" &
program=$!
status=0
wait "$program" || status=$?
exit $status
