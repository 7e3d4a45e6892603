#!/usr/bin/env bash
# check_minbase.sh <build dir>
# The Debian package on a bare Debian 12 (debootstrap --variant=minbase, a few hundred packages)
# with an X server, as on a desktop where nothing else brought the X libraries: apt installs it
# with its Depends alone, every library its binaries link or load at run time (dlopen) is then
# there, and the application's window appears. Without libX11 the application says so and exits
# non-zero. Skipped (exit 77) when not root, without debootstrap, Xvfb or xdotool, or when the
# Debian archive cannot be reached.
set -euo pipefail
build="$1"
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

[ "$(id -u)" -eq 0 ] || { echo "SKIP: a chroot needs root"; exit 77; }
for tool in debootstrap chroot Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing (scripts/install-packages.sh installs it)"; exit 77; }
done

work=$(mktemp -d)
target="$work/minbase"
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    # Nothing of the host is mounted in the chroot, unless debootstrap left its own behind.
    { findmnt -rn -o TARGET | grep -F "$target/" || true; } | sort -r | while read -r m; do umount "$m" || umount -l "$m" || true; done
    rm -rf --one-file-system "$work" || true
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

PACKAGE_DIR="$work" BUILD_DIR="$build" VELN_PACKAGE_NO_BUILD=1 bash "$root_dir/scripts/package.sh" >"$work/package.log" 2>&1 \
    || { cat "$work/package.log"; echo "FAIL: scripts/package.sh failed"; exit 1; }
debs=("$work"/voq-veln_*_amd64.deb)

if ! debootstrap --variant=minbase bookworm "$target" >"$work/debootstrap.log" 2>&1; then
    tail -5 "$work/debootstrap.log"
    echo "SKIP: debootstrap could not make a Debian 12 from the archive"; exit 77
fi
cp /etc/resolv.conf "$target/etc/resolv.conf"
cp "${debs[0]}" "$target/tmp/"
in_chroot() { chroot "$target" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root "$@"; }
in_chroot sh -c "apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends /tmp/$(basename "${debs[0]}")" \
    >"$work/apt.log" 2>&1 || { tail -20 "$work/apt.log"; echo "FAIL: apt could not install the package in the chroot"; exit 1; }

# Every library a shipped binary links, and every versioned library name written in it (those
# the framework opens with dlopen), is on the bare system now.
mapfile -t elves < <(in_chroot dpkg -L voq-veln | while read -r f; do
    [ -f "$target$f" ] && head -c4 "$target$f" | grep -q ELF && echo "$f"; done)
[ "${#elves[@]}" -ge 4 ] || fail "only ${#elves[@]} binaries in the installed package"
in_chroot ldconfig -p | awk 'NR > 1 { print $1 }' >"$work/ldconfig"
for elf in "${elves[@]}"; do
    if in_chroot ldd "$elf" 2>&1 | grep 'not found'; then fail "$elf links a library the package does not bring"; fi
    for soname in $(strings "$target$elf" | grep -E '^lib[A-Za-z0-9_+-]+\.so\.[0-9]+$' | sort -u); do
        grep -qxF "$soname" "$work/ldconfig" || fail "$elf loads $soname at run time, which the package does not bring"
    done
done

# The window on an X server of the host, which the chroot reaches through its abstract socket
# (no folder of the host is mounted into it).
exec 8<> <(:)
Xvfb -displayfd 8 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
pids+=($!)
read -r -t 20 -u 8 display_number || { cat "$work/xvfb.log"; echo "FAIL: Xvfb did not start"; exit 1; }
export DISPLAY=":$display_number"
in_chroot DISPLAY="$DISPLAY" /usr/bin/voq-veln >"$work/app.log" 2>&1 &
pids+=($!)
window=""
for _ in $(seq 100); do
    window=$(xdotool search --name '^VOQ-VELN$' 2>/dev/null | head -n 1) && [ -n "$window" ] && break
    kill -0 "${pids[1]}" 2>/dev/null || break
    sleep 0.2
done
[ -n "$window" ] || { cat "$work/app.log"; fail "the application showed no window on the bare system"; }
kill "${pids[1]}" 2>/dev/null || true

# Without libX11 the application cannot show a window: it says why and ends with an error.
in_chroot dpkg --force-depends -r libx11-6 >/dev/null 2>&1 || fail "libx11-6 could not be removed from the chroot"
status=0
timeout 30 chroot "$target" /usr/bin/env -i PATH=/usr/bin:/bin HOME=/root DISPLAY="$DISPLAY" /usr/bin/voq-veln \
    >"$work/nox.log" 2>&1 || status=$?
[ "$status" -ne 0 ] && [ "$status" -ne 124 ] || fail "without libX11 the application exited with status $status"
# Its own message: nothing it links needs libX11 (the screen-reader bridge opens its libraries
# only when a reader listens), so it starts and says what is missing.
grep -qE 'libX11.so.6 could not be loaded.*install the package libx11-6' "$work/nox.log" \
    || { cat "$work/nox.log"; fail "without libX11 the application did not say what is missing"; }

if [ "$failures" -gt 0 ]; then echo "$failures problem(s) on the bare system"; exit 1; fi
echo "$(basename "${debs[0]}") on a minbase Debian 12: installed with its Depends, ${#elves[@]} binaries find every library they link or load, the window appeared; without libX11: \"$(head -n 1 "$work/nox.log")\" (status $status)"
