#!/usr/bin/env bash
# Validates the menu entry and the AppStream file as the build writes them, and the AppStream file once more
# with a screenshot, as it is when a screenshot address is configured.
# Usage: check_metadata.sh DESKTOP_FILE METAINFO_FILE METAINFO_WITH_SCREENSHOT_FILE
set -euo pipefail
source "$(dirname "$0")/appstream-valid.sh"
for tool in desktop-file-validate appstreamcli; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing; run scripts/setup.sh"; exit 1; }
done
status=0
# desktop-file-validate prints hints too; anything it calls an error or a warning fails here as well.
output=$(desktop-file-validate "$1" 2>&1) || status=1
[ -n "$output" ] && echo "$output"
if grep -q -E ': (error|warning): ' <<<"$output"; then status=1; fi
appstream_valid validate --no-net "$2" || status=1
appstream_valid validate --no-net "$3" || status=1
grep -q '<screenshot type="default">' "$3" || { echo "FAIL: $3 has no screenshot"; status=1; }
[ $status -eq 0 ] && echo "menu entry and AppStream files are valid"
exit $status
