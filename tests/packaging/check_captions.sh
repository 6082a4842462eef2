#!/usr/bin/env bash
# Starts the program on a virtual X display at its design size and checks from the window's pixels that two
# of its widest captions fit their controls: "Pelaajamäärä:" at start and "Aloita arvonta alusta" once the
# board is open (Alt+J). A label keeps its size and clips what does not fit, so a caption too wide for its
# face puts its letters against the control's edges; one that fits leaves a margin of the control's colour on
# both sides. The controls' places come from the layout's source.
# Needs xvfb-run, xauth, xdotool and ImageMagick. Prints each caption's margins.
# Usage: check_captions.sh PROGRAM LAYOUT_CPP WORK_DIR
set -euo pipefail
program=$1 layout=$2 work=$3

if [ -z "${TAPSOLA_ON_DISPLAY:-}" ]; then
    for tool in xvfb-run xauth xdotool import convert; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; exit 1; }
    done
    rm -rf "$work"
    mkdir -p "$work"
    exec env TAPSOLA_ON_DISPLAY=1 xvfb-run -a -s "-screen 0 1280x600x24" "$0" "$@"
fi

status=0
fail() { echo "FAIL: $*"; status=1; }

# Left, top, width and height in twips of the label with this caption, from its line in the layout.
rect_of() {
    grep -F "\"$1\")" "$layout" | sed -nE 's/.*label\(Control::[A-Za-z0-9]+, *([0-9]+), *([0-9]+), *([0-9]+), *([0-9]+),.*/\1 \2 \3 \4/p'
}

# Checks that the caption's ink keeps off both sides of its control in the picture; border is the width in
# pixels of the control's frame, left out of the look.
check_caption() {
    local picture=$1 caption=$2 border=$3 left top width height x y w h
    read -r left top width height < <(rect_of "$caption")
    [ -n "${height:-}" ] || { fail "no label with the caption \"$caption\" in $layout"; return; }
    # 15 twips to a pixel at the design size.
    x=$((left / 15 + border)) y=$((top / 15 + border)) w=$((width / 15 - 2 * border)) h=$((height / 15 - 2 * border))
    convert "$picture" -crop "${w}x${h}+${x}+${y}" +repage -depth 8 txt:- >"$work/crop.txt"
    # The control's colour is the commonest in it; every other pixel is ink.
    read -r first last back < <(awk -v w="$w" '
        NR > 1 { split($1, at, /[,:]/); colour[at[1] "," at[2]] = $3; count[$3]++ }
        END {
            for (c in count) if (count[c] > most) { most = count[c]; back = c }
            first = -1; last = -1
            for (key in colour) if (colour[key] != back) {
                split(key, at, ","); col = at[1] + 0
                if (first < 0 || col < first) first = col
                if (col > last) last = col
            }
            print first, last, back
        }' "$work/crop.txt")
    if [ "$first" -lt 0 ]; then
        fail "\"$caption\": no ink at all in its control (${w}x${h}+${x}+${y}, $back)"
        return
    fi
    echo "\"$caption\": control ${w} px wide, ink from column $first to $last: margins $first and $((w - 1 - last)) px"
    [ "$first" -ge 1 ] && [ "$last" -le $((w - 2)) ] ||
        fail "\"$caption\" touches its control's edge: clipped (see $picture)"
}

export QT_QPA_PLATFORM=xcb
"$program" >"$work/program.log" 2>&1 &
app=$!
trap 'kill "$app" 2>/dev/null || true' EXIT
window=$(timeout 30 xdotool search --sync --onlyvisible --name '^Tapsola$' | head -n 1) || true
[ -n "$window" ] || { cat "$work/program.log"; echo "FAIL: no window"; exit 1; }
xdotool windowfocus --sync "$window"
sleep 1
import -window "$window" "$work/start.png"
check_caption "$work/start.png" "Pelaajamäärä:" 0
xdotool key alt+j
sleep 1
import -window "$window" "$work/board.png"
check_caption "$work/board.png" "Aloita arvonta alusta" 1

[ $status -eq 0 ] && echo "both captions fit their controls"
exit $status
