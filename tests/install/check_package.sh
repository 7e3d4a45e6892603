#!/usr/bin/env bash
# check_package.sh <build dir> <LV2 URI>
# Builds the Debian package from the existing build (scripts/package.sh, lintian included),
# installs it with apt as a user would, runs veln-render from /usr/bin, checks that lv2ls finds
# the plug-ins, then purges it and checks that nothing of it is left. Skipped (exit 77) when not
# root, without apt and dpkg, or when voq-veln is installed already (that one is left alone).
set -euo pipefail
build="$1"; uri="$2"
root_dir="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing a package needs root"; exit 77; }
command -v apt-get >/dev/null && command -v dpkg >/dev/null || { echo "SKIP: no apt-get or dpkg here"; exit 77; }
# One run at a time on a machine, also across build folders: each installs the same package.
exec 9>/tmp/voq-veln-package-test.lock
flock -w 600 9 || { echo "FAIL: another package test held the lock for 10 minutes"; exit 1; }
if dpkg-query -W -f='${Status}' voq-veln 2>/dev/null | grep -q ' installed$'; then
    echo "SKIP: voq-veln is installed on this machine already; the test does not touch it"; exit 77
fi
command -v lv2ls >/dev/null || { echo "FAIL: lv2ls is missing (scripts/install-packages.sh installs lilv-utils)"; exit 1; }

work=$(mktemp -d)
installed=""
cleanup() {
    [ -n "$installed" ] && apt-get purge -y -qq voq-veln >/dev/null 2>&1
    rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# What the system folders hold before, caches that package triggers refresh left out.
snapshot() {
    { find /usr/bin /usr/lib/lv2 /usr/lib/vst3 /usr/share/applications /usr/share/icons/hicolor \
           /usr/share/man/man1 /usr/share/doc /usr/share/voq-veln /etc/voq-veln 2>/dev/null || true; } \
        | { grep -v -e 'icon-theme\.cache$' -e 'mimeinfo\.cache$' || true; } | sort
}
snapshot >"$work/before"
env -u LV2_PATH lv2ls 2>/dev/null | sort >"$work/lv2-before" || true

PACKAGE_DIR="$work" BUILD_DIR="$build" VELN_PACKAGE_NO_BUILD=1 bash "$root_dir/scripts/package.sh" >"$work/package.log" 2>&1 \
    || { cat "$work/package.log"; echo "FAIL: scripts/package.sh failed"; exit 1; }
debs=("$work"/voq-veln_*_amd64.deb)
[ -f "${debs[0]}" ] || { cat "$work/package.log"; echo "FAIL: no voq-veln_*_amd64.deb was made"; exit 1; }

( cd "$work" && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
      -o DPkg::Lock::Timeout=120 "./$(basename "${debs[0]}")" ) >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log"; echo "FAIL: apt-get install ./$(basename "${debs[0]}") failed"; exit 1; }
installed=yes

# The programs from /usr/bin.
version=$(/usr/bin/veln-render --version) || fail "/usr/bin/veln-render --version failed"
[[ "$version" == "VOQ-VELN "* ]] || fail "veln-render --version printed '$version'"
[ -x /usr/bin/voq-veln ] || fail "/usr/bin/voq-veln is missing"
man -w veln-render >/dev/null 2>&1 || [ -f /usr/share/man/man1/veln-render.1.gz ] || fail "no man page for veln-render"

perl -e 'my $n = 48000 * 3 * 2; srand(3);
         print pack("A4VA4A4VvvVVvvA4V", "RIFF", $n + 36, "WAVE", "fmt ", 16, 1, 1, 48000, 96000, 2, 16, "data", $n);
         print pack("s<*", map { int(rand(2000)) - 1000 } 1 .. $n / 2);' >"$work/in.wav"
HOME="$work" /usr/bin/veln-render --quiet "$work/in.wav" "$work/out.wav" >"$work/render.log" 2>&1 \
    || { cat "$work/render.log"; fail "/usr/bin/veln-render could not render a file"; }
[ "$(stat -c %s "$work/out.wav" 2>/dev/null || echo 0)" -gt 288000 ] || fail "the rendered file is missing or short"

# The plug-ins where hosts look without configuration.
env -u LV2_PATH lv2ls 2>/dev/null | sort >"$work/lv2-after"
grep -qxF "$uri" "$work/lv2-after" || fail "lv2ls does not list $uri"
bundles=$(dpkg -L voq-veln | grep -c '^/usr/lib/lv2/[^/]*\.lv2$' || true)
new=$(comm -13 "$work/lv2-before" "$work/lv2-after" | wc -l)
[ "$new" -ge "$bundles" ] || fail "lv2ls lists $new new plug-ins for $bundles LV2 bundles"
[ -f /usr/lib/vst3/VOQ-VELN.vst3/Contents/x86_64-linux/VOQ-VELN.so ] || fail "the VST3 bundle is not in /usr/lib/vst3"
[ -f /usr/share/applications/voq-veln.desktop ] || fail "the desktop entry is missing"
[ -f /usr/share/metainfo/com.kestram.voq_veln.metainfo.xml ] || fail "the AppStream metainfo file is missing"

# The copyright file names every statically linked library with the version in the binaries.
fftw=$(strings /usr/bin/veln-render | grep -m 1 -o 'fftw-3\.[0-9.]*[0-9]' || true)
[ -n "$fftw" ] && grep -q "^Files: FFTW ${fftw#fftw-} " /usr/share/doc/voq-veln/copyright \
    || fail "the copyright file does not name ${fftw:-FFTW}, which the binaries contain"
grep -qx 'License: GPL-2+' /usr/share/doc/voq-veln/copyright || fail "the copyright file has no GPL-2+ text (FFTW's licence)"

# Purged, nothing of it remains.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=120 voq-veln >"$work/purge.log" 2>&1 \
    || { cat "$work/purge.log"; fail "apt-get purge voq-veln failed"; }
installed=""
dpkg-query -W -f='${Status}' voq-veln 2>/dev/null | grep -q ' installed$' && fail "voq-veln is still installed"
snapshot >"$work/after"
if ! diff "$work/before" "$work/after" >"$work/left"; then
    cat "$work/left"; fail "purging left the system folders different from before"
fi

if [ "$failures" -gt 0 ]; then echo "$failures problem(s) with the package"; exit 1; fi
echo "$(basename "${debs[0]}"): lintian clean, installed with apt, veln-render ran from /usr/bin ($version), lv2ls listed $uri, purged without a trace"
