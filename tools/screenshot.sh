#!/usr/bin/env bash
# Makes the README's pictures from the real program. Builds it if needed, plays the first part of an evening
# on it with the keyboard as an operator does (25 players, eight names drawn and confirmed, the last spin
# stopped and nothing asked) and captures the windows at rest:
#   screenshot.png  the operator's window, as on a laptop's screen
#   audience.png    the audience view at the same moment, full screen on a 1920 x 1080 projector
#   evening.png     the two together: the operator's window and the projector's picture, smaller, beside it
#   projector.png   the operator's window at Qt's scale factor 2 (QT_SCALE_FACTOR=2), an evening of its own
# screenshot.png and audience.png come from a private Xorg server with two screens
# (tests/window/xorg_two_screens.sh: a laptop's 1366 x 768 and the projector beside it), projector.png from
# Xvfb. The draws are the program's own, so each run draws other numbers for the same names.
# Needs xserver-xorg-video-dummy, xvfb, xauth, xdotool, x11-xserver-utils and imagemagick (scripts/setup.sh
# installs them).
# Usage: tools/screenshot.sh [FOLDER]   (docs/ by default)
# shellcheck disable=SC2317 # the functions that wait_for calls
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${TAPSOLA_BUILD_DIR:-$root/build}
names=("Matti Korhonen" "Aino Laine" "Juha Nieminen" "Sanna Mäkinen" "Pekka Hämäläinen" "Mervi Pöllänen"
       "Timo Koskinen" "Leena Järvinen")
operator_title='^Tapsola$'
audience_title='^Tapsola – yleisönäkymä$'

# The part that plays the evening runs on the display that the first part starts for it.
if [ -n "${TAPSOLA_SCREENSHOT_PART:-}" ]; then
    pictures=$1
    scale=${QT_SCALE_FACTOR:-1}
    work=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-screenshot.XXXXXX")
    mkdir -m 700 "$work/runtime" "$work/home"
    app=''
    stop_program() {
        [ -n "$app" ] || return 0
        kill "$app" 2>/dev/null || true
        wait "$app" 2>/dev/null || true
        app=''
    }
    trap 'stop_program; rm -rf "$work"' EXIT
    trap 'exit 143' TERM INT
    fail() { echo "screenshot.sh: $*" >&2; exit 1; }
    # shellcheck source=SCRIPTDIR/../tests/window/x_window_tools.sh
    . "$root/tests/window/x_window_tools.sh"

    spare_letter_keys || fail "no spare keys in the X server's keyboard map"
    keys() { xdotool key --clearmodifiers --delay 60 "$@"; }

    # A window's picture as the X server has it, and whether it stays the same for a moment.
    picture() { import -silent -window "$1" "$2" 2>/dev/null; }
    still() { picture "$1" "$work/a.png" && sleep 0.25 && picture "$1" "$work/b.png" && cmp -s "$work/a.png" "$work/b.png"; }
    # Whether a button of the operator's window is shown, told by its face's colour at a point inside its
    # left edge, away from its caption; X and Y in twips (15 to a pixel, times the scale factor).
    face_is() {
        local x y rgb
        read -r x y < <(awk -v s="$scale" -v x="$2" -v y="$3" 'BEGIN { printf "%d %d\n", x / 15 * s, y / 15 * s }')
        picture "$operator" "$work/face.png" || return 1
        rgb=$(convert "$work/face.png" -format "%[fx:int(255*p{$x,$y}.r)],%[fx:int(255*p{$x,$y}.g)],%[fx:int(255*p{$x,$y}.b)]" info:)
        [[ $rgb =~ ^([0-9]+),([0-9]+),([0-9]+)$ ]] || return 1
        local r=${BASH_REMATCH[1]} g=${BASH_REMATCH[2]} b=${BASH_REMATCH[3]}
        # The style shades a face lighter: its own colour stands out from the other two by far all the same.
        case $1 in
            green) [ $((g - r)) -ge 64 ] && [ $((g - b)) -ge 64 ] ;;
            red) [ $((r - g)) -ge 64 ] && [ $((r - b)) -ge 64 ] ;;
        esac
    }
    # "Aloita arvonta" (green) and "Pysäytä arvonta" (red), at their places in the layout.
    start_shown() { face_is green 210 300; }
    stop_shown() { face_is red 2730 300; }
    operator_open() { operator=$(window_of "$operator_title"); [ -n "$operator" ]; }
    audience_full() {
        audience=$(window_of "$audience_title")
        [ -n "$audience" ] && [ "$(geometry_of "$audience")" = "$TAPSOLA_PROJECTOR_GEOMETRY" ]
    }

    locale=${LC_ALL:-${LANG:-}}
    [ "$(LC_ALL=$locale locale charmap 2>/dev/null)" = UTF-8 ] || locale=C.UTF-8
    env_vars=(PATH="$PATH" HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" DISPLAY="$DISPLAY" LC_ALL="$locale"
              QT_QPA_PLATFORM=xcb)
    for v in XAUTHORITY QT_SCALE_FACTOR; do
        [ -z "${!v:-}" ] || env_vars+=("$v=${!v}")
    done
    env -i "${env_vars[@]}" "$build/app/tapsola" </dev/null >"$work/out" 2>&1 &
    app=$!
    operator='' audience=''
    wait_for 20000 operator_open || fail "the operator's window did not open"
    timeout 5 xdotool windowfocus --sync "$operator" || fail "the operator's window takes no keyboard"
    wait_for 10000 still "$operator" || fail "the operator's window does not settle"

    if [ "$TAPSOLA_SCREENSHOT_PART" = two-screens ]; then
        # F5 opens the view full screen on the projector and leaves the keyboard with the operator's window.
        keys F5
        wait_for 10000 audience_full || fail "F5 did not open the audience view full screen on the projector"
        timeout 5 xdotool windowfocus --sync "$operator" || fail "the operator's window takes no keyboard"
    fi

    # 25 players, the count that the setup starts with: Jatka opens the board.
    keys alt+j
    wait_for 10000 start_shown || fail "Alt+J did not open the board"
    for name in "${names[@]}"; do
        keys alt+a
        wait_for 10000 stop_shown || fail "Alt+A started no draw"
        # A moment of jumping, as a hand takes, then the stop; the name box opens 20 ms after it.
        sleep 0.6
        keys alt+p
        wait_for 10000 eval '! stop_shown' || fail "Alt+P did not stop the draw"
        wait_for 10000 still "$operator" || fail "the name box does not settle"
        # Tab moves into the name box with its prompt selected, and the name typed replaces it.
        keys Tab
        sleep 0.2
        type_text "$name" 30
        sleep 0.2
        keys alt+o
        wait_for 10000 start_shown || fail "Alt+O did not confirm $name"
    done
    # The pointer away from every button, none of which then shows it hovering.
    xdotool mousemove 0 0
    wait_for 10000 still "$operator" || fail "the operator's window does not settle"
    cp "$work/b.png" "$pictures/operator.png"
    if [ -n "$audience" ]; then
        wait_for 10000 still "$audience" || fail "the audience view does not settle"
        cp "$work/b.png" "$pictures/audience.png"
    fi
    if [ -s "$work/out" ]; then
        echo "screenshot.sh: the program wrote:" >&2
        cat "$work/out" >&2
    fi
    exit 0
