#!/usr/bin/env bash
# Renders the committed icon files from tapsola.svg: the PNG sizes of the freedesktop hicolor theme and
# tapsola.ico, which the Windows build puts into the executable. Run it after changing the SVG, then commit
# the results. Needs rsvg-convert (Debian package librsvg2-bin) and ImageMagick's convert (imagemagick);
# neither is needed to build the program.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sizes=(16 32 48 64 128 256)
pngs=()
for size in "${sizes[@]}"; do
    dir="$here/hicolor/${size}x${size}/apps"
    mkdir -p "$dir"
    rsvg-convert --width "$size" --height "$size" --output "$dir/tapsola.png" "$here/tapsola.svg"
    pngs+=("$dir/tapsola.png")
done
# One image per size, smallest first; Windows picks the one that fits each place it shows the icon.
convert "${pngs[@]}" "$here/tapsola.ico"
