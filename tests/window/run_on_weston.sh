#!/usr/bin/env bash
# Runs a window test on Qt's native Wayland platform under a private Weston compositor, started here and
# stopped afterwards whatever the test's outcome. Weston's headless backend has no seat, so no keyboard
# focus and no active window, and focus and access keys could not be tested; so Weston runs with its X11
# backend on a private virtual X display (Xvfb), which gives it a keyboard and a pointer and still needs no
# screen. The test program itself sees only Wayland. Exits 77 (a skip) only when Weston cannot start.
# Usage: run_on_weston.sh TEST_PROGRAM [ARGUMENTS...]; WESTON_OUTPUTS=2 gives the compositor two outputs of
# 1600x900 side by side (one by default).
#
# Weston 14 can crash when a window is closed while a configure event for it waits (docs/testing.md, under
# the faults known today). Should Weston end before the test does, that is printed as the compositor's crash,
# with its log and, where gdb is installed and the kernel writes core files beside the process, its backtrace;
# and a test that then failed runs once more, whole, under a new compositor: only that run's outcome counts,
# and a second crash fails it. Each such retry is also added as a line to the file TAPSOLA_COMPOSITOR_CRASHES
# names, if it names one, so that a test that passed the second time is still reported.
# TAPSOLA_WESTON_KEEP=DIR keeps the compositor's logs, and a core file, in a new folder under DIR.
set -euo pipefail
skip=77
for tool in weston Xvfb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit $skip; }
done
program=$(basename "$1")

runtime=
pids=()
# Stops what a run started and removes its runtime folder, keeping its logs first where asked.
finish() {
    local p kept
    # A test may have stopped the compositor for a moment (SIGSTOP); a stopped process ends only once it goes on.
    for p in "${pids[@]}"; do kill -CONT "$p" 2>/dev/null || true; kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    pids=()
    [ -n "$runtime" ] || return 0
    if [ -n "${TAPSOLA_WESTON_KEEP:-}" ] && mkdir -p "$TAPSOLA_WESTON_KEEP" &&
        kept=$(mktemp -d "$TAPSOLA_WESTON_KEEP/$program.XXXXXX"); then
        find "$runtime" -maxdepth 1 -type f \( -name '*.log' -o -name 'core*' \) -exec cp {} "$kept/" \;
        echo "run_on_weston: the compositor's logs are kept in $kept"
    fi
    rm -rf "$runtime"
    runtime=
}
trap finish EXIT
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
# Whether a child process has ended (it stays a zombie, and so answers kill -0, until it is waited for).
ended() {
    local state
    state=$(sed 's/.*) //' "/proc/$1/stat" 2>/dev/null | cut -d' ' -f1)
    [ -z "$state" ] || [ "$state" = Z ]
}
# Says that the compositor ended before the test did, how, its log and, where it left a core file and gdb is
# here, its backtrace: the test's failure from then on is the compositor's.
report_compositor_end() {
    local status=0 how core
    wait "$1" || status=$?
    how="with status $status"
    [ "$status" -gt 128 ] && how="by signal $(kill -l $((status - 128)) 2>/dev/null || echo $((status - 128)))"
    echo "COMPOSITOR CRASHED: Weston ended $how while $program ran; the Wayland errors above are its end's. Its log:"
    sed 's/^/  weston: /' "$runtime/weston.log"
    core=$(find "$runtime" -maxdepth 1 -type f -name 'core*' | head -n 1)
    if [ -n "$core" ] && command -v gdb >/dev/null; then
        echo "Weston's backtrace:"
        gdb -batch -nx -ex 'thread apply all bt' "$(command -v weston)" "$core" 2>&1 |
            sed -n -e '/^Program terminated/s/^/  weston: /p' -e '/^Thread /,$s/^\([#T]\)/  weston: \1/p' || true
    elif [ -z "$core" ]; then
        echo "(Weston left no core file beside it: see /proc/sys/kernel/core_pattern and ulimit -c)"
    fi
}

# Runs the test once under a new Xvfb and Weston; sets status to the test's, and crashed when Weston ended
# before the test did.
run_once() {
    local display socket=wayland-tapsola weston
    # The runtime folder holds the compositor's socket; Wayland wants it private to its user.
    runtime=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-wayland.XXXXXX")
    chmod 700 "$runtime"
    # Larger than the window, so that the compositor has no reason to resize it.
    Xvfb -displayfd 3 -screen 0 1600x900x24 -nolisten tcp 3>"$runtime/display" >"$runtime/xvfb.log" 2>&1 </dev/null &
    pids+=($!)
    wait_for "${pids[0]}" test -s "$runtime/display" || cannot_start Xvfb "$runtime/xvfb.log"
    display=:$(head -n 1 "$runtime/display")

    # In its runtime folder with core files allowed, so that a crash of the compositor's leaves one there to read.
    (
        cd "$runtime"
        ulimit -S -c "$(ulimit -H -c)"
        exec env DISPLAY="$display" XDG_RUNTIME_DIR="$runtime" weston --backend=x11-backend.so --use-pixman \
            --socket="$socket" --no-config --width=1600 --height=900 --output-count="${WESTON_OUTPUTS:-1}" --idle-time=0
    ) >"$runtime/weston.log" 2>&1 </dev/null &
    weston=$!
    pids=("$weston" "${pids[@]}")
    wait_for "$weston" test -S "$runtime/$socket" || cannot_start Weston "$runtime/weston.log"

    # In the background, so that a signal to this script is handled at once and stops the test too. There is no
    # session bus here, so no desktop portal: Qt 6.8 asks one for its version at start on Wayland, and the call
    # that nobody answers is never freed (LeakSanitizer reports it), so the test tells Qt that there is none.
    # TAPSOLA_COMPOSITOR_PID names Weston's process, for a test that stops the compositor for a moment.
    env -u DISPLAY XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland \
        QT_NO_XDG_DESKTOP_PORTAL=1 TAPSOLA_COMPOSITOR_PID="$weston" "$@" &
    pids=("$!" "${pids[@]}")
    status=0
    wait "${pids[0]}" || status=$?
    # A crashed compositor's socket closes as its process ends, so the test may see that a moment first.
    if [ "$status" -ne 0 ]; then
        for _ in $(seq 20); do
            ended "$weston" && break
            sleep 0.1
        done
    fi
    crashed=false
    if ended "$weston"; then
        crashed=true
        report_compositor_end "$weston"
    fi
}

run_once "$@"
if $crashed && [ "$status" -ne 0 ]; then
    echo "COMPOSITOR CRASHED: $program failed (status $status) after Weston crashed; it runs once more, whole, under a new Weston, and only that run counts."
    if [ -n "${TAPSOLA_COMPOSITOR_CRASHES:-}" ]; then
        echo "$(date '+%F %T') $program: Weston crashed under it; run once more, see its output" >>"$TAPSOLA_COMPOSITOR_CRASHES"
    fi
    finish
    run_once "$@"
    echo "COMPOSITOR CRASHED: $program ran once more after Weston crashed: status $status$($crashed && echo ", Weston crashed again")."
fi
exit $status
