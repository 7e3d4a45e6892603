#!/usr/bin/env bash
# Fetches JUCE 8.0.6 from Debian 13's juce-modules-source packages without installing them:
# a private apt configuration downloads the two .deb files, their SHA-256 sums are checked
# against the pinned values, and they are unpacked into .deps/juce. The archive addresses and
# keyring are copied from this machine's own Debian sources, so none is written here.
# Every patch listed in PATCHES is then applied in order (each patch's header says what it
# mends); the patched file's SHA-256 is checked before and after, so a changed upstream file
# fails loudly. A tree unpacked before a patch existed is patched in place on the next run; one
# patched by an earlier version of a patch is unpacked again from the cached packages.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

VERSION="8.0.6+ds-2"
declare -A SUMS=(
    [juce-modules-source_8.0.6+ds-2_amd64.deb]=a57ea8fd7b7c9e213b04737c8f28cee7a4fdb0930fce16dae28f822965a5872e
    [juce-modules-source-data_8.0.6+ds-2_all.deb]=ecc4a578b6927a59b7805839a955697242a4848a66fbe9ac99c9405cb7df3b91
)

DEST="$DEPS/juce"
STAMP="$DEST/.complete-$VERSION"

# One line per patch, applied in this order: the patch in scripts/patches, the one file it
# changes (inside the unpacked tree), that file's SHA-256 before and after.
PATCHES=(
    "juce-lv2-client.patch usr/share/juce/modules/juce_audio_plugin_client/juce_audio_plugin_client_LV2.cpp fa1e2f9175a029753e33c4ad460a890880b11bf2e8644b7c10f997851378845c 0d3d3d8d9ce6eda1f40af95171b770d6fc9584044ce3bb1da6ec6f1c1e67ca4d"
    "juce-vst3-client.patch usr/share/juce/modules/juce_audio_plugin_client/juce_audio_plugin_client_VST3.cpp 7ef5925e3b3a478d1f9fe5dc9e1379ddda2a5aa77648b2be559ae22123ec8236 3f6984f4f3d8280e97474809b73c02a529522f6c1ed8ef8d587ad599aded21ad"
    "juce-vblank-listeners.patch usr/share/juce/modules/juce_gui_basics/windows/juce_ComponentPeer.h 26db68a8cea5c747eff82b18c62e1ddd32e3e9c9eb293f3c75c602f4a352216a e3bccb0e12edc824d7b30ce74972df903e0ada4d28e15b6130466c2b30cfc6da"
    "juce-linux-idle-vblank.patch usr/share/juce/modules/juce_gui_basics/native/juce_Windowing_linux.cpp c8d391f79014c97c1fc14609e3d72006eb8f5bb52dc787d6f689c9dd8274c396 53c96b105e2db9badb212dfc67b4fe5f2d618b0861900176d0c9889caa9e1548"
    "juce-plugin-no-early-display.patch usr/share/juce/modules/juce_audio_plugin_client/detail/juce_LinuxMessageThread.h e0427567706b79f4607ca6b36ced68dcff84c5ded4f4813e31e313cf5a6b880b a0f8445bfacc629e41813fed3bbf45b6f508b2c9be6abf6a16084fc44581c29a"
    "juce-linux-no-default-display.patch usr/share/juce/modules/juce_gui_basics/native/juce_XWindowSystem_linux.cpp 65d1ea960c64e6c13258490599994994dcce2cc1f3d51199b37612b6b9fa2122 240f211d81f51326bd5b9fe9ca1566774beda04d54b02d53228d45a4d90d317d"
)

# Applies one patch to the JUCE tree $1 unless its file is patched already. The result is
# written beside the file and moved over it only when its checksum is the expected one.
apply_patch() {
    local tree="$1" name="$2" rel="$3" before="$4" after="$5"
    local patch="$ROOT/scripts/patches/$name" file="$tree/$rel" got
    [ -f "$patch" ] || die "$patch is missing"
    [ -f "$file" ] || die "$file is missing from the unpacked JUCE"
    got=$(sha256_of "$file")
    [ "$got" = "$after" ] && return 0
    [ "$got" = "$before" ] \
        || die "$rel has checksum $got, neither the one $name was made for nor the patched one; update scripts/patches/$name and its sums"
    command -v patch >/dev/null || die "the 'patch' program is missing (Debian package patch)"
    local out="$file.patched.$$"
    if ! patch --quiet --force --no-backup-if-mismatch -r - -o "$out" "$file" "$patch" >/dev/null; then
        rm -f "$out"
        die "applying $patch failed"
    fi
    got=$(sha256_of "$out")
    if [ "$got" != "$after" ]; then
        rm -f "$out"
        die "the patched $rel has checksum $got, expected $after"
    fi
    mv "$out" "$file"
    note "applied $name to JUCE"
}

# Applies every listed patch to the tree $1; a patch file that is not listed is an error, so
# none is silently left out.
patch_tree() {
    local entry name listed=" " f
    for entry in "${PATCHES[@]}"; do
        # shellcheck disable=SC2086
        set -- "$1" $entry
        apply_patch "$@"
        listed+="$2 "
    done
    for f in "$ROOT"/scripts/patches/*.patch; do
        [ -e "$f" ] || continue
        name=$(basename "$f")
        [[ "$listed" == *" $name "* ]] || die "scripts/patches/$name is not listed in PATCHES of ${BASH_SOURCE[0]}"
    done
}

# True when every listed file of the tree $1 is either as unpacked or as patched.
tree_is_patchable() {
    local entry got
    for entry in "${PATCHES[@]}"; do
        # shellcheck disable=SC2086
        set -- "$1" $entry
        got=$(sha256_of "$1/$3" 2>/dev/null) || return 1
        [ "$got" = "$4" ] || [ "$got" = "$5" ] || return 1
    done
}

if [ -f "$STAMP" ]; then
    if tree_is_patchable "$DEST"; then
        patch_tree "$DEST"
        exit 0
    fi
    # Patched by an earlier version of a patch: unpacked again from the cached packages.
    note "the unpacked JUCE was patched by an earlier version of a patch; unpacking it again"
    rm -f "$STAMP"
fi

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
( patch_tree "$tmp" ) || { rm -rf "$tmp"; exit 1; }
rm -rf "$DEST"
mv "$tmp" "$DEST"
touch "$STAMP"
note "JUCE $VERSION ready in $DEST"
