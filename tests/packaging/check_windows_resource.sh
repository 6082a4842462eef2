#!/usr/bin/env bash
# Compiles the resource script that Windows builds add to the program, with the MinGW resource compiler, and
# reads the result back: it must hold the icon, in every size of the .ico, and the version.
# Usage: check_windows_resource.sh RC_FILE ICO_FILE WORK_DIR VERSION
set -euo pipefail
rc=$1 ico=$2 work=$3 version=$4
windres=x86_64-w64-mingw32-windres
command -v $windres >/dev/null || { echo "FAIL: $windres is missing; run scripts/setup.sh"; exit 1; }
rm -rf "$work"
mkdir -p "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

# The .ico header: reserved 0, type 1 (icon), image count; then one 16-byte entry per image whose first two
# bytes are width and height, 0 standing for 256.
read -r reserved type count < <(od -An -tu2 --endian=little -N6 "$ico")
[ "$reserved" = 0 ] && [ "$type" = 1 ] || { echo "FAIL: $ico is not an icon file"; exit 1; }
sizes=()
for ((i = 0; i < count; i++)); do
    read -r width height < <(od -An -tu1 -j$((6 + 16 * i)) -N2 "$ico")
    [ "$width" = "$height" ] || fail "image $i of $ico is not square"
    sizes+=($((width == 0 ? 256 : width)))
done
[ "${sizes[*]}" = "16 32 48 64 128 256" ] || fail "$ico holds sizes '${sizes[*]}', expected 16 32 48 64 128 256"

# No MinGW compiler here: the host's C preprocessor serves, with the define that Windows' rc sets.
$windres --preprocessor=cpp --preprocessor-arg=-DRC_INVOKED -i "$rc" -O res -o "$work/tapsola.res"
$windres -i "$work/tapsola.res" -O rc -o "$work/decompiled.rc"
icons=$(grep -c 'RT_ICON \*/' "$work/decompiled.rc" || true)
[ "$icons" = "$count" ] || fail "the compiled resources hold $icons icon images, the .ico $count"
grep -q 'RT_GROUP_ICON \*/' "$work/decompiled.rc" || fail "the compiled resources hold no icon group"
grep -q "VALUE \"ProductVersion\", \"$version\"" "$work/decompiled.rc" || fail "the version is not $version"
[ $status -eq 0 ] && echo "Windows resources compile and hold the icon and the version"
exit $status
