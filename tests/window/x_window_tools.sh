# Shell functions for the tests that drive the real program on an X server, sourced by them.

now_ms() { echo $(($(date +%s%N) / 1000000)); }
# Polls COMMAND every 50 ms until it succeeds, for up to MS milliseconds.
wait_for() {
    local end=$(($(now_ms) + $1))
    shift
    while true; do
        "$@" && return 0
        [ "$(now_ms)" -lt $end ] || return 1
        sleep 0.05
    done
}
window_of() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1; }
# WIDTHxHEIGHT+X+Y of a window, in root coordinates.
geometry_of() {
    xdotool getwindowgeometry --shell "$1" 2>/dev/null |
        awk -F= '{ v[$1] = $2 } END { if (v["WIDTH"] != "") printf "%sx%s+%s+%s\n", v["WIDTH"], v["HEIGHT"], v["X"], v["Y"] }'
}

# xdotool types a capital letter that the keyboard map lacks as the small one (it gives the keysym a key of
# its own, unshifted, and the program reads the key's first level), and its way for a letter the map lacks
# (a key remapped for the moment) raced the program's reading of the map on a busy machine. So Ä, Ö, Å and
# their small letters each get a spare key of the server's map, pressed with no Shift. Status 1 when the map
# has too few spare keys.
declare -gA letter_keys=([Ä]=Adiaeresis [Ö]=Odiaeresis [Å]=Aring [ä]=adiaeresis [ö]=odiaeresis [å]=aring)
spare_letter_keys() {
    local spare k=0 sym
    mapfile -t spare < <(xmodmap -pke | awk 'NF == 3 && $2 >= 100 { print $2 }' | head -n ${#letter_keys[@]})
    [ ${#spare[@]} -eq ${#letter_keys[@]} ] || return 1
    for sym in "${letter_keys[@]}"; do
        xmodmap -e "keycode ${spare[$k]} = $sym $sym"
        k=$((k + 1))
    done
}
# Types TEXT on the keyboard, DELAY ms between keys (20 if not given), the letters of spare_letter_keys on
# their own keys. No modifier is held while it types: none to clear, and none to press again after it.
type_text() {
    local LC_ALL=C.UTF-8
    local text=$1 delay=${2:-20} run='' c i
    for ((i = 0; i < ${#text}; i++)); do
        c=${text:i:1}
        if [ -n "${letter_keys[$c]:-}" ]; then
            [ -z "$run" ] || xdotool type --delay "$delay" "$run"
            run=''
            xdotool key "${letter_keys[$c]}"
        else
            run+=$c
        fi
    done
    [ -z "$run" ] || xdotool type --delay "$delay" "$run"
}
