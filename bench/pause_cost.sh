#!/usr/bin/env bash
# The CPU that the program uses in the 300 ms after it was stopped (SIGSTOP) for a while and continued, while
# a draw spins: the cost of the first frames after a pause. Starts a private Xvfb, opens the board and starts
# a draw with the access keys, then pauses for each number of seconds given. Needs xvfb and xdotool.
# Usage: bench/pause_cost.sh PROGRAM DISPLAY_NUMBER SECONDS...     e.g. ... build/app/tapsola 57 0.1 60 300
set -u
prog=$1 d=$2
shift 2
Xvfb ":$d" -screen 0 1600x900x24 -nolisten tcp >/dev/null 2>&1 &
x=$!
sleep 1
DISPLAY=":$d" QT_QPA_PLATFORM=xcb "$prog" >/dev/null 2>&1 &
p=$!
trap 'kill "$p" "$x" 2>/dev/null' EXIT
sleep 2
w=$(DISPLAY=":$d" xdotool search --name '^Tapsola$' | head -n 1)
DISPLAY=":$d" xdotool windowfocus --sync "$w"
# Nanoseconds on a CPU, all threads.
cpu() { awk '{print $1}' "/proc/$p/schedstat"; }
DISPLAY=":$d" xdotool key alt+j
sleep 0.5
DISPLAY=":$d" xdotool key alt+a
sleep 1
b=$(cpu); sleep 1; a=$(cpu)
echo "spinning: $(((a - b) / 1000)) us of CPU per second"
for pause in "$@"; do
    kill -STOP "$p"
    sleep "$pause"
    b=$(cpu)
    kill -CONT "$p"
    sleep 0.3
    a=$(cpu)
    echo "pause $pause s: $(((a - b) / 1000)) us of CPU in the 300 ms after it"
    sleep 1
done
