# Sourced by the Debian package checks: builds the package with CPack into a fresh work folder and unpacks it
# there.

# Stops unless CPack, dpkg-deb and the tools given after $1 are all found; $1 is the command that installs them.
require_deb_tools() {
    local setup=$1 tool
    shift
    for tool in cpack dpkg-deb "$@"; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run $setup"; exit 1; }
    done
}

# Empties the work folder $2, builds the package of the build tree $1 into $2/out and unpacks it into $2/root;
# sets deb to the package. Stops unless CPack made exactly one.
build_deb() {
    local build=$1 work=$2 debs
    rm -rf "$work"
    mkdir -p "$work"
    cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 || {
        cat "$work/cpack.log"
        exit 1
    }
    mapfile -t debs < <(find "$work/out" -maxdepth 1 -name 'tapsola_*.deb')
    [ ${#debs[@]} -eq 1 ] || { echo "FAIL: expected one tapsola_*.deb, found ${#debs[@]}"; exit 1; }
    deb=${debs[0]}
    dpkg-deb -x "$deb" "$work/root"
}
