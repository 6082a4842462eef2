#!/usr/bin/env bash
# Builds the Debian package with CPack, unpacks it into a scratch root with dpkg -x and checks its fields, its
# files, that its dependencies are met on this system, and that the packaged program starts.
# Usage: check_deb_package.sh BUILD_DIR WORK_DIR APP_ID
set -euo pipefail
build=$1 work=$2 APP_ID=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/expected-files.sh"
source "$here/deb-build.sh"
require_deb_tools scripts/setup.sh dpkg-shlibdeps timeout
build_deb "$build" "$work"
echo "package: $deb"
dpkg-deb --info "$deb"

field() { dpkg-deb --field "$deb" "$1"; }
status=0
fail() { echo "FAIL: $*"; status=1; }

[ "$(field Package)" = tapsola ] || fail "Package is '$(field Package)'"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "Architecture is '$(field Architecture)'"
[ "$(field Section)" = utils ] || fail "Section is '$(field Section)'"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer '$(field Maintainer)' is not 'Name <address>'"
[[ "$(field Description)" == *"order of play"* ]] || fail "Description does not say what the program does"

# The dependencies come from dpkg-shlibdeps: the Qt libraries the program links, with versions. Debian 13
# renamed the Qt 6 library packages for the 64-bit time_t transition (libqt6core6t64); either name is the
# same runtime library.
depends=$(field Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libc6 libstdc++6; do
    names=("$lib")
    [[ $lib == libqt6* ]] && names+=("${lib}t64")
    found=0
    for name in "${names[@]}"; do
        [[ ", $depends" == *", $name (>= "[0-9]* ]] && found=1
    done
    [ $found = 1 ] || fail "Depends lacks a versioned $lib: $depends"
done

# The Wayland plugin is recommended, not required: X11 desktops run without it.
[[ ", $(field Recommends)," == *", qt6-wayland,"* ]] || fail "Recommends lacks qt6-wayland: '$(field Recommends)'"
[[ ", $depends" != *", qt6-wayland"* ]] || fail "Depends requires qt6-wayland: $depends"

# Every dependency must be met by what is installed on this system: each clause by one of its choices.
IFS=',' read -r -a clauses <<<"$depends"
for clause in "${clauses[@]}"; do
    met=0
    IFS='|' read -r -a choices <<<"$clause"
    for choice in "${choices[@]}"; do
        read -r name op version <<<"$(sed -E 's/^ *([^ (]+) *(\(([<>=]+) *([^)]+)\))? *$/\1 \3 \4/' <<<"$choice")"
        installed=$(dpkg-query -W -f='${db:Status-Status} ${Version}' "$name" 2>/dev/null || true)
        if [[ "$installed" != installed\ * ]]; then
            # A virtual package, such as the private ABI of Qt that dpkg-shlibdeps adds where the program uses
            # a private interface of Qt 6.8's: met when an installed package provides it at that version.
            provided=$(dpkg-query -W -f='${db:Status-Status} ${Provides}\n' 2>/dev/null | grep '^installed ' |
                grep -oE "(^installed |, )$name( \(= [^)]+\))?" | head -n 1 | sed -nE 's/.*\(= ([^)]+)\)/\1/p' || true)
            [ -n "$provided" ] || continue
            installed="installed $provided"
        fi
        if [ -z "$op" ] || dpkg --compare-versions "${installed#installed }" "$op" "$version"; then met=1; fi
    done
    [ $met = 1 ] || fail "dependency not met on this system: $clause"
done

prefix="$work/root/usr"
check_file_list "$prefix" || status=1
check_icon_sizes "$prefix" || status=1
check_desktop_entry "$prefix/share/applications/$APP_ID.desktop" || status=1

# The program runs until its window is closed, so one still running after a few seconds has started; a crash or
# a missing library ends it sooner with another status. Offscreen, so no display is needed.
started=0
env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen timeout 4 "$prefix/bin/tapsola" \
    >"$work/run.log" 2>&1 || started=$?
if [ $started -ne 124 ]; then
    cat "$work/run.log"
    fail "the packaged program ended with status $started instead of running until stopped"
fi

[ $status -eq 0 ] && echo "package is complete and its program starts"
exit $status
