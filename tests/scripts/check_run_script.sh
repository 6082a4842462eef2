#!/usr/bin/env bash
# Runs scripts/run.sh in a scratch copy of the scripts folder, with set-up and CMake stood in for by recorders,
# and checks that it installs the run list alone, builds the program without the tests and the benchmarks
# (whose libraries only the test list installs), and starts the program with exactly the arguments it was
# given. Then checks the two package lists: every package of the test list beside the run list, none twice.
# Usage: check_run_script.sh SCRIPTS_DIR
set -euo pipefail
scripts=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/tree/scripts" "$work/bin"
cp "$scripts/run.sh" "$work/tree/scripts/"
cat >"$work/tree/scripts/setup.sh" <<'SETUP'
#!/usr/bin/env bash
echo "setup:$#:$*" >>"$RECORD"
SETUP
# CMake: records each call; the build writes a program that prints its arguments, one a line.
cat >"$work/bin/cmake" <<'CMAKE'
#!/usr/bin/env bash
echo "cmake:$*" >>"$RECORD"
if [ "$1" = --build ]; then
    mkdir -p "$2/app"
    cat >"$2/app/tapsola" <<'PROGRAM'
#!/usr/bin/env bash
for a in "$@"; do printf '[%s]\n' "$a"; done
PROGRAM
    chmod +x "$2/app/tapsola"
fi
CMAKE
chmod +x "$work/tree/scripts/setup.sh" "$work/bin/cmake"

# name | arguments (one a line) for the program
while IFS='|' read -r name args; do
    mapfile -t given < <(printf '%b' "$args")
    rm -f "$work/record"
    out=$(RECORD="$work/record" PATH="$work/bin:$PATH" bash "$work/tree/scripts/run.sh" "${given[@]}" </dev/null)
    expected=$(for a in "${given[@]}"; do printf '[%s]\n' "$a"; done)
    [ "$out" = "$expected" ] || fail "$name: the program got (< expected, > got):
$(diff <(echo "$expected") <(echo "$out") || true)"
    mapfile -t record <"$work/record"
    [ "${record[0]:-}" = "setup:0:" ] || fail "$name: set-up was not first, with no list named: ${record[0]:-}"
    configure=$(grep -m1 '^cmake:-S ' "$work/record" || true)
    for flag in -DTAPSOLA_TESTS=OFF -DTAPSOLA_BENCHMARKS=OFF; do
        [[ " $configure " == *" $flag "* ]] || fail "$name: configured without $flag: $configure"
    done
done <<'CASES'
no arguments|
zoom|--zoom\n150
help|--help
several, one with a space|--full-screen\n--audience\n--zoom=200\ntwo words
an empty one|--zoom\n\n
CASES

# The lists: comments and blank lines aside, no package in both, none twice in one.
packages() { grep -v -E '^\s*(#|$)' "$1" | sed 's/[[:space:]]*$//'; }
run_list=$(packages "$scripts/debian-packages.txt")
test_list=$(packages "$scripts/test-packages.txt")
twice=$(printf '%s\n%s\n' "$run_list" "$test_list" | sort | uniq -d)
[ -z "$twice" ] || fail "listed twice (in one list or in both): $twice"
for p in build-essential cmake ninja-build qt6-base-dev qt6-base-private-dev; do
    grep -qFx "$p" <<<"$run_list" || fail "the run list lacks $p"
done
for p in libgtest-dev libbenchmark-dev lintian; do
    grep -qFx "$p" <<<"$test_list" || fail "the test list lacks $p"
done
# The test command installs both.
grep -q 'setup.sh"$' "$scripts/test.sh" || fail "test.sh does not install the run list"
grep -q 'setup.sh" "$root/scripts/test-packages.txt"' "$scripts/test.sh" || fail "test.sh does not install the test list"

[ $status -eq 0 ] && echo "run.sh installs the run list, builds the program alone and hands it its arguments"
exit $status
