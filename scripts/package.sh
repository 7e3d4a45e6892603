#!/usr/bin/env bash
# Builds the Debian package voq-veln_<version>_amd64.deb from the release build (scripts/build.sh
# first, unless VELN_PACKAGE_NO_BUILD=1 and the build is there): the installed tree under /usr
# (application and veln-render in /usr/bin, the plug-ins in /usr/lib/vst3 and /usr/lib/lv2 where
# hosts look, desktop entry, icons, whatever else the build installs), the man pages (those of
# veln-render and voq-veln-mic made from their --help by scripts/man-page.sh), the licences in
# Debian's copyright format, and Depends computed from the binaries by dpkg-shlibdeps (and the
# libraries they open at run time). Then lintian checks it; any error fails the script.
#   BUILD_DIR     build folder (default: build/release)
#   PACKAGE_DIR   where the .deb goes (default: the build folder)
#   VELN_PACKAGE_NO_BUILD=1   use the build as it is
#   VELN_MAINTAINER  "Name <address>" for the Maintainer field (default: git's user.name and email)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

BUILD_DIR="${BUILD_DIR:-$ROOT/build/release}"
PACKAGE_DIR="${PACKAGE_DIR:-$BUILD_DIR}"
NAME=voq-veln
ARCH=amd64
# The maintainer is whoever builds the package: VELN_MAINTAINER, else the repository's git identity.
MAINTAINER="${VELN_MAINTAINER:-$(git -C "$ROOT" config user.name 2>/dev/null || true) <$(git -C "$ROOT" config user.email 2>/dev/null || true)>}"
case "$MAINTAINER" in
    " <"*|*"<>") die "set VELN_MAINTAINER=\"Name <address>\" (or git's user.name and user.email)" ;;
esac

[ "$(dpkg --print-architecture 2>/dev/null)" = "$ARCH" ] || die "packages are built for $ARCH only"
for tool in dpkg-deb dpkg-shlibdeps help2man lintian; do
    command -v "$tool" >/dev/null || die "$tool is missing (scripts/install-packages.sh installs it)"
done

# The build must be this checkout's own: its install script names its source and build folders
# by absolute path, so a build folder configured elsewhere (a copied checkout's, or copied
# itself) would package that tree's binaries and write its install manifest there.
cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$BUILD_DIR/CMakeCache.txt"; }
if [ -f "$BUILD_DIR/CMakeCache.txt" ]; then
    source_of_build=$(cache_value CMAKE_HOME_DIRECTORY)
    build_of_cache=$(cache_value CMAKE_CACHEFILE_DIR)
    [ "$(realpath -m "$source_of_build")" = "$(realpath "$ROOT")" ] \
        || die "$BUILD_DIR was configured from $source_of_build, not from this checkout ($ROOT): build here with scripts/build.sh (or set BUILD_DIR to this checkout's build)"
    [ "$(realpath -m "$build_of_cache")" = "$(realpath "$BUILD_DIR")" ] \
        || die "$BUILD_DIR is a copy of the build folder $build_of_cache: package from that folder or configure this one anew"
fi

if [ "${VELN_PACKAGE_NO_BUILD:-0}" != 1 ]; then
    BUILD_DIR="$BUILD_DIR" bash "$ROOT/scripts/build.sh"
fi
[ -f "$BUILD_DIR/CMakeCache.txt" ] || die "no build in $BUILD_DIR (run scripts/build.sh)"

