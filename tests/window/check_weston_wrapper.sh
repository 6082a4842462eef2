#!/usr/bin/env bash
# Checks what run_on_weston.sh does when Weston itself ends during a test: a stand-in test, this script
# called with "stand-in", ends the compositor (SIGKILL, so that no core file is written) on its first runs
# and then passes or fails. The wrapper must report each crash as the compositor's, run a test that failed
# after one once more and only once, note that second run in TAPSOLA_COMPOSITOR_CRASHES, keep the logs where
# asked, and never run again a test that failed while Weston kept running. Skipped (77) where Weston or Xvfb
# is missing, as the wrapper skips.
# Usage: check_weston_wrapper.sh RUN_ON_WESTON
set -euo pipefail
if [ "${1:-}" = stand-in ]; then
    runs=$(($(cat "$STAND_IN_RUNS" 2>/dev/null || echo 0) + 1))
    echo "$runs" >"$STAND_IN_RUNS"
    [ -n "${WAYLAND_DISPLAY:-}" ] && [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] || { echo "no compositor"; exit 9; }
    if [ "$runs" -le "$STAND_IN_CRASHES" ]; then
        kill -KILL "$TAPSOLA_COMPOSITOR_PID"
        # As a Wayland client sees it: the connection breaks once the compositor has gone (a zombie or less).
        while state=$(sed 's/.*) //' "/proc/$TAPSOLA_COMPOSITOR_PID/stat" 2>/dev/null | cut -d' ' -f1) &&
            [ -n "$state" ] && [ "$state" != Z ]; do sleep 0.05; done
        echo "stand-in: the Wayland connection broke"
        exit "$STAND_IN_STATUS_AFTER_CRASH"
    fi
    echo "stand-in: run $runs ends with $STAND_IN_STATUS"
    exit "$STAND_IN_STATUS"
fi
wrapper=$1
for tool in weston Xvfb; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
status=0
fail() { echo "FAIL: $*"; status=1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name | crashes before it ends by itself | its status after a crash | its status otherwise | wrapper's status |
# runs | crash reports | retries noted
cases='passes|0|1|0|0|1|0|0
fails by itself, Weston running|0|1|4|4|1|0|0
crash, then passes|1|1|0|0|2|1|1
crash, then fails by itself|1|1|4|4|2|1|1
crash twice|2|1|0|1|2|2|1
crash after it passed|1|0|0|0|1|1|0'
while IFS='|' read -r name crashes after otherwise expected runs reports noted; do
    rm -rf "$work/keep" "$work/runs" "$work/crashes"
    got=0
    out=$(STAND_IN_RUNS="$work/runs" STAND_IN_CRASHES=$crashes STAND_IN_STATUS_AFTER_CRASH=$after \
        STAND_IN_STATUS=$otherwise TAPSOLA_COMPOSITOR_CRASHES="$work/crashes" TAPSOLA_WESTON_KEEP="$work/keep" \
        bash "$wrapper" "$0" stand-in 2>&1 </dev/null) || got=$?
    [ "$got" -eq "$expected" ] || fail "$name: the wrapper's status is $got, not $expected"
    [ "$(cat "$work/runs")" -eq "$runs" ] || fail "$name: the test ran $(cat "$work/runs") times, not $runs"
    [ "$(grep -c '^COMPOSITOR CRASHED: Weston ended by signal KILL' <<<"$out")" -eq "$reports" ] ||
        fail "$name: not $reports crash reports"
    [ "$(cat "$work/crashes" 2>/dev/null | wc -l)" -eq "$noted" ] || fail "$name: not $noted retries noted"
    # Every run's compositor log kept, and the compositor's own log printed with each crash.
    [ "$(find "$work/keep" -name weston.log | wc -l)" -eq "$runs" ] || fail "$name: not $runs Weston logs kept"
    [ "$reports" -eq 0 ] || grep -q '^  weston: .*weston [0-9]' <<<"$out" || fail "$name: Weston's log not printed"
    [ "$status" -eq 0 ] || { echo "--- $name: the wrapper's output:"; echo "$out"; }
done <<<"$cases"
[ "$status" -eq 0 ] && echo "every case as expected"
exit $status
