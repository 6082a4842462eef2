#!/usr/bin/env bash
# Makes Qt for 64-bit Windows from Debian's qt6-base source with Debian's mingw-w64 compilers, or reuses
# the one made before. Prints the install prefix of the cross Qt on its last line.
#
# The cache lives outside the source tree, because the build takes over half an hour on two cores and a
# fresh clone should not repeat it. Its folder name holds the Qt source version and a hash of the compiler
# version, the configure flags and the toolchain file, so a change to any of them makes a new build.
# TAPSOLA_WINDOWS_CACHE chooses another cache folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

if [ "$(id -u)" -eq 0 ]; then
    cache=${TAPSOLA_WINDOWS_CACHE:-/var/cache/tapsola-windows}
else
    cache=${TAPSOLA_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/tapsola-windows}
fi
mkdir -p "$cache"
# One build at a time: a second run waits for the first and then reuses its result.
exec 9>"$cache/.lock"
flock 9

triple=x86_64-w64-mingw32
# Debian's host Qt of the same version supplies moc, rcc, uic and the other build tools.
hostCmakeDir=/usr/lib/x86_64-linux-gnu/cmake

# Only what the program and its Qt Test window suite use: Core, Gui, Widgets and Test, with the Windows
# and offscreen platform plugins. Bundled copies of zlib, PCRE2, libpng, HarfBuzz and FreeType, because
# Debian has no Windows builds of them. Tablet input is off because Debian's source lacks the wintab
# headers; Direct2D is off to keep the build short, and DirectWrite 3 with it, because the platform
# plugin's DirectWrite font database does not link without Direct2D. OpenGL is off, which the Windows
# platform plugin of Qt 6.4 needs a patch for (qt-patches/).
qtFlags=(
    -DCMAKE_BUILD_TYPE=Release
    -DBUILD_SHARED_LIBS=ON
    -DQT_BUILD_EXAMPLES=OFF
    -DQT_BUILD_TESTS=OFF
    -DFEATURE_sql=OFF
    -DFEATURE_network=OFF
    -DFEATURE_dbus=OFF
    -DFEATURE_xml=OFF
    -DFEATURE_concurrent=OFF
    -DFEATURE_printsupport=OFF
    -DFEATURE_opengl=OFF
    -DFEATURE_vulkan=OFF
    -DFEATURE_tabletevent=OFF
    -DFEATURE_direct2d=OFF
    -DFEATURE_directwrite3=OFF
    -DFEATURE_zstd=OFF
    -DFEATURE_jpeg=OFF
    -DFEATURE_gif=OFF
    -DFEATURE_system_zlib=OFF
    -DFEATURE_system_pcre2=OFF
    -DFEATURE_system_png=OFF
    -DFEATURE_system_harfbuzz=OFF
    -DFEATURE_system_freetype=OFF
    -DFEATURE_system_doubleconversion=OFF
    -DFEATURE_testlib=ON
)

# Finds the source version in Debian's archive: a private apt configuration with deb-src lines made from
# the machine's own apt sources, so the machine's apt setup is left as it is.
aptDir=$(mktemp -d)
trap 'rm -rf "$aptDir"' EXIT
mkdir -p "$aptDir/sources.list.d" "$aptDir/lists/partial" "$aptDir/cache/archives/partial"
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case "$f" in
        *.sources) sed -E 's/^Types:.*\bdeb\b.*$/Types: deb-src/' "$f" ;;
        *) sed -nE 's/^deb[[:space:]]/deb-src /p' "$f" ;;
    esac > "$aptDir/sources.list.d/$(basename "$f")"
done
apt=(apt-get -q -o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$aptDir/sources.list.d"
     -o "Dir::State::Lists=$aptDir/lists" -o "Dir::Cache=$aptDir/cache")
log="$cache/apt-source.log"
if ! "${apt[@]}" update > "$log" 2>&1; then
    tail -n 30 "$log" >&2; echo "cross-qt: apt-get update for the Qt source failed" >&2; exit 1
fi
qtVersion=$("${apt[@]}" source --print-uris qt6-base 2>>"$log" | sed -nE "s/^'[^']*' (qt6-base_[^ ]+\.dsc) .*/\1/p" \
    | sed -E 's/^qt6-base_(.*)\.dsc$/\1/' | head -n 1)
[ -n "$qtVersion" ] || { tail -n 30 "$log" >&2; echo "cross-qt: no qt6-base source found" >&2; exit 1; }

compilerVersion=$("$triple-g++-posix" --version | head -n 1)
key=$( { echo "$qtVersion"; echo "$compilerVersion"; printf '%s\n' "${qtFlags[@]}"; cat "$here/toolchain-mingw64.cmake" \
          "$here"/qt-patches/*.patch; } | sha256sum | cut -c1-12)
prefix="$cache/qt-${qtVersion//[^A-Za-z0-9.]/_}-$key"

if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

echo "cross-qt: building Qt $qtVersion for Windows into $prefix (about 35 minutes on two cores)" >&2
work="$cache/build-$key"
rm -rf "$work" "$prefix"
mkdir -p "$work/src"
log="$work/build.log"
# Qt records the toolchain file's path in its own CMake toolchain, so the file lives beside the install.
mkdir -p "$prefix"
cp "$here/toolchain-mingw64.cmake" "$prefix/toolchain-mingw64.cmake"
buildQt() {
    (cd "$work/src" && "${apt[@]}" source qt6-base="$qtVersion")
    srcDir=$(find "$work/src" -mindepth 1 -maxdepth 1 -type d -name 'qt6-base-*' | head -n 1)
    [ -n "$srcDir" ]
    # Fixes for the parts of Qt this configuration needs that Debian does not build.
    for p in "$here"/qt-patches/*.patch; do patch -d "$srcDir" -p1 < "$p"; done
    nice -n 10 cmake -G Ninja -S "$srcDir" -B "$work/build" \
        -DCMAKE_TOOLCHAIN_FILE="$prefix/toolchain-mingw64.cmake" \
        -DCMAKE_INSTALL_PREFIX="$prefix" \
        -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$hostCmakeDir" \
        "${qtFlags[@]}"
    nice -n 10 cmake --build "$work/build"
    cmake --install "$work/build"
}
# In a subshell with errexit on, so the first failing command ends the build.
set +e
(set -e; buildQt) > "$log" 2>&1
rc=$?
set -e
if [ $rc -ne 0 ]; then
    tail -n 40 "$log" >&2
    echo "cross-qt: building Qt failed; full log in $log" >&2
    rm -rf "$prefix"
    exit 1
fi
cp "$log" "$prefix/build.log"
# The source stays for the licence texts and for anyone who wants to rebuild the Qt DLLs (LGPL).
rm -rf "$work/build"
mv "$work/src" "$prefix/source"
rm -rf "$work"
touch "$prefix/.complete"
echo "$prefix"
