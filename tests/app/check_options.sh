#!/usr/bin/env bash
# The program's own command-line options, as a table: --help lists them and ends with status 0; a bad
# --zoom ends at once with one line on stderr and status 2, before any window could open; a good one
# starts the program (which is then closed). Qt's own options pass through untouched.
# --help's keys are the keys that the README's keyboard section names.
# Usage: check_options.sh PROGRAM README
set -euo pipefail
program=$1
readme=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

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
    rc=0
    env -i PATH="$PATH" HOME="$work" timeout 30 "$program" "${argv[@]}" >"$work/out" 2>"$work/err" </dev/null || rc=$?
    lines=$(wc -l <"$work/err")
    if [ $rc -ne 2 ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$words" "$work/err" || [ -s "$work/out" ]; then
        fail "$args: status $rc (2 wanted), $lines lines on stderr (1 naming '$words' wanted):"
        cat "$work/err" "$work/out"
    else
        echo "ok: $args: $(cat "$work/err")"
    fi
done

# Good values start the program on Qt's offscreen platform, given by Qt's own option; it keeps running
# until it is stopped.
for args in "--zoom 150" "--zoom=300 --full-screen" "--full-screen -platform offscreen" "-style fusion --zoom 125" "--audience"; do
    read -r -a argv <<<"$args"
    env -i PATH="$PATH" HOME="$work" XDG_RUNTIME_DIR="$work" QT_QPA_PLATFORM=offscreen \
        "$program" "${argv[@]}" >"$work/out" 2>"$work/err" </dev/null &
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
done
[ $status -eq 0 ] && echo "every option behaves as --help says"
exit $status
