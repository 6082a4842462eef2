#!/usr/bin/env bash
# Builds the Debian package with CPack and holds it to Debian's own checks: lintian with no error and no
# warning, a machine-readable copyright file (the project's, as shipped on Windows too), a changelog and a
# manual page compressed as Debian compresses them, the changelog's newest entry of the package's version,
# and the AppStream file's newest release of the same version and date.
# Usage: check_deb_lint.sh BUILD_DIR WORK_DIR SOURCE_DIR APP_ID
set -euo pipefail
build=$1 work=$2 source=$3 APP_ID=$4
here=$(cd "$(dirname "$0")" && pwd)
source "$here/deb-build.sh"
require_deb_tools "scripts/setup.sh scripts/test-packages.txt" dpkg-parsechangelog lintian gzip
build_deb "$build" "$work"
status=0
fail() { echo "FAIL: $*"; status=1; }

echo "--- lintian $(lintian --version | awk '{print $NF}') on $(basename "$deb")"
# Infos and pedantic notes are shown but pass; lintian refuses no package as root, it only says so.
lint=0
lintian --display-info --pedantic --fail-on error,warning "$deb" >"$work/lintian.log" 2>&1 || lint=$?
grep -v 'running with root privileges' "$work/lintian.log" || true
[ $lint -eq 0 ] || fail "lintian reports errors or warnings (status $lint)"

doc="$work/root/usr/share/doc/tapsola"
head -n 1 "$doc/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "the copyright file is not in the machine-readable format"
cmp -s "$doc/copyright" "$source/packaging/copyright" || fail "the copyright file is not packaging/copyright"

# gzip -9n: no file name (flag 0x08) and no time in the header, the most compression (extra flags 2).
for file in "$doc/changelog.Debian.gz" "$work/root/usr/share/man/man1/tapsola.1.gz"; do
    gzip -t "$file" || { fail "$file is not gzip"; continue; }
    read -r flags t1 t2 t3 t4 extra < <(od -An -tu1 -j3 -N6 "$file")
    [ $((flags & 8)) -eq 0 ] || fail "$(basename "$file") keeps a file name"
    [ "$t1$t2$t3$t4" = 0000 ] || fail "$(basename "$file") keeps a time"
    [ "$extra" = 2 ] || fail "$(basename "$file") was not compressed at level 9"
done

version=$(dpkg-deb --field "$deb" Version)
zcat "$doc/changelog.Debian.gz" >"$work/changelog"
[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ] ||
    fail "the changelog's newest entry is $(dpkg-parsechangelog -l "$work/changelog" -S Version), the package $version"
entryDate=$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)
upstream=${version%-*}
metainfo="$work/root/usr/share/metainfo/$APP_ID.metainfo.xml"
newest=$(grep -m1 -oE '<release version="[^"]*" date="[^"]*"' "$metainfo" || true)
[ "$newest" = "<release version=\"$upstream\" date=\"$entryDate\"" ] ||
    fail "the AppStream file's newest release is '$newest', not $upstream of $entryDate"
grep -qE '<url type="homepage">https://[^<]+</url>' "$metainfo" || fail "the AppStream file names no homepage"
grep -qE '<image>https://[^<]+</image>' "$metainfo" || fail "the AppStream file has no screenshot"
[[ "$(dpkg-deb --field "$deb" Description)" == *"audience view"* ]] ||
    fail "the package's description does not name the audience view"

[ $status -eq 0 ] && echo "the package passes lintian and carries its copyright, changelog and manual page"
exit $status
