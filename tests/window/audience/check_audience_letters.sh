#!/usr/bin/env bash
# Checks that the real program's audience window shows its letters on a real X server with a projector, as
# xorg_two_screens.sh sets it up (its geometry in TAPSOLA_PROJECTOR_GEOMETRY): for 2, 25 and 100 players,
# PROGRAM starts with --audience (full screen on the projector), the operator sets the count and opens the
# board with the keyboard and commits a few names by drawing them; then a picture of the audience window, read
# from the X server, must show every number in use in its cell and each committed name in a name cell, where
# their outlines put them, whole, smaller or shortened with "…", with the count of numbers taken and the
# last name marked; and a picture taken while the last number drawn awaits its name must show it framed
# (LETTERS, audience_letters, reads the pictures). The program must print nothing on
# stderr. One "ok: ..." or "FAIL: ..." line per check; exits 1 if any failed.
# Usage: xorg_two_screens.sh check_audience_letters.sh PROGRAM LETTERS
set -uo pipefail
program=${1:?usage: check_audience_letters.sh PROGRAM LETTERS} letters=${2:?usage: check_audience_letters.sh PROGRAM LETTERS}
# The shared functions: start_program, stop_program, keys, fail; now_ms, wait_for, window_of, geometry_of.
. "$(dirname "$0")/x_program.sh"
need_tools xdotool import xmodmap
[ -n "${DISPLAY:-}" ] && [ -n "${TAPSOLA_PROJECTOR_GEOMETRY:-}" ] || { echo "FAIL: run under xorg_two_screens.sh"; exit 1; }
projector=$TAPSOLA_PROJECTOR_GEOMETRY

program_work letters
audience_full() { local w; w=$(window_of "$audience_title"); [ -n "$w" ] && [ "$(geometry_of "$w")" = "$projector" ]; }
# The audience window's picture, as the X server has it, and whether it stays so for a moment.
picture() { import -silent -window "$(window_of "$audience_title")" "$1" 2>/dev/null; }
still() {
    picture "$work/a.png" && sleep 0.2 && picture "$work/b.png" &&
        [ "$(md5sum <"$work/a.png")" = "$(md5sum <"$work/b.png")" ]
}
# The same for the operator's window.
operator_still() {
    import -silent -window "$operator" "$work/o1.png" 2>/dev/null && sleep 0.2 &&
        import -silent -window "$operator" "$work/o2.png" 2>/dev/null &&
        [ "$(md5sum <"$work/o1.png")" = "$(md5sum <"$work/o2.png")" ]
}
# Whether the room's picture is no longer the one in FILE: a spin lights a number, even the last one free.
changed_from() { picture "$work/now.png" && [ "$(md5sum <"$work/now.png")" != "$(md5sum <"$1")" ]; }

spare_letter_keys || fail "no spare keys in the X server's keyboard map"

# Names as people have them: a first name, first names and surnames of 15 to 16 letters with the
# letters that make them wide (Ä, Ö, m), and double-barrelled ones of 26 and 29 that no cell holds whole at
# 100 players. The last committed of each count's names is the one marked.
names_for() {
    case $1 in
        2) printf '%s\n' "Toinen Törmänen" "Aino Äärimmäinen" ;;
        25) printf '%s\n' "Anna" "Matti Meikäläinen" "Seppo Hyvärinen-Kärkkäinen" ;;
        100) printf '%s\n' "Aino Äärimmäinen" "Liisa-Maria Korhonen-Kinnunen" "Matti Meikäläinen" ;;
    esac
}

for players in 2 25 100; do
    what="$players players on the projector ($projector)"
    start_program "$program" --audience
    [ -n "$operator" ] || { fail "$what: the operator's window did not open"; stop_program; continue; }
    wait_for 5000 audience_full || { fail "$what: the audience window is not full screen on the projector"; stop_program; continue; }
    timeout 5 xdotool windowfocus --sync "$operator" 2>/dev/null
    # The focus starts on "-1"; the tab order then goes "+1", "Jatka", "25", "50", "75", "100".
    case $players in
        2) for _ in $(seq 23); do keys space; done ;;
        100) keys Tab Tab Tab Tab Tab Tab space ;;
    esac
    keys alt+j
    mapfile -t names < <(names_for "$players")
    committed=()
    for name in "${names[@]}"; do
        # Each key waits for what the one before it did, however busy the machine (a 4K picture read back twice
        # takes seconds in the sanitized build under load: the limits are generous, the waits end at once).
        wait_for 20000 still && picture "$work/before.png" || fail "$what: the room's picture does not settle"
        keys alt+a
        wait_for 20000 changed_from "$work/before.png" || fail "$what: Alt+A started no spin that the room sees"
        keys alt+p
        # The name box opens 20 ms after the stop; Tab moves into it, its prompt selected.
        wait_for 20000 still && wait_for 20000 operator_still || fail "$what: Alt+P did not stop the spin"
        # The room sees the number drawn, framed, while its name is awaited.
        if [ ${#committed[@]} -eq $((${#names[@]} - 1)) ]; then
            picture "$work/drawn.png" || fail "$what: no picture of the drawn number"
            QT_QPA_PLATFORM=offscreen "$letters" --drawn "$work/drawn.png" "$players" "${committed[@]}" || status=1
        fi
        keys Tab
        type_text "$name"
        keys alt+o
        committed+=("$name")
        sleep 0.2
    done
    wait_for 5000 still || fail "$what: the audience window's picture does not settle"
    picture "$work/picture.png" || { fail "$what: no picture of the audience window"; stop_program; continue; }
    # With TAPSOLA_LETTERS_KEEP=DIR the pictures are kept there, to be looked at.
    if [ -n "${TAPSOLA_LETTERS_KEEP:-}" ]; then
        mkdir -p "$TAPSOLA_LETTERS_KEEP"
        cp "$work/picture.png" "$TAPSOLA_LETTERS_KEEP/${projector%%+*}-$players.png"
        cp "$work/drawn.png" "$TAPSOLA_LETTERS_KEEP/${projector%%+*}-$players-drawn.png" 2>/dev/null || true
    fi
    QT_QPA_PLATFORM=offscreen "$letters" "$work/picture.png" "$players" "${names[@]}" || status=1
    stop_program
    if [ -s "$work/stderr" ]; then
        fail "$what: the program printed on stderr: $(head -c 2000 "$work/stderr")"
    fi
done
exit $status
