#!/usr/bin/env bash
# Builds the Windows downloads on Debian: a portable folder with the program and exactly the DLLs it needs,
# stripped; a .zip of that folder; and a per-user installer made with NSIS. Everything lands in
# build-windows/ of the source tree; the cross Qt is made once and cached (see cross-qt.sh).
# Usage: packaging/windows/build.sh
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
out="$root/build-windows"
triple=x86_64-w64-mingw32
mkdir -p "$out"

# Runs a step quietly; on failure shows the end of its log.
step() {
    local name=$1 log="$out/$1.log"
    shift
    if ! "$@" >"$log" 2>&1; then
        tail -n 40 "$log" >&2
        echo "build: step '$name' failed; full log in $log" >&2
        exit 1
    fi
}

"$here/setup.sh"
qt=$("$here/cross-qt.sh" | tail -n 1)

step configure cmake -S "$root" -B "$out/app" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_CHAINLOAD_TOOLCHAIN_FILE="$here/toolchain-mingw64.cmake" \
    -DCMAKE_BUILD_TYPE=Release -DTAPSOLA_TESTS=OFF -DTAPSOLA_BENCHMARKS=OFF
step build nice -n 10 cmake --build "$out/app"

version=$(sed -nE 's/^CMAKE_PROJECT_VERSION:STATIC=(.*)$/\1/p' "$out/app/CMakeCache.txt")
name="Tapsola-$version-windows-x64"
portable="$out/$name"
rm -rf "$portable"
mkdir -p "$portable"
step layout "$here/layout.sh" "$out/app/app/tapsola.exe" "$qt" "$portable"

rm -f "$out/$name.zip"
(cd "$out" && step zip zip -q -r -X "$out/$name.zip" "$name")

# The installer's file list, from the portable folder: what to write on install, what to delete on uninstall.
fileList="$out/installer-files.nsh"
{
    echo "!ifdef INSTALL_FILES"
    (cd "$portable" && find . -type d | sort) | while read -r dir; do
        winDir=${dir#.}
        echo "SetOutPath \"\$INSTDIR${winDir//\//\\}\""
        find "$portable/$dir" -maxdepth 1 -type f | sort | while read -r f; do echo "File \"$f\""; done
    done
    # The Start menu entry starts the program in its own folder.
    echo "SetOutPath \"\$INSTDIR\""
    echo "!endif"
    echo "!ifdef UNINSTALL_FILES"
    (cd "$portable" && find . -type f | sort) | while read -r f; do
        f=${f#./}
        echo "Delete \"\$INSTDIR\\${f//\//\\}\""
    done
    (cd "$portable" && find . -mindepth 1 -type d | sort -r) | while read -r dir; do
        dir=${dir#./}
        echo "RMDir \"\$INSTDIR\\${dir//\//\\}\""
    done
    echo "!endif"
} > "$fileList"

step installer makensis -V2 -NOCD -WX \
    "-DVERSION=$version" "-DFILES=$fileList" "-DICON=$root/data/icons/tapsola.ico" \
    "-DLICENSE=$portable/licenses/tapsola-copyright.txt" \
    "-DOUTFILE=$out/$name-installer.exe" "$here/installer.nsi"

echo "$portable"
echo "$out/$name.zip"
echo "$out/$name-installer.exe"