# The bundles must land in the system folders hosts search, not a user's home.
for var in VELN_INSTALL_VST3_DIR VELN_INSTALL_LV2_DIR; do
    value=$(cache_value "$var")
    case "$value" in
        /*) die "$var is $value in $BUILD_DIR; a package needs the default (lib/vst3, lib/lv2)" ;;
    esac
done

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD_DIR/CMakeCache.txt")
[ -n "$VERSION" ] || die "the project version is not in $BUILD_DIR/CMakeCache.txt"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root="$work/root"
doc="$root/usr/share/doc/$NAME"

note "staging the install under /usr"
DESTDIR="$root" cmake --install "$BUILD_DIR" --prefix /usr --strip >"$work/install.log" 2>&1 \
    || { cat "$work/install.log" >&2; die "cmake --install failed"; }
[ -x "$root/usr/bin/veln-render" ] && [ -x "$root/usr/bin/voq-veln" ] \
    || die "the install has no /usr/bin/voq-veln or /usr/bin/veln-render"

# Debian strips as dh_strip does: no debugging symbols, no compiler comments.
while IFS= read -r -d '' file; do
    if head -c4 "$file" | grep -q ELF; then
        strip --strip-unneeded --remove-section=.comment --remove-section=.note "$file" \
            || die "strip failed on $file"
    fi
done < <(find "$root" -type f -print0)

# The application's man page.
mkdir -p "$root/usr/share/man/man1"
gzip -9n <"$ROOT/app/desktop/voq-veln.1" >"$root/usr/share/man/man1/voq-veln.1.gz"

# Debian keeps licences in the copyright file, not beside the programs.
rm -f "$doc/LICENSE" "$doc/LICENSE.txt" "$doc/OFL.txt" "$doc/THIRD-PARTY"

note "writing the man pages"
bash "$ROOT/scripts/man-page.sh" "$root/usr/bin/veln-render" \
    "clean recorded voice files with the VOQ-VELN noise suppressor" "$work/veln-render.1"
gzip -9n <"$work/veln-render.1" >"$root/usr/share/man/man1/veln-render.1.gz"
if [ -x "$root/usr/bin/voq-veln-mic" ]; then
    bash "$ROOT/scripts/man-page.sh" "$root/usr/bin/voq-veln-mic" \
        "switch the VOQ-VELN noise-free microphone and speakers on and off" "$work/voq-veln-mic.1"
    gzip -9n <"$work/voq-veln-mic.1" >"$root/usr/share/man/man1/voq-veln-mic.1.gz"
fi

note "writing the copyright file and changelog"
mkdir -p "$doc"
bash "$ROOT/scripts/package-copyright.sh" >"$doc/copyright"
{
    echo "$NAME ($VERSION) unstable; urgency=medium"
    echo
    echo "  * Release $VERSION."
    echo
    echo " -- $MAINTAINER  $(date -R -d "@$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)")"
} | gzip -9n >"$doc/changelog.gz"

# Plain modes whatever the umask: directories and programs 755, everything else 644.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/"*
find "$root/usr/lib" -type f -name '*.so' -exec chmod 0644 {} +

note "computing Depends"
mkdir -p "$work/shlibs/debian"
printf 'Source: %s\n\nPackage: %s\nArchitecture: %s\n' "$NAME" "$NAME" "$ARCH" >"$work/shlibs/debian/control"
mapfile -t elves < <(find "$root" -type f \( -perm -u+x -o -name '*.so' \) -exec sh -c 'head -c4 "$1" | grep -q ELF && echo "$1"' _ {} \;)
[ ${#elves[@]} -gt 0 ] || die "no binaries found in the staged tree"
depends=$(cd "$work/shlibs" && dpkg-shlibdeps -O "${elves[@]}" 2>"$work/shlibdeps.log" | sed -n 's/^shlibs:Depends=//p') \
    || { cat "$work/shlibdeps.log" >&2; die "dpkg-shlibdeps failed"; }
[ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies"

# The libraries the framework opens with dlopen (X11 and its extensions for the window, JACK
# for the JACK device; the screen-reader bridge opens the ATK bridge), which dpkg-shlibdeps
# cannot see: every versioned library name written in
# a binary that is not among its linked libraries, with the package that holds it here.
for elf in "${elves[@]}"; do readelf -d "$elf" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p'; done | sort -u >"$work/linked"
for elf in "${elves[@]}"; do strings "$elf" | grep -E '^lib[A-Za-z0-9_.+-]+\.so\.[0-9]+$' || true; done \
    | sort -u | comm -23 - "$work/linked" >"$work/dlopened"
while read -r soname; do
    owner=$(dpkg -S "*/$soname" 2>/dev/null | sed -n '1s/:.*//p')
    [ -n "$owner" ] || die "no package here holds $soname, which the binaries load at run time"
    case "$owner" in
        libjack-jackd2-0) owner="libjack-jackd2-0 | libjack-0.125" ;;   # either JACK's library
    esac
    depends="$depends, $owner"
done <"$work/dlopened"

installed_kb=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
mkdir -p "$root/DEBIAN"
cat >"$root/DEBIAN/control" <<EOF
Package: $NAME
Version: $VERSION
Architecture: $ARCH
Maintainer: $MAINTAINER
Installed-Size: $installed_kb
Depends: $depends
Recommends: pipewire-bin
Section: sound
Priority: optional
Description: real-time voice noise suppressor (application, plug-ins, renderer)
 VOQ-VELN removes steady background noise (fans, hiss, hum, room tone) from a
 voice in real time. This package has the standalone application, the VST3 and
 LV2 plug-ins (in /usr/lib/vst3 and /usr/lib/lv2, where hosts look) and
 veln-render, which cleans recorded WAV, AIFF and FLAC files, one or whole
 folders at a time.
EOF
( cd "$root" && find usr -type f -exec md5sum {} + | sort -k2 ) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"

mkdir -p "$PACKAGE_DIR"
deb="$PACKAGE_DIR/${NAME}_${VERSION}_${ARCH}.deb"
note "building $deb"
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null || die "dpkg-deb failed"

note "checking with lintian"
lintian --tag-display-limit 0 "$deb" \
    >"$work/lintian.log" 2>&1 || true
cat "$work/lintian.log" >&2
if grep -q '^E:' "$work/lintian.log"; then
    die "lintian reports errors in $deb"
fi
echo "$deb"
