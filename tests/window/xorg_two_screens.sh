#!/usr/bin/env bash
# Runs COMMAND on a private, real X server with two screens, as a laptop with a projector: Xorg with the dummy
# video driver (xorg_dummy.conf; from version 0.4.0 it has RandR outputs that xrandr turns on and off like real
# ones), on a free display number, with its own access cookie and log. xrandr then makes the first output a
# laptop's 1366x768 at +0+0 (the primary one) and the second a projector's 1920x1080 (or the mode named in
# TAPSOLA_PROJECTOR_MODE: 1024x768, 1920x1080 or 3840x2160) at +1366+0. COMMAND gets
# DISPLAY and XAUTHORITY, the outputs' names in TAPSOLA_LAPTOP_OUTPUT and TAPSOLA_PROJECTOR_OUTPUT and their
# geometries (WIDTHxHEIGHT+X+Y, the mode's name being WIDTHxHEIGHT) in TAPSOLA_LAPTOP_GEOMETRY and
# TAPSOLA_PROJECTOR_GEOMETRY. The server is stopped afterwards whatever happens. Runs as root or not, with or
# without a terminal. Exits 77 (a skip) with one line saying why when Xorg cannot start here or its driver has
# fewer than two outputs; otherwise with COMMAND's status.
# Usage: xorg_two_screens.sh COMMAND [ARGUMENTS...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
skip=77
[ $# -gt 0 ] || { echo "usage: $0 COMMAND [ARGUMENTS...]" >&2; exit 2; }

# Debian's /usr/bin/Xorg runs the setuid wrapper Xorg.wrap where xserver-xorg-legacy is installed, which refuses
# whoever is not at the console; the server itself needs no privileges with the dummy driver.
xorg=/usr/lib/xorg/Xorg
[ -x "$xorg" ] || xorg=$(command -v Xorg || true)
[ -n "$xorg" ] || { echo "SKIP: Xorg is not installed (xserver-xorg-core, xserver-xorg-video-dummy)"; exit $skip; }
for tool in xrandr xauth; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit $skip; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-xorg.XXXXXX")
chmod 700 "$work"
pids=()
stop() {
    local p
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do
        for _ in $(seq 50); do kill -0 "$p" 2>/dev/null || break; sleep 0.1; done
        kill -KILL "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$work"
}
trap stop EXIT
# Stopped from outside (a CTest timeout), still stop the server.
trap 'exit 143' TERM INT

# The server accepts the cookie in its -auth file whatever the display's number; the clients' file is written
# once the number is known.
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
: >"$work/server.auth"
xauth -q -f "$work/server.auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie"

# -displayfd: the server picks a free display number and writes it once it accepts connections.
"$xorg" -displayfd 3 -config "$here/xorg_dummy.conf" -auth "$work/server.auth" -logfile "$work/Xorg.log" \
    -noreset -nolisten tcp -s 0 -dpms 3>"$work/display" >"$work/Xorg.out" 2>&1 </dev/null &
pids+=($!)
for _ in $(seq 200); do
    [ -s "$work/display" ] && break
    kill -0 "${pids[0]}" 2>/dev/null || break
    sleep 0.1
done
if ! [ -s "$work/display" ]; then
    # One line: the server's first fatal error, else its first error.
    why=$(cat "$work/Xorg.log" "$work/Xorg.out" 2>/dev/null | grep -m 1 -A 1 'Fatal server error' | tail -n 1 || true)
    [ -n "$why" ] || why=$(cat "$work/Xorg.log" "$work/Xorg.out" 2>/dev/null | grep -m 1 '(EE)' || true)
    kill -0 "${pids[0]}" 2>/dev/null && why="not ready within 20 s${why:+; $why}"
    why=$(sed -E 's/^\[ *[0-9.]+\] //; s/\(EE\) ?//g; s/[[:space:]]+/ /g; s/^ | $//g' <<<"${why:-no message}")
    echo "SKIP: Xorg with the dummy driver did not start here: $why"
    exit $skip
fi
DISPLAY=:$(head -n 1 "$work/display")
export DISPLAY
export XAUTHORITY=$work/client.auth
: >"$XAUTHORITY"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie"

fail() { echo "FAIL: $*"; exit 1; }
# The driver's outputs, in its order.
mapfile -t outputs < <(xrandr | awk '$2 == "connected" || $2 == "disconnected" { print $1 }')
[ ${#outputs[@]} -ge 2 ] ||
    { echo "SKIP: the X server's video driver has ${#outputs[@]} RandR output(s), not two (xserver-xorg-video-dummy 0.4.0 has 16)"; exit $skip; }
laptop=${outputs[0]} projector=${outputs[1]}

# A mode that the server does not have yet is added with its usual timings (as a laptop's panel gives them).
declare -A modelines=(
    [1366x768]="85.50 1366 1436 1579 1792 768 771 774 798 +hsync +vsync"
    [1024x768]="65.00 1024 1048 1184 1344 768 771 777 806 -hsync -vsync"
    [1920x1080]="148.50 1920 2008 2052 2200 1080 1084 1089 1125 +hsync +vsync"
    [3840x2160]="533.25 3840 3888 3920 4000 2160 2163 2168 2222 +hsync -vsync"
)
projector_mode=${TAPSOLA_PROJECTOR_MODE:-1920x1080}
[ -n "${modelines[$projector_mode]:-}" ] && [ "$projector_mode" != 1366x768 ] ||
    fail "TAPSOLA_PROJECTOR_MODE is $projector_mode, not 1024x768, 1920x1080 or 3840x2160"
# (Not grep -q on a pipe: grep would end it early, and pipefail would count xrandr's broken pipe.)
modes=$(xrandr --verbose)
for mode in 1366x768 "$projector_mode"; do
    read -ra timings <<<"${modelines[$mode]}"
    grep -qE "^  $mode \(" <<<"$modes" || xrandr --newmode "$mode" "${timings[@]}" || fail "xrandr cannot add the mode $mode"
done
# Quietly: the output may have the mode already.
xrandr --addmode "$laptop" 1366x768 2>/dev/null || true
xrandr --addmode "$projector" "$projector_mode" 2>/dev/null || true
others=()
for o in "${outputs[@]:2}"; do others+=(--output "$o" --off); done
xrandr --output "$laptop" --mode 1366x768 --pos 0x0 --primary --output "$projector" --mode "$projector_mode" --pos 1366x0 \
    "${others[@]}" || fail "xrandr cannot set up the two outputs: $(xrandr --listmonitors | tr '\n' ' ')"

export TAPSOLA_LAPTOP_OUTPUT=$laptop TAPSOLA_PROJECTOR_OUTPUT=$projector
export TAPSOLA_LAPTOP_GEOMETRY=1366x768+0+0 TAPSOLA_PROJECTOR_GEOMETRY=$projector_mode+1366+0
# What the server now reports: exactly these two monitors.
monitors=$(xrandr --listmonitors | awk 'NR > 1 { g = $3; gsub(/\/[0-9]+/, "", g); print $NF " " g }' | sort)
expected=$(printf '%s %s\n' "$laptop" "$TAPSOLA_LAPTOP_GEOMETRY" "$projector" "$TAPSOLA_PROJECTOR_GEOMETRY" | sort)
[ "$monitors" = "$expected" ] || fail "the outputs are not as set: $(tr '\n' ';' <<<"$monitors")"

# In the background, so that a signal to this script is handled at once and stops the command too.
"$@" &
pids=("$!" "${pids[@]}")
status=0
wait "${pids[0]}" || status=$?
exit $status
