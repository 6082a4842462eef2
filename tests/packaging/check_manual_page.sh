#!/usr/bin/env bash
# Checks the manual page against the program: it renders without a warning, names the version of the build,
# lists every option that `tapsola --help` lists, and every key of the window.
# Usage: check_manual_page.sh PROGRAM MANUAL_PAGE VERSION
set -euo pipefail
program=$1 page=$2 version=$3
command -v man >/dev/null || { echo "FAIL: man is missing (man-db)"; exit 1; }
status=0
fail() { echo "FAIL: $*"; status=1; }

warnings=$(LC_ALL=C MANWIDTH=100 man --warnings -E ascii -l "$page" 2>&1 >/dev/null || true)
[ -z "$warnings" ] || fail "the page renders with warnings: $warnings"
text=$(LC_ALL=C MANWIDTH=100 man -E ascii -l "$page" 2>/dev/null | col -b)
grep -qF "Tapsola $version" <<<"$text" || fail "the page does not name Tapsola $version"

help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen "$program" --help)
mapfile -t options < <(grep -oE '^ +(-[a-zA-Z], )?--[a-z][a-z-]*' <<<"$help" | grep -oE -- '--[a-z][a-z-]*')
[ ${#options[@]} -ge 4 ] || fail "found only ${#options[@]} options in tapsola --help: ${options[*]}"
for option in "${options[@]}"; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$text" || fail "the page does not list $option"
done

# The keys of the window, as README's "Using it from the keyboard" names them.
for key in Tab Shift+Tab Space Enter Alt+J Alt+A Alt+P Alt+O Alt+K Alt+E Ctrl+Plus Ctrl+Minus Ctrl+0 Ctrl+wheel \
    F11 Esc Ctrl+C F5 Shift+F5 F1 Ctrl+Z "Page Down" B; do
    grep -qE "(^|[^A-Za-z0-9+])${key//+/\\+}([^A-Za-z0-9+]|$)" <<<"$text" || fail "the page does not name the key $key"
done

[ $status -eq 0 ] && echo "the manual page lists ${#options[@]} options and every key"
exit $status
