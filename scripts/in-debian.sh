#!/usr/bin/env bash
# Runs the test command (or the command given) in a fresh minimal Debian system of another release, with the
# project's committed HEAD cloned into it, as on a new user's machine: root, no display, no terminal, nothing
# of this machine's environment. CI runs it for Debian 13 beside the test command on the machine itself.
#
#   bash scripts/in-debian.sh trixie                        # bash scripts/test.sh in Debian 13
#   bash scripts/in-debian.sh trixie bash scripts/run.sh    # any command; its exit status is returned
#
# Needs root (or sudo) and this machine's apt sources: the system is laid with mmdebstrap (minbase) from the
# same mirrors, with this release's name changed to SUITE. Two layers are cached in /var/cache/tapsola-debian/,
# each keyed by what it was made from: the base system (suite, sources, architecture) and that system with the
# project's build packages installed by scripts/setup.sh (the base's key, the package list and the set-up
# script); beside them the suite's compiler cache. Fails, and says where, if a system cannot be laid.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -ge 1 ] || { echo "usage: $0 SUITE [COMMAND...]" >&2; exit 2; }
suite=$1
shift
[ $# -gt 0 ] || set -- bash scripts/test.sh
[[ $suite =~ ^[a-z][a-z0-9-]*$ ]] || { echo "in-debian: '$suite' is not a suite name" >&2; exit 2; }

if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || { echo "in-debian: needs root; run it as root" >&2; exit 1; }
    exec sudo bash "$0" "$suite" "$@"
fi
fail() {
    echo "in-debian: FAILED: $*" >&2
    exit 1
}
# Prints a step with the seconds since the start, so that CI shows where the time goes.
started=$SECONDS
say() { echo "in-debian: [$((SECONDS - started)) s] $*"; }

cache=/var/cache/tapsola-debian
mkdir -p "$cache"
"$root/scripts/setup.sh" <(echo mmdebstrap) || fail "could not install mmdebstrap"

# This machine's Debian sources, with its release's name (bookworm-updates, bookworm-security too) changed.
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$host_suite" ] || fail "/etc/os-release names no release to replace in the apt sources"
work=$(mktemp -d /var/tmp/tapsola-debian.XXXXXX)
system=$work/root
mounted=()
cleanup() {
    local m
    for m in "${mounted[@]}"; do umount -l "$m" 2>/dev/null || true; done
    rm -rf --one-file-system "$work"
}
trap cleanup EXIT
trap 'exit 143' TERM INT
sources=()
for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ -f "$file" ] && grep -qw -- "$host_suite" "$file" || continue
    copy=$work/${#sources[@]}-$(basename "$file")
    sed -E "s/\\b$host_suite\\b/$suite/g" "$file" >"$copy"
    sources+=("$copy")
done
[ ${#sources[@]} -gt 0 ] || fail "no apt source of this machine names its release $host_suite"

key() { cat "$@" | sha256sum | cut -c1-16; }
base_key=$(key <(echo "$suite $(dpkg --print-architecture) minbase") "${sources[@]}")
base=$cache/$suite-base-$base_key.tar
# The packages that the test command installs there: the build's, the tests', and the desktops of the desktop tests.
lists=("$root/scripts/debian-packages.txt" "$root/scripts/test-packages.txt" "$root/scripts/desktop-packages.txt")
[ "$suite" = bookworm ] || lists+=("$root/scripts/desktop-packages-plasma6.txt")
ready_key=$(key <(echo "$base_key") "${lists[@]}" "$root/scripts/setup.sh")
ready=$cache/$suite-build-$ready_key.tar

# Mounts what a system needs to run programs, for as long as this script runs.
mount_system() {
    local m
    cp /etc/resolv.conf "$system/etc/resolv.conf" 2>/dev/null || true
    for m in proc sys dev dev/pts; do
        mount --bind "/$m" "$system/$m" || fail "could not mount /$m into the system"
        mounted=("$system/$m" "${mounted[@]}")
    done
}
unmount_system() {
    local m
    for m in "${mounted[@]}"; do umount "$m" || umount -l "$m"; done
    mounted=()
}
in_system() {
    chroot "$system" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
        "$@" </dev/null
}

if [ ! -s "$ready" ]; then
    if [ ! -s "$base" ]; then
        say "laying a minimal Debian $suite system (cached as $base)..."
        mmdebstrap --quiet --format=tar --variant=minbase "$suite" "$base.part" "${sources[@]}" ||
            fail "mmdebstrap could not lay Debian $suite from ${sources[*]}"
        mv "$base.part" "$base"
    fi
    say "installing the build packages and the desktops into it (cached as $ready)..."
    mkdir "$system"
    tar -xf "$base" -C "$system" || fail "could not unpack $base"
    mount_system
    mkdir -p "$system/root/setup"
    cp "$root/scripts/setup.sh" "${lists[@]}" "$system/root/setup/"
    for list in "${lists[@]}"; do
        in_system bash /root/setup/setup.sh "/root/setup/$(basename "$list")" ||
            fail "scripts/setup.sh $(basename "$list") failed in Debian $suite"
    done
    in_system apt-get clean
    rm -rf "$system/root/setup" "$system"/var/lib/apt/lists/* "$system"/tmp/*
    unmount_system
    tar -cf "$ready.part" -C "$system" . || fail "could not write $ready"
    mv "$ready.part" "$ready"
    rm -rf --one-file-system "$system"
    # Older layers of this suite are no longer used.
    find "$cache" -maxdepth 1 -name "$suite-*.tar" ! -name "$(basename "$base")" ! -name "$(basename "$ready")" -delete
fi

say "unpacking Debian $suite with the build packages..."
mkdir "$system"
tar -xf "$ready" -C "$system" || fail "could not unpack $ready"
mount_system
# The compiler cache of builds in this suite outlives the system, as on a machine that builds again.
mkdir -p "$cache/ccache-$suite" "$system/root/.cache/ccache"
mount --bind "$cache/ccache-$suite" "$system/root/.cache/ccache" || fail "could not mount the compiler cache"
mounted=("$system/root/.cache/ccache" "${mounted[@]}")
git clone -q "$root" "$system/root/project" || fail "could not clone $root"
say "running in Debian $suite: $*"
status=0
in_system /bin/bash -c "cd /root/project && $(printf ' %q' "$@")" || status=$?
say "Debian $suite: $* ended with status $status"
exit $status
