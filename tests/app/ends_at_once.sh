# Sourced by the checks of the program's starts that must end at once: a private scratch folder (work), the
# report (fail, status), and the check of one such end.

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
chmod 700 "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

# Runs COMMAND, which must end with the exit status STATUS, one line on stderr that names WORDS and nothing
# on stdout; NAME names the case in the report.
# Usage: ends_with_one_line NAME STATUS WORDS COMMAND [ARGUMENTS...]
ends_with_one_line() {
    local name=$1 wanted=$2 words=$3 rc=0 lines
    shift 3
    "$@" >"$work/out" 2>"$work/err" </dev/null || rc=$?
    lines=$(wc -l <"$work/err")
    if [ $rc -ne "$wanted" ] || [ "$lines" -ne 1 ] || ! grep -qF -- "$words" "$work/err" || [ -s "$work/out" ]; then
        fail "$name: status $rc ($wanted wanted), $lines lines on stderr (1 naming '$words' wanted):"
        cat "$work/err" "$work/out"
    else
        echo "ok: $name: $(cat "$work/err")"
    fi
}
