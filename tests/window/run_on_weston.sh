#!/usr/bin/env bash
# Runs a window test on Qt's native Wayland platform under a private Weston compositor, started here and
# stopped afterwards whatever the test's outcome. Weston's headless backend has no seat, so no keyboard
# focus and no active window, and focus and access keys could not be tested; so Weston runs with its X11
# backend on a private virtual X display (Xvfb), which gives it a keyboard and a pointer and still needs no
# screen. The test program itself sees only Wayland. Exits 77 (a skip) only when Weston cannot start.
# Usage: run_on_weston.sh TEST_PROGRAM [ARGUMENTS...]; WESTON_OUTPUTS=2 gives the compositor two outputs of
# 1600x900 side by side (one by default).
set -euo pipefail
skip=77
for tool in weston Xvfb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit $skip; }
done

# The runtime folder holds the compositor's socket; Wayland wants it private to its user.
runtime=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-wayland.XXXXXX")
chmod 700 "$runtime"
pids=()
stop() {
    local p
    # A test may have stopped the compositor for a moment (SIGSTOP); a stopped process ends only once it goes on.
    for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    rm -rf "$runtime"
}
trap stop EXIT
# Stopped from outside (a CTest timeout), still stop the compositor.
trap 'exit 143' TERM INT
cannot_start() {
    echo "SKIP: $1 did not start; its log:"
    cat "$2"
    exit $skip
}
# Waits up to 10 s for a condition while the process runs.
wait_for() {
    local pid=$1
    shift
    for _ in $(seq 100); do
        "$@" && return 0
        kill -0 "$pid" 2>/dev/null || return 1
        sleep 0.1
    done
    return 1
}

# Larger than the window, so that the compositor has no reason to resize it.
Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 </dev/null &
pids+=($!)
wait_for "${pids[0]}" test -s "$runtime/display" || cannot_start Xvfb "$runtime/xvfb.log"
display=:$(head -n 1 "$runtime/display")

socket=wayland-tapsola
DISPLAY=$display XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so --use-pixman --socket="$socket" \
    --no-config --width=1600 --height=900 --output-count="${WESTON_OUTPUTS:-1}" --idle-time=0 >"$runtime/weston.log" 2>&1 </dev/null &
pids=("$!" "${pids[@]}")
wait_for "${pids[0]}" test -S "$runtime/$socket" || cannot_start Weston "$runtime/weston.log"

# In the background, so that a signal to this script is handled at once and stops the test too. There is no
# session bus here, so no desktop portal: Qt 6.8 asks one for its version at start on Wayland, and the call
# that nobody answers is never freed (LeakSanitizer reports it), so the test tells Qt that there is none.
# TAPSOLA_COMPOSITOR_PID names Weston's process, for a test that stops the compositor for a moment.
env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
    QT_NO_XDG_DESKTOP_PORTAL=1 TAPSOLA_COMPOSITOR_PID="${pids[0]}" "$@" &
pids=("$!" "${pids[@]}")
status=0
wait "${pids[0]}" || status=$?
exit $status
