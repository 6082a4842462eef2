#!/usr/bin/env bash
# Runs scripts/setup.sh as an ordinary user, as a newcomer would: with every package present it needs no root
# and prints nothing; with a package missing and no sudo it stops with one message naming the command to run
# as root; with sudo it runs only the apt steps through sudo, and a failing step shows the tail of its log.
# As root the checks run as the user nobody (setpriv); as any other user, as that user.
# Usage: check_setup_as_user.sh SETUP_SCRIPT
set -euo pipefail
setup=$1
status=0
fail() { echo "FAIL: $*"; status=1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Readable by the other user, wherever the source tree lies (a home folder may be closed to others).
chmod 755 "$work"
cp "$setup" "$work/setup.sh"
absent=tapsola-test-no-such-package
printf '%s\n' '# present on every Debian system' dpkg coreutils >"$work/present.txt"
printf '%s\n' dpkg "$absent" >"$work/absent.txt"

# A PATH with every program of the system except sudo; a second one that adds a sudo which fails as sudo
# does when it may not run the command, and records what it was asked to run.
mkdir -p "$work/bin" "$work/with-sudo"
for d in /usr/local/bin /usr/bin /usr/sbin /bin /sbin; do
    # A name already linked from an earlier folder stays; ln reports it and goes on with the others.
    ln -s "$d"/* "$work/bin/" 2>/dev/null || true
done
rm -f "$work/bin/sudo"
cat >"$work/with-sudo/sudo" <<'SUDO'
#!/bin/sh
echo "$*" >>"$SUDO_RECORD"
echo "sudo: a password is required" >&2
exit 1
SUDO
chmod 755 "$work/with-sudo" "$work/with-sudo/sudo" "$work/bin"

if [ "$(id -u)" -eq 0 ]; then
    as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --reset-env)
else
    as_user=()
fi
# Runs setup.sh with a package list and a PATH as the ordinary user; fills out, err and rc.
run_setup() {
    local list=$1 path=$2
    local tmp="$work/tmp-$RANDOM"
    mkdir -m 777 "$tmp"
    rc=0
    "${as_user[@]}" env -i PATH="$path" HOME=/nonexistent TMPDIR="$tmp" SUDO_RECORD="$work/sudo-record" \
        bash "$work/setup.sh" "$work/$list" >"$work/out" 2>"$work/err" </dev/null || rc=$?
    out=$(cat "$work/out")
    err=$(cat "$work/err")
    logs=$(find "$tmp" -name 'tapsola-setup.*.log' | wc -l)
}
touch "$work/sudo-record"
chmod 666 "$work/sudo-record"

echo "--- every package present, no sudo"
run_setup present.txt "$work/bin"
[ $rc -eq 0 ] || fail "exit status $rc; $err"
[ -z "$out$err" ] || fail "printed something: $out$err"
[ "$logs" -eq 0 ] || fail "wrote a log although nothing was installed"

echo "--- a package missing, no sudo"
run_setup absent.txt "$work/bin"
echo "$err"
[ $rc -ne 0 ] || fail "exit status 0 although nothing could be installed"
[[ "$err" == *"needs root"* ]] || fail "does not say that root is needed"
# Exactly the missing package, not the installed one.
grep -qFx "    apt-get update && apt-get install --no-install-recommends $absent" <<<"$err" ||
    fail "does not name the exact command to run as root"
[ -z "$out" ] || fail "printed on standard output: $out"
[ "$logs" -eq 0 ] || fail "wrote a log although it installed nothing"

echo "--- a package missing, sudo refuses"
run_setup absent.txt "$work/with-sudo:$work/bin"
echo "$out"
echo "$err"
[ $rc -ne 0 ] || fail "exit status 0 although sudo failed"
mapfile -t asked <"$work/sudo-record"
[ ${#asked[@]} -eq 1 ] || fail "sudo ran ${#asked[@]} commands, expected 1: ${asked[*]}"
[[ "${asked[0]:-}" == *"apt-get update" ]] || fail "sudo was asked to run '${asked[0]:-}', not apt-get update"
[[ "$out" == *"Updating the package lists"* ]] || fail "the step was not announced"
[[ "$err" == *"failed:"*"apt-get update"* ]] || fail "the failing step is not named"
[[ "$err" == *"sudo: a password is required"* ]] || fail "the log's tail with the cause is not shown"
[ "$logs" -eq 1 ] || fail "expected one log file, found $logs"

[ $status -eq 0 ] && echo "the set-up needs root only to install, and says so"
exit $status
