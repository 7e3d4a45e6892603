#!/usr/bin/env bash
# Fetches the Poppins 4.004 typefaces (SIL Open Font License) from the npm registry into
# .deps/fonts: the package tarball is checked against its pinned SHA-256 and only the three
# weights the program embeds are kept, with the licence text.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

PKG="@expo-google-fonts/poppins@0.4.1"
SUM=de5ee7515fec3f68ce73aea4ceec8dee1d51434a3791bcdf1b994e76385a3c89
DEST="$DEPS/fonts"
STAMP="$DEST/.complete-0.4.1"
[ -f "$STAMP" ] && exit 0

command -v npm >/dev/null || die "npm is needed to fetch the Poppins typefaces (apt-get install npm)"
DL="$DOWNLOADS"
mkdir -p "$DL"
tarball="$DL/expo-google-fonts-poppins-0.4.1.tgz"
if [ ! -f "$tarball" ] || [ "$(sha256_of "$tarball")" != "$SUM" ]; then
    note "fetching $PKG"
    tmpdl=$(mktemp -d)
    ( cd "$tmpdl" && npm pack --silent "$PKG" >/dev/null ) || { rm -rf "$tmpdl"; die "npm pack $PKG failed (is the network reachable?)"; }
    mv "$tmpdl"/*.tgz "$tarball"; rm -rf "$tmpdl"
    got=$(sha256_of "$tarball")
    [ "$got" = "$SUM" ] || { rm -f "$tarball"; die "checksum mismatch for $PKG: got $got, expected $SUM"; }
fi

tmp="$DEPS/fonts.tmp.$$"
rm -rf "$tmp"; mkdir -p "$tmp/x"
tar -xzf "$tarball" -C "$tmp/x" || { rm -rf "$tmp"; die "could not unpack $tarball"; }
src="$tmp/x/package"
cp "$src/400Regular/Poppins_400Regular.ttf" "$tmp/Poppins-Regular.ttf"
cp "$src/500Medium/Poppins_500Medium.ttf" "$tmp/Poppins-Medium.ttf"
cp "$src/700Bold/Poppins_700Bold.ttf" "$tmp/Poppins-Bold.ttf"
# LICENSE_FONT is the typefaces' Open Font License; LICENSE covers only the package's code.
[ -f "$src/LICENSE_FONT" ] && cp "$src/LICENSE_FONT" "$tmp/OFL.txt"
rm -rf "$tmp/x"
for f in Regular Medium Bold; do [ -s "$tmp/Poppins-$f.ttf" ] || { rm -rf "$tmp"; die "Poppins-$f.ttf missing from $PKG"; }; done
rm -rf "$DEST"; mv "$tmp" "$DEST"; touch "$STAMP"
note "Poppins ready in $DEST"
