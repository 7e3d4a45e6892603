#!/usr/bin/env bash
# Fetches JUCE 8.0.6 from Debian 13's juce-modules-source packages without installing them:
# a private apt configuration downloads the two .deb files, their SHA-256 sums are checked
# against the pinned values, and they are unpacked into .deps/juce. The archive addresses and
# keyring are copied from this machine's own Debian sources, so none is written here.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

VERSION="8.0.6+ds-2"
declare -A SUMS=(
    [juce-modules-source_8.0.6+ds-2_amd64.deb]=a57ea8fd7b7c9e213b04737c8f28cee7a4fdb0930fce16dae28f822965a5872e
    [juce-modules-source-data_8.0.6+ds-2_all.deb]=ecc4a578b6927a59b7805839a955697242a4848a66fbe9ac99c9405cb7df3b91
)

DEST="$DEPS/juce"
STAMP="$DEST/.complete-$VERSION"
[ -f "$STAMP" ] && exit 0

APT="$DEPS/apt"
DEBS="$DOWNLOADS"
mkdir -p "$APT/lists/partial" "$APT/cache/archives/partial" "$APT/sources" "$DEBS"

have_all_debs() {
    local f
    for f in "${!SUMS[@]}"; do
        [ -f "$DEBS/$f" ] && [ "$(sha256_of "$DEBS/$f")" = "${SUMS[$f]}" ] || return 1
    done
}

if ! have_all_debs; then
    SYS_SOURCES=/etc/apt/sources.list.d/debian.sources
    [ -r "$SYS_SOURCES" ] || die "cannot read $SYS_SOURCES to find the Debian archive"
    # The first deb822 stanza of the system's sources is the main archive.
    uris=$(awk '/^URIs:/{print $2; exit}' "$SYS_SOURCES")
    signed=$(awk '/^Signed-By:/{print $2; exit}' "$SYS_SOURCES")
    [ -n "$uris" ] && [ -n "$signed" ] || die "no URIs/Signed-By found in $SYS_SOURCES"
    cat > "$APT/sources/trixie.sources" <<SRC
Types: deb
URIs: $uris
Suites: trixie
Components: main
Signed-By: $signed
SRC
    opts=(-o "Dir::Etc::SourceList=$APT/sources/trixie.sources" -o Dir::Etc::SourceParts=/dev/null
          -o "Dir::State::Lists=$APT/lists" -o "Dir::Cache=$APT/cache" -o APT::Architecture=amd64
          -o Debug::NoLocking=1)
    note "fetching the Debian 13 package lists for JUCE $VERSION"
    apt-get "${opts[@]}" -qq update || die "apt-get update of the trixie lists failed (is the network reachable?)"
    ( cd "$DEBS" && apt-get "${opts[@]}" -qq download "juce-modules-source=$VERSION" "juce-modules-source-data=$VERSION" ) \
        || die "downloading juce-modules-source $VERSION failed"
    for f in "${!SUMS[@]}"; do
        [ -f "$DEBS/$f" ] || die "expected $f after the download"
        got=$(sha256_of "$DEBS/$f")
        if [ "$got" != "${SUMS[$f]}" ]; then
            rm -f "$DEBS/$f"
            die "checksum mismatch for $f: got $got, expected ${SUMS[$f]}"
        fi
    done
fi

# Unpack into a fresh folder and move it into place only when complete, so a failed run never
# leaves a half-extracted tree that a later run would trust.
tmp="$DEPS/juce.tmp.$$"
rm -rf "$tmp"; mkdir -p "$tmp"
for f in "${!SUMS[@]}"; do
    dpkg-deb -x "$DEBS/$f" "$tmp" || { rm -rf "$tmp"; die "could not unpack $f"; }
done
[ -d "$tmp/usr/share/juce/modules/juce_core" ] || { rm -rf "$tmp"; die "unpacked JUCE has no modules folder"; }
rm -rf "$DEST"
mv "$tmp" "$DEST"
touch "$STAMP"
note "JUCE $VERSION ready in $DEST"
