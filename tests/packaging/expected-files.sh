# Sourced by the install checks: what an install of the program puts under its prefix, and helpers to compare.
# Needs APP_ID set by the caller.

# Regular files below the prefix, sorted.
expected_files() {
    {
        echo "bin/tapsola"
        echo "share/applications/$APP_ID.desktop"
        echo "share/metainfo/$APP_ID.metainfo.xml"
        for size in 16 32 48 64 128 256; do
            echo "share/icons/hicolor/${size}x${size}/apps/tapsola.png"
        done
        echo "share/icons/hicolor/scalable/apps/tapsola.svg"
        echo "share/doc/tapsola/copyright"
        echo "share/doc/tapsola/changelog.Debian.gz"
        echo "share/man/man1/tapsola.1.gz"
        echo "share/lintian/overrides/tapsola"
    } | LC_ALL=C sort
}

# Fails unless the regular files under $1 are exactly the expected ones.
check_file_list() {
    local prefix=$1 actual
    actual=$(cd "$prefix" && find . -type f -printf '%P\n' | LC_ALL=C sort)
    if [ "$actual" != "$(expected_files)" ]; then
        echo "FAIL: files under $prefix differ from the expected list (< expected, > found):"
        diff <(expected_files) <(echo "$actual") || true
        return 1
    fi
}

# Fails unless each hicolor PNG under $1 has the size its folder names (width and height from the IHDR chunk).
check_icon_sizes() {
    local prefix=$1 size width height file
    for size in 16 32 48 64 128 256; do
        file="$prefix/share/icons/hicolor/${size}x${size}/apps/tapsola.png"
        read -r width height < <(od -An -tu4 --endian=big -j16 -N8 "$file")
        if [ "$width" != "$size" ] || [ "$height" != "$size" ]; then
            echo "FAIL: $file is ${width}x${height}, expected ${size}x${size}"
            return 1
        fi
    done
}

# Fails unless the menu entry names the installed program and icon and has both comments.
check_desktop_entry() {
    local file=$1 line
    for line in "Name=Tapsola" "Exec=tapsola" "Icon=tapsola" "Comment=" "Comment\[fi\]=" "Categories="; do
        grep -q "^$line" "$file" || { echo "FAIL: $file has no line starting with $line"; return 1; }
    done
}
