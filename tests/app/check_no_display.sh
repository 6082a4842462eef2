#!/usr/bin/env bash
# Starts the program where it cannot open its window, as a table of environments. Each start must end at
# once with exit status 1 and one line on stderr that says what is missing; never an abort or a core dump.
# Usage: check_no_display.sh PROGRAM
set -euo pipefail
program=$1
. "$(dirname "$0")/ends_at_once.sh"
# An X display number with no server behind it: no socket file, no lock, and no abstract socket, which a
# server in another file system view (a container sharing this network) may hold.
for n in $(seq 90 199); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] || grep -q "@/tmp/.X11-unix/X$n\$" /proc/net/unix || break
done
gone=:$n

# name | environment beyond PATH and HOME | what the line must name
cases=(
    "no display at all||DISPLAY or WAYLAND_DISPLAY"
    "an unknown platform|QT_QPA_PLATFORM=nonesuch|(nonesuch)"
    "a list of unknown platforms|QT_QPA_PLATFORM=nonesuch;other:opt=1|(nonesuch, other)"
    "an X display that is gone|DISPLAY=$gone QT_QPA_PLATFORM=xcb|DISPLAY=$gone,"
    "a Wayland display that is gone|WAYLAND_DISPLAY=tapsola-gone XDG_RUNTIME_DIR=$work QT_QPA_PLATFORM=wayland|WAYLAND_DISPLAY=tapsola-gone)"
)
for case in "${cases[@]}"; do
    IFS='|' read -r name vars words <<<"$case"
    read -r -a environment <<<"$vars"
    ends_with_one_line "$name" 1 "$words" env -i PATH="$PATH" HOME="$work" "${environment[@]}" timeout 30 "$program"
done
[ $status -eq 0 ] && echo "every start without a usable display ends with one clear line and status 1"
exit $status