fi

out=${1:-$root/docs}
case $out in
    *.png) echo "usage: tools/screenshot.sh [FOLDER]: it writes its four pictures into FOLDER (docs/ by default)" >&2; exit 2 ;;
esac
# Each picture has its own scale factor: a factor in the environment would enlarge the laptop's too.
unset QT_SCALE_FACTOR
for tool in xdotool import convert xmodmap xvfb-run; do
    command -v "$tool" >/dev/null || { echo "screenshot.sh: $tool is missing (scripts/setup.sh installs it)" >&2; exit 1; }
done
if [ ! -x "$build/app/tapsola" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAPSOLA_TESTS=OFF -DTAPSOLA_BENCHMARKS=OFF \
        >/dev/null
fi
cmake --build "$build" --target tapsola >/dev/null
mkdir -p "$out"
pictures=$(mktemp -d "${TMPDIR:-/tmp}/tapsola-pictures.XXXXXX")
trap 'rm -rf "$pictures"' EXIT
mkdir "$pictures/laptop" "$pictures/scaled"
export TAPSOLA_BUILD_DIR=$build

# The laptop and the projector: the operator's window and the audience view at the same moment.
TAPSOLA_SCREENSHOT_PART=two-screens "$root/tests/window/xorg_two_screens.sh" bash "$0" "$pictures/laptop" ||
    { echo "screenshot.sh: the evening on a laptop and a projector did not play through" >&2; exit 1; }
# Scaled by two, on a screen with room for it.
TAPSOLA_SCREENSHOT_PART=scaled QT_SCALE_FACTOR=2 xvfb-run -a -s "-screen 0 2560x1200x24" bash "$0" "$pictures/scaled" ||
    { echo "screenshot.sh: the evening at scale factor 2 did not play through" >&2; exit 1; }

# Both windows in one picture on a dark neutral ground: the operator's window as it is, the projector's
# picture at 30 % beside it (576 x 324), their middles level.
ground='#2f2f2f'
convert -background "$ground" "$pictures/laptop/operator.png" \( -size 28x1 "xc:$ground" \) \
    \( "$pictures/laptop/audience.png" -resize 30% \) -gravity center +append \
    -bordercolor "$ground" -border 28 +repage -depth 8 "$pictures/evening.png"

small() { convert "$1" -strip -define png:compression-level=9 "$2"; }
small "$pictures/laptop/operator.png" "$out/screenshot.png"
small "$pictures/laptop/audience.png" "$out/audience.png"
small "$pictures/evening.png" "$out/evening.png"
small "$pictures/scaled/operator.png" "$out/projector.png"
echo "wrote screenshot.png, audience.png, evening.png and projector.png in $out"
