#!/usr/bin/env bash
# Starts the program on the Wayland compositor given by WAYLAND_DISPLAY and reads what it tells the compositor
# (WAYLAND_DEBUG): its window must carry the title, the application id that names the menu entry (docks and
# task switchers take the icon from it), stay resizable, and have a surface that holds the design's client
# area, frame drawn by Qt included. libwayland before 1.23 prints an object as interface@id, from 1.23 on as
# interface#id; both are read.
# Usage: check_wayland_window.sh PROGRAM APP_ID CLIENT_WIDTH CLIENT_HEIGHT
set -euo pipefail
program=$1 app_id=$2 width=$3 height=$4
[ -n "${WAYLAND_DISPLAY:-}" ] || { echo "FAIL: no WAYLAND_DISPLAY; run under run_on_weston.sh"; exit 1; }
log=$(mktemp)
trap 'rm -f "$log"' EXIT

QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$program" 2>"$log" &
app=$!
# The window is up once its first buffer is attached; the program runs until it is closed.
for _ in $(seq 200); do
    grep -qE -- '-> wl_surface[@#][0-9]+\.attach\(wl_buffer' "$log" && grep -q 'set_window_geometry' "$log" && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
running=0
kill -0 "$app" 2>/dev/null && running=1
kill "$app" 2>/dev/null || true
wait "$app" 2>/dev/null || true

status=0
fail() { echo "FAIL: $*"; status=1; }
[ $running = 1 ] || { tail -n 30 "$log"; fail "the program ended by itself"; }
grep -E -- '-> (wl_shell|wl_surface|xdg_toplevel)[@#]' "$log" | grep -E 'set_title|set_app_id|set_(min|max)_size' || true
grep -qF -- '.set_title("Tapsola")' "$log" || fail "the window's title is not Tapsola"
grep -qF -- ".set_app_id(\"$app_id\")" "$log" || fail "the application id is not $app_id"
grep -qE -- '-> xdg_toplevel[@#][0-9]+\.' "$log" || fail "the window is not an xdg toplevel: not native Wayland"
# A fixed size would have equal minimum and maximum. No maximum is 0 in the protocol (and when none is sent);
# Qt 6.4 sends 0, Qt 6.8 its own "no maximum" (16777215) plus the frame it draws.
no_limit() { [ "$1" -eq 0 ] || [ "$1" -ge 16777215 ]; }
last_max=$(grep -oE 'set_max_size\([0-9]+, [0-9]+\)' "$log" | tail -n 1)
read -r mw mh < <(sed -E 's/.*\(([0-9]+), ([0-9]+)\)/\1 \2/; s/^$/0 0/' <<<"$last_max")
no_limit "$mw" && no_limit "$mh" || fail "the window is not freely resizable: $last_max"
geometry=$(grep -oE 'set_window_geometry\(-?[0-9]+, -?[0-9]+, [0-9]+, [0-9]+\)' "$log" | tail -n 1)
echo "window geometry: $geometry"
read -r gw gh < <(sed -E 's/.*, ([0-9]+), ([0-9]+)\)/\1 \2/' <<<"$geometry")
[ -n "${gw:-}" ] && [ "$gw" -ge "$width" ] && [ "$gh" -ge "$height" ] ||
    fail "the window ($geometry) cannot hold the ${width}x$height client area"
[ $status -eq 0 ] && echo "the window opens natively on Wayland with its title, application id and size"
exit $status
