#!/usr/bin/env bash
# Closes the window at random moments of a spin, many times, on the Wayland compositor given by
# WAYLAND_DISPLAY (run under run_on_weston.sh), and counts the closes that did not end cleanly: the process
# ended by a signal, with a status other than 0, with anything on standard error, or not at all. The closes
# run in batches, one process each, so that counting goes on after a crash; the batches stop when the closes
# are done or the time is up. Fails on any unclean close, or when fewer than a tenth of the closes were made.
# Usage: close_stress.sh CLOSE_STRESS_PROGRAM CLOSES SECONDS [PROGRAM_ARGUMENTS...]
set -euo pipefail
program=$1 closes=$2 seconds=$3
shift 3
batch=25
[ -n "${WAYLAND_DISPLAY:-}" ] || { echo "FAIL: no WAYLAND_DISPLAY; run under run_on_weston.sh"; exit 1; }
# Qt 6.8 warns on stderr when the locale is not UTF-8, as in a bare environment (CI's Debian 13); a desktop
# session has a UTF-8 locale.
[ "$(locale charmap 2>/dev/null)" = UTF-8 ] || export LC_ALL=C.UTF-8
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

made=0 runs=0 failed=0 longest=0
start=$SECONDS
while [ "$made" -lt "$closes" ] && [ $((SECONDS - start)) -lt "$seconds" ]; do
    n=$((closes - made < batch ? closes - made : batch))
    status=0
    # A batch takes a few seconds; one that has not ended in a minute hangs, which counts as unclean too and
    # ends here rather than at CTest's limit, with no word of which close it was.
    timeout --kill-after=5 60 "$program" "$n" "$RANDOM$RANDOM" "$@" >"$out" 2>"$err" || status=$?
    runs=$((runs + 1))
    closed=$(grep -c '^close ' "$out" || true)
    if [ "$status" -ne 0 ] || [ -s "$err" ]; then
        failed=$((failed + 1))
        # A process that ends early ends in the close after the last one it reported.
        [ "$closed" -lt "$n" ] && closed=$((closed + 1))
        [ "$status" -eq 124 ] && echo "FAIL: batch $runs hung in round $closed of $n (stopped after 60 s)" ||
            echo "FAIL: batch $runs, close $closed of $n: status $status"
        head -n 5 "$err"
    fi
    made=$((made + closed))
    longest=$( (echo "$longest"; sed -nE 's/.* took ([0-9]+) ms$/\1/p' "$out") | sort -n | tail -n 1)
done
echo "$failed unclean of $made closes in $runs batches, $((SECONDS - start)) s; the longest close took $longest ms"
[ "$failed" -eq 0 ] && [ $((made * 10)) -ge "$closes" ]
