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
