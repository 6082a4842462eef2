#!/usr/bin/env bash
# Builds the program if needed, starts it on a virtual X display, plays a short evening on it with
# the keyboard and the mouse, and writes the window as docs/screenshot.png. With QT_SCALE_FACTOR set (a
# projector's enlargement) the display and the clicks grow with the window.
#   QT_SCALE_FACTOR=1.5 tools/screenshot.sh docs/projector.png
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAPSOLA_BUILD_DIR:-$root/build}
out=${1:-$root/docs/screenshot.png}
scale=${QT_SCALE_FACTOR:-1}

if [ ! -x "$build/app/tapsola" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPSOLA_TESTS=OFF -DTAPSOLA_BENCHMARKS=OFF \
        >/dev/null
fi
cmake --build "$build" --target tapsola >/dev/null
mkdir -p "$(dirname "$out")"

if [ -z "${TAPSOLA_ON_DISPLAY:-}" ]; then
    exec env TAPSOLA_ON_DISPLAY=1 TAPSOLA_BUILD_DIR="$build" \
        xvfb-run -a -s "-screen 0 $(awk -v s="$scale" 'BEGIN { printf "%dx%d", 1280 * s, 600 * s }')x24" "$0" "$out"
fi

export QT_QPA_PLATFORM=xcb
"$build/app/tapsola" &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT

window=$(xdotool search --sync --onlyvisible --name '^Tapsola$' | head -n 1)
xdotool windowfocus --sync "$window"
sleep 1
read -r wx wy < <(xdotool getwindowgeometry --shell "$window" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}')

# Twips of the layout to screen pixels: 15 twips to a pixel, times the scale factor.
click_twips() {
    read -r x y < <(awk -v s="$scale" -v x="$1" -v y="$2" 'BEGIN { printf "%d %d\n", x / 15 * s, y / 15 * s }')
    xdotool mousemove --sync $((wx + x)) $((wy + y)) click 1
    sleep 0.3
}
# The middle of slot i's name label.
click_slot() {
    local i=$1
    click_twips $((600 + 4200 * (i / 25) + 1627)) $((720 + 240 * (i % 25) + 127))
}
key() { xdotool key --delay 60 "$@"; sleep 0.4; }
type_name() {
    # Tab leads into the name box (first in the tab order) and selects the prompt, typing replaces it.
    key Tab
    xdotool type --delay 40 "$1"
    sleep 0.2
    key alt+o
}

# Setup: Tab from "-1" to the preset "50", Space, then Alt+J opens the board.
key Tab Tab Tab Tab
key space
key alt+j

for name in "Ville Virtanen" "Maija" "Tom & Jerry" "Pekka P." "Liisa" "<b>Kalle</b>"; do
    key alt+a
    sleep 0.4
    key alt+p
    sleep 0.3
    type_name "$name"
done

# A number given by hand, then asked back: the removal prompt over a frozen board.
click_slot 12
key alt+k
sleep 0.3
type_name "Anna"
click_slot 12
sleep 0.5

import -window "$window" "$out"
echo "wrote $out"
