#!/usr/bin/env bash
# The program's own command-line options, as tables: --help lists them and --version names the build's
# version, with status 0; a bad --zoom, an option that neither the program nor Qt takes, or a stray word ends
# at once with one line on stderr and status 2, before any window could open, and with no display at all; a
# good one starts the program (which is then closed). Qt's own options pass through to Qt.
# --help's keys are the keys that the README's keyboard section names.
# Usage: check_options.sh PROGRAM README VERSION
set -euo pipefail
program=$1
readme=$2
version=$3
. "$(dirname "$0")/ends_at_once.sh"

# --help: status 0, our options and their keys named, nothing on stderr. No display needed.
rc=0
env -i PATH="$PATH" HOME="$work" timeout 30 "$program" --help >"$work/out" 2>"$work/err" </dev/null || rc=$?
if [ $rc -ne 0 ] || [ -s "$work/err" ] || ! grep -q -- '--zoom <PERCENT>' "$work/out" ||
    ! grep -q -- '--full-screen' "$work/out" || ! grep -q 'Ctrl+Plus' "$work/out" || ! grep -q 'F11' "$work/out" ||
    ! grep -q -- '--audience' "$work/out" || ! grep -q 'Shift+F5' "$work/out"; then
    fail "--help: status $rc"
    cat "$work/out" "$work/err"
else
    echo "ok: --help"
fi

# --help lists the window's keys, F1's among them: exactly those that the README's keyboard section names in
# bold ("Alt" alone stands before the access keys there).
helpKeys=$(sed -n '/^Keys in the window/,/^$/p' "$work/out" | grep '^    ' | sed -E 's/^    (.*[^ ])  +.*$/\1/' |
    tr ',' '\n' | sed 's/^ *//' | sort)
readmeKeys=$(sed -n '/^## Using it from the keyboard$/,/^## /p' "$readme" | grep -o '\*\*[^*]*\*\*' | tr -d '*' |
    grep -vx 'Alt' | sort -u)
if [ -z "$helpKeys" ] || [ "$helpKeys" != "$readmeKeys" ] || ! grep -qx 'F1' <<<"$helpKeys"; then
    fail "--help's keys differ from the README's:"
    diff <(echo "$helpKeys") <(echo "$readmeKeys") || true
else
    echo "ok: --help lists the README's $(wc -l <<<"$helpKeys") keys"
fi

# arguments | what the one line on stderr must name. No display either: the options are read first.
bad=(
    "--zoom abc|not \"abc\""
    "--zoom 5|not \"5\""
    "--zoom=301|not \"301\""
    "--zoom 1.5|not \"1.5\""
    "--zoom|Missing value"
    "--zoom -platform offscreen|not \"-platform\""
)
for case in "${bad[@]}"; do
    IFS='|' read -r args words <<<"$case"
    read -r -a argv <<<"$args"
    ends_with_one_line "$args" 2 "$words" env -i PATH="$PATH" HOME="$work" timeout 30 "$program" "${argv[@]}"
done

# arguments | exit status | stdout or stderr | its exact first line, the other stream empty. All without a
# display (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM): a wrong option is named, not the display.
see='(see tapsola --help)'
exact=(
    "--fullscreen|2|stderr|tapsola: unknown option --fullscreen; did you mean --full-screen? $see"
    "--audiance|2|stderr|tapsola: unknown option --audiance; did you mean --audience? $see"
    "--zom 150|2|stderr|tapsola: unknown option --zom; did you mean --zoom? $see"
    "-fullscreen|2|stderr|tapsola: unknown option -fullscreen; did you mean --full-screen? $see"
    "--bogus|2|stderr|tapsola: unknown option --bogus $see"
    "--full-screen --bogus --zoom abc|2|stderr|tapsola: unknown option --bogus $see"
    "foo|2|stderr|tapsola: unexpected argument 'foo' $see"
    "--zoom 150 foo|2|stderr|tapsola: unexpected argument 'foo' $see"
    "--platform=offscreen|2|stderr|tapsola: unknown option --platform=offscreen; did you mean --platform offscreen? $see"
    "-platfrom offscreen|2|stderr|tapsola: unknown option -platfrom; did you mean -platform? $see"
    "-style|2|stderr|tapsola: missing value after -style $see"
    "--zoom|2|stderr|tapsola: Missing value after '--zoom'. $see"
    "--zoom abc|2|stderr|tapsola: --zoom takes a whole percentage from 100 to 300, not \"abc\" $see"
    "--version|0|stdout|tapsola $version"
    "-v|0|stdout|tapsola $version"
    "--help|0|stdout|Usage: tapsola [options]"
)
for case in "${exact[@]}"; do
    IFS='|' read -r args wanted stream line <<<"$case"
    read -r -a argv <<<"$args"
    rc=0
    env -i PATH="$PATH" HOME="$work" timeout 30 "$program" "${argv[@]}" >"$work/stdout" 2>"$work/stderr" </dev/null ||
        rc=$?
    other=stdout
    [ "$stream" = stdout ] && other=stderr
    first=$(head -n 1 "$work/$stream")
    if [ $rc -ne "$wanted" ] || [ "$first" != "$line" ] || [ -s "$work/$other" ] ||
        { [ "$stream" = stderr ] && [ "$(wc -l <"$work/stderr")" -ne 1 ]; }; then
        fail "$args: status $rc ($wanted wanted), $stream begins '$first' ('$line' wanted):"
        cat "$work/stdout" "$work/stderr"
    else
        echo "ok: $args: $rc, $first"
    fi
done

# Starts the program with the arguments ARGS (one string) and, beyond PATH, HOME and XDG_RUNTIME_DIR, only the
# environment given after them: it must still run 2 s later, and is then stopped.
# Usage: keeps_running ARGS [VARIABLE=VALUE...]
keeps_running() {
    local args=$1 argv pid rc
    shift
    read -r -a argv <<<"$args"
    env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work" "$@" "$program" "${argv[@]}" >"$work/out" 2>"$work/err" \
        </dev/null &
    pid=$!
    sleep 2
    if kill -0 "$pid" 2>/dev/null; then
        kill "$pid"
        wait "$pid" || true
        echo "ok: $args: running"
    else
        rc=0
        wait "$pid" || rc=$?
        fail "$args: ended with status $rc"
        cat "$work/err"
    fi
}
# Good values start the program on Qt's offscreen platform, given by Qt's own option; it keeps running
# until it is stopped.
for args in "--zoom 150" "--zoom=300 --full-screen" "--full-screen -platform offscreen" "-style fusion --zoom 125" "--audience"; do
    keeps_running "$args" QT_QPA_PLATFORM=offscreen
done
# Qt's own options, each way Qt takes them, with no display and no QT_QPA_PLATFORM either: the program keeps
# running only if -platform reached Qt.
for args in "-platform offscreen" "--platform offscreen --zoom 150" "-platform offscreen -style Fusion" \
    "-platform offscreen -style=Fusion --full-screen" "--platform offscreen --style fusion -reverse" \
    "-platform offscreen -stylesheet /dev/null --widgetcount" "-platform offscreen -qwindowtitle Tapsola --audience"; do
    keeps_running "$args"
done
[ $status -eq 0 ] && echo "every option behaves as --help says"
exit $status
