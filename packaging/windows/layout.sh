#!/usr/bin/env bash
# Lays out the portable folder: the program, the Qt platform plugin, and every DLL they import that is not
# part of Windows, found by reading the import tables (Debian has no windeployqt); all stripped. Then the
# licence texts of what is shipped, with the Debian source package each part came from.
# Usage: layout.sh TAPSOLA_EXE CROSS_QT_PREFIX DEST_DIR
set -euo pipefail
exe=$1 qt=$2 dest=$3
here=$(cd "$(dirname "$0")" && pwd)
triple=x86_64-w64-mingw32

# Where non-system DLLs can come from: the cross Qt, then the compiler's and mingw-w64's runtimes.
gccRuntimeDir=$(dirname "$("$triple-g++-posix" -print-file-name=libstdc++-6.dll)")
searchDirs=("$qt/bin" "$gccRuntimeDir" "/usr/$triple/lib")

findDll() {
    local dir hit
    for dir in "${searchDirs[@]}"; do
        hit=$(find "$dir" -maxdepth 1 -iname "$1" -print -quit)
        [ -n "$hit" ] && { echo "$hit"; return 0; }
    done
    return 1
}

imports() { "$triple-objdump" -p "$1" | sed -nE 's/^\s*DLL Name: (.*)$/\1/p'; }

mkdir -p "$dest/platforms" "$dest/licenses"
cp "$exe" "$dest/"
# The one plugin Qt loads from the program's folder: the Windows platform. The style (Fusion) and the PNG
# icons are built into Qt's DLLs.
cp "$qt/plugins/platforms/qwindows.dll" "$dest/platforms/"

declare -A seen=()
queue=("$dest/$(basename "$exe")" "$dest/platforms/qwindows.dll")
shipped=()
while [ ${#queue[@]} -gt 0 ]; do
    file=${queue[0]}
    queue=("${queue[@]:1}")
    while read -r dll; do
        key=${dll,,}
        [ -n "${seen[$key]:-}" ] && continue
        seen[$key]=1
        if src=$(findDll "$dll"); then
            cp "$src" "$dest/"
            shipped+=("$src")
            queue+=("$dest/$(basename "$src")")
        else
            echo "system DLL: $dll"
        fi
    done < <(imports "$file")
done

find "$dest" -iname '*.exe' -o -iname '*.dll' | while read -r f; do "$triple-strip" --strip-unneeded "$f"; done

# --- licences ---
lic="$dest/licenses"
# Tapsola's own copyright and licence, the same file as the Debian package's.
cp "$here/../copyright" "$lic/tapsola-copyright.txt"
qtSource=$(find "$qt/source" -mindepth 1 -maxdepth 1 -type d | head -n 1)
qtPackage=$(dpkg-parsechangelog -l "$qtSource/debian/changelog" -S Source)
qtVersion=$(dpkg-parsechangelog -l "$qtSource/debian/changelog" -S Version)
cp "$qtSource/debian/copyright" "$lic/$qtPackage-copyright.txt"
cp /usr/share/common-licenses/LGPL-3 "$lic/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$lic/GPL-3.txt"
mkdir -p "$lic/qt-build/qt-patches"
cp "$here/cross-qt.sh" "$here/toolchain-mingw64.cmake" "$lic/qt-build/"
# The shipped Qt is changed by these patches; LGPL asks that the changes travel with it.
cp "$here"/qt-patches/*.patch "$lic/qt-build/qt-patches/"

qtFiles=()
for src in "${shipped[@]}"; do
    case "$src" in "$qt"/*) qtFiles+=("$(basename "$src")") ;; esac
done
qtFiles+=('platforms\qwindows.dll')
{
    echo "Tapsola for Windows: third-party parts"
    echo "======================================"
    echo
    echo "Tapsola itself: its copyright and licence are in tapsola-copyright.txt."
    echo
    echo "${qtFiles[*]}"
    echo "  Qt $qtVersion, built from the Debian source package $qtPackage $qtVersion with Debian's"
    echo "  mingw-w64 compilers by qt-build/cross-qt.sh, with the changes in qt-build/qt-patches/."
    echo "  Licence: GNU Lesser General Public License version 3 (LGPL-3.txt, which builds on GPL-3.txt)."
    echo "  Copyright holders and the licences of the code Qt includes: $qtPackage-copyright.txt."
    echo "  Qt is shipped as separate DLLs: you may replace them with your own build of the same Qt"
    echo "  version. The source is Debian's package $qtPackage $qtVersion:"
    echo "  https://snapshot.debian.org/package/$qtPackage/$qtVersion/"
    echo
    declare -A described=()
    for src in "${shipped[@]}"; do
        owner=$(dpkg -S "$src" 2>/dev/null | cut -d: -f1 | head -n 1) || true
        [ -n "$owner" ] || continue
        sourcePackage=$(dpkg-query -W -f='${source:Package} ${source:Version}' "$owner")
        files=()
        for other in "${shipped[@]}"; do
            [ "$(dpkg -S "$other" 2>/dev/null | cut -d: -f1 | head -n 1)" = "$owner" ] && files+=("$(basename "$other")")
        done
        [ -n "${described[$owner]:-}" ] && continue
        described[$owner]=1
        copyright="${sourcePackage%% *}-copyright.txt"
        cp "/usr/share/doc/$owner/copyright" "$lic/$copyright"
        echo "${files[*]}"
        echo "  From the Debian binary package $owner, source package $sourcePackage."
        echo "  Copyright holders and licences: $copyright."
        case "${sourcePackage%% *}" in
            gcc-*) echo "  Licence: GNU General Public License version 3 (GPL-3.txt) with the GCC Runtime"
                   echo "  Library Exception, whose text is in $copyright." ;;
            mingw-w64) echo "  Licence: winpthreads is under the MIT (expat) licence and BSD-3-clause; the texts are"
                       echo "  in $copyright." ;;
        esac
        echo
    done
} > "$lic/README.txt"

# Every DLL found in the search folders must have been described, or it would ship without its licence.
for src in "${shipped[@]}"; do
    case "$src" in
        "$qt"/*) ;;
        *) grep -qF "$(basename "$src")" "$lic/README.txt" || { echo "no licence found for $src" >&2; exit 1; } ;;
    esac
done
