#!/usr/bin/env bash
# Installs the build with cmake --install into a scratch root and checks what lands where.
# Usage: check_install_tree.sh BUILD_DIR WORK_DIR APP_ID
set -euo pipefail
build=$1 work=$2 APP_ID=$3
here=$(cd "$(dirname "$0")" && pwd)
source "$here/expected-files.sh"
source "$here/appstream-valid.sh"
rm -rf "$work"
mkdir -p "$work"
DESTDIR="$work/root" cmake --install "$build" --prefix /usr >"$work/install.log"
prefix="$work/root/usr"
check_file_list "$prefix"
check_icon_sizes "$prefix"
check_desktop_entry "$prefix/share/applications/$APP_ID.desktop"
# Checks that the AppStream file finds its menu entry by the id, as software centres look it up.
appstream_valid validate-tree --no-net "$work/root"
if [ ! -x "$prefix/bin/tapsola" ]; then
    echo "FAIL: bin/tapsola is not executable"
    exit 1
fi
echo "install tree is complete"
