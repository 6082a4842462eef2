#!/usr/bin/env bash
# In a throwaway Debian 12 or 13 system (a fresh minimal one, as root), checks the Debian package as a user
# meets it: builds it with what scripts/setup.sh installs, takes every package the build brought away again,
# installs the .deb with apt as a user would (with what it depends on and recommends), and checks from the
# window's pixels that its captions fit (check_captions.sh). Then takes the fonts away that the package
# depends on and checks that a caption is clipped without them, so that the first check had something to see.
# It changes the system's packages: it refuses to run without --throwaway.
# Usage (from the source tree's top): bash tests/packaging/fresh_install.sh --throwaway
set -euo pipefail
[ "${1:-}" = --throwaway ] || { echo "usage: $0 --throwaway (in a system to be thrown away; needs root)" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "fresh_install: needs root" >&2; exit 2; }
root=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d /var/tmp/tapsola-fresh.XXXXXX)
export DEBIAN_FRONTEND=noninteractive
say() { echo "fresh_install: $*"; }
installed() { dpkg-query -W -f='${db:Status-Status} ${Package}\n' 2>/dev/null | awk '$1 == "installed" { print $2 }' | sort; }
fonts=(fonts-liberation fonts-liberation2)
no_liberation() {
    local f
    for f in "${fonts[@]}"; do
        ! installed | grep -qx "$f" || { say "FAILED: $f is installed $1"; exit 1; }
    done
}

installed >"$work/before"
say "building the package with the run list of scripts/setup.sh..."
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$work/build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAPSOLA_TESTS=OFF -DTAPSOLA_BENCHMARKS=OFF \
    >"$work/build.log"
cmake --build "$work/build" -j "$(nproc)" >>"$work/build.log" || { tail -n 30 "$work/build.log"; exit 1; }
(cd "$work/build" && cpack -G DEB) >>"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; exit 1; }
deb=$(find "$work/build" -maxdepth 1 -name 'tapsola_*.deb' | head -n 1)
[ -n "$deb" ] || { say "FAILED: no package built"; exit 1; }
say "built $(basename "$deb")"

say "taking away the $(installed | comm -13 "$work/before" - | wc -l) packages the build brought..."
mapfile -t brought < <(installed | comm -13 "$work/before" -)
apt-get purge -y -qq "${brought[@]}" >"$work/purge.log" 2>&1 || { tail -n 20 "$work/purge.log"; exit 1; }
no_liberation "after the build's packages were taken away"

# The tools of the look at the window; none of them may bring the fonts, or the look would prove nothing.
say "installing the tools of the check (Xvfb, xdotool, ImageMagick)..."
apt-get install -y -qq --no-install-recommends xvfb xauth xdotool imagemagick >"$work/tools.log" 2>&1 ||
    { tail -n 20 "$work/tools.log"; exit 1; }
no_liberation "with the check's tools alone"

say "apt-get install ./$(basename "$deb")..."
cp "$deb" "$work/"
apt-get install -y -qq "$work/$(basename "$deb")" >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log"; exit 1; }
grep -E '^Depends|^Recommends' < <(dpkg-query -s tapsola)
installed | grep -E '^fonts-' | sed 's/^/fresh_install: font package: /'

status=0
say "the installed program's captions:"
bash "$root/tests/packaging/check_captions.sh" /usr/bin/tapsola "$root/logic/layout.cpp" "$work/with-fonts" || status=1

say "without Liberation, a caption must be clipped:"
for f in "${fonts[@]}"; do
    installed | grep -qx "$f" && dpkg --remove --force-depends "$f" >/dev/null 2>&1
done
if bash "$root/tests/packaging/check_captions.sh" /usr/bin/tapsola "$root/logic/layout.cpp" "$work/without-fonts"; then
    say "FAILED: the captions fit without Liberation too, so the check does not tell whether the fonts serve"
    status=1
fi
[ $status -eq 0 ] && say "the installed package's captions fit, thanks to the fonts it depends on"
exit $status
