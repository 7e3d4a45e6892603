#!/usr/bin/env bash
# check_install.sh <build dir> <LV2 URI> <renderer expected: 0|1> <icon sizes ;-separated>
#                  <VST3 dir> <LV2 dir> [validator]
# Installs the build into a temporary prefix and checks what a desktop user gets. The install
# is staged with DESTDIR, so bundle folders configured as absolute paths (~/.vst3, ~/.lv2)
# land in the temporary folder too.
set -euo pipefail
build="$1"; uri="$2"; expect_render="$3"; sizes="${4//;/ }"; vst3_dir="$5"; lv2_dir="$6"; validator="${7:-}"
[ -n "$uri" ] && [ -n "$sizes" ] && [ -n "$vst3_dir" ] && [ -n "$lv2_dir" ] \
    || { echo "FAIL: the test was configured without the LV2 URI, icon sizes or bundle folders"; exit 1; }

work=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$pid" ] && wait "$pid" 2>/dev/null; rm -rf "$work"' EXIT
prefix="$work/prefix"
stage="$work/stage"
staged="$stage$prefix"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
need_file() { [ -f "$1" ] || fail "${1#"$stage"} is missing"; }
in_stage() { case "$1" in /*) echo "$stage$1" ;; *) echo "$staged/$1" ;; esac; }

DESTDIR="$stage" cmake --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1 \
    || { cat "$work/install.log"; echo "FAIL: cmake --install failed"; exit 1; }

# The programs.
[ -x "$staged/bin/voq-veln" ] || fail "bin/voq-veln is missing or not executable"
if [ "$expect_render" = 1 ]; then
    [ -x "$staged/bin/veln-render" ] || fail "bin/veln-render is missing or not executable"
fi

# The plug-in bundles.
vst3="$(in_stage "$vst3_dir")/VOQ-VELN.vst3"
lv2="$(in_stage "$lv2_dir")/VOQ-VELN.lv2"
need_file "$vst3/Contents/x86_64-linux/VOQ-VELN.so"
need_file "$vst3/Contents/Resources/moduleinfo.json"
for f in manifest.ttl dsp.ttl ui.ttl libVOQ-VELN.so; do need_file "$lv2/$f"; done
grep -qF "<$uri>" "$lv2/manifest.ttl" 2>/dev/null || fail "the LV2 manifest does not name <$uri>"

# Every installed binary is stripped: no symbol table beyond the dynamic one.
mapfile -t elves < <(find "$stage" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF && echo "$1"' _ {} \;)
[ "${#elves[@]}" -ge $((3 + expect_render)) ] || fail "only ${#elves[@]} binaries installed"
for bin in "${elves[@]}"; do
    readelf -S "$bin" | grep -qF ".symtab" && fail "${bin#"$stage"} is not stripped"
done

# The desktop entry.
entry="$staged/share/applications/voq-veln.desktop"
if [ -f "$entry" ]; then
    [ "$(head -n 1 "$entry")" = "[Desktop Entry]" ] || fail "the desktop entry does not start with [Desktop Entry]"
    for line in "Type=Application" "Name=VOQ-VELN" "Categories=AudioVideo;Audio;" "Icon=voq-veln" "Terminal=false"; do
        grep -qxF "$line" "$entry" || fail "the desktop entry has no line $line"
    done
    command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is missing (Debian package desktop-file-utils)"
    desktop-file-validate "$entry" >"$work/desktop.log" 2>&1 || { cat "$work/desktop.log"; fail "desktop-file-validate rejects the desktop entry"; }
    [ -s "$work/desktop.log" ] && { cat "$work/desktop.log"; fail "desktop-file-validate has remarks on the desktop entry"; }
    exec_line=$(sed -n 's/^Exec=//p' "$entry")
    [ "$exec_line" = "$prefix/bin/voq-veln" ] || fail "Exec is '$exec_line', not $prefix/bin/voq-veln"
else
    fail "share/applications/voq-veln.desktop is missing"
    exec_line=""
fi

# The licences beside the program: its own and the embedded typefaces'.
grep -q "GNU AFFERO GENERAL PUBLIC LICENSE" "$staged/share/doc/voq-veln/LICENSE" 2>/dev/null \
    || fail "share/doc/voq-veln/LICENSE is missing or not the AGPL"
grep -q "SIL Open Font License" "$staged/share/doc/voq-veln/OFL.txt" 2>/dev/null && grep -q "Poppins" "$staged/share/doc/voq-veln/OFL.txt" \
    || fail "share/doc/voq-veln/OFL.txt is missing or not the Poppins OFL"

# What else the binaries contain: FFTW, named with the version built into them.
third_party="$staged/share/doc/voq-veln/THIRD-PARTY"
for bin in "${elves[@]}"; do
    fftw=$(strings "$bin" | grep -m 1 -o 'fftw-3\.[0-9.]*[0-9]' || true)
    [ -z "$fftw" ] || grep -q "FFTW ${fftw#fftw-}," "$third_party" 2>/dev/null \
        || fail "${bin#"$stage"} contains $fftw, which share/doc/voq-veln/THIRD-PARTY does not name"
done
grep -q "General Public License version 2 or later" "$third_party" 2>/dev/null || fail "THIRD-PARTY does not give FFTW's licence"

# The AppStream entry, valid without the network, for this version and its desktop entry.
metainfo="$staged/share/metainfo/com.kestram.voq_veln.metainfo.xml"
if [ -f "$metainfo" ]; then
    command -v appstreamcli >/dev/null || fail "appstreamcli is missing (Debian package appstream)"
    appstreamcli validate --no-net --pedantic "$metainfo" >"$work/appstream.log" 2>&1 \
        || { cat "$work/appstream.log"; fail "appstreamcli rejects the metainfo file"; }
    grep -qE '^(I|W|E|P):' "$work/appstream.log" && { cat "$work/appstream.log"; fail "appstreamcli has remarks on the metainfo file"; }
    for want in '<launchable type="desktop-id">voq-veln.desktop</launchable>' '<screenshot type="default">' \
                "<release version=\"$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")\"" '<project_license>'; do
        grep -qF "$want" "$metainfo" || fail "the metainfo file has no $want"
    done
else
    fail "share/metainfo/com.kestram.voq_veln.metainfo.xml is missing"
fi

# The icons: PNG files of the size their folder names.
for size in $sizes; do
    icon="$staged/share/icons/hicolor/${size}x${size}/apps/voq-veln.png"
    if [ ! -f "$icon" ]; then fail "icon ${size}x${size} is missing"; continue; fi
    [ "$(od -An -tx1 -N8 "$icon" | tr -d ' \n')" = "89504e470d0a1a0a" ] || fail "icon ${size}x${size} is not a PNG"
    dims=$(od -An -tu1 -j16 -N8 "$icon" | awk '{ print $1*16777216+$2*65536+$3*256+$4 "x" $5*16777216+$6*65536+$7*256+$8 }')
    [ "$dims" = "${size}x${size}" ] || fail "icon ${size}x${size} is $dims"
done

# Exec starts the installed application (here its staged copy): its window appears, and it
# quits politely.
if [ -n "$exec_line" ] && [ "$failures" -eq 0 ]; then
    [ -n "${DISPLAY:-}" ] || { echo "FAIL: no DISPLAY to start the application on (run under xvfb-run)"; exit 1; }
    home="$work/home"; mkdir -p "$home"
    HOME="$home" XDG_CONFIG_HOME="$home/.config" "$stage$exec_line" >"$work/app.log" 2>&1 &
    pid=$!
    found=""
    for _ in $(seq 1 150); do
        kill -0 "$pid" 2>/dev/null || break
        # This process's own window: other tests may have theirs open on the same display.
        if xdotool search --all --pid "$pid" --name '^VOQ-VELN$' >/dev/null 2>&1; then found=yes; break; fi
        sleep 0.2
    done
    if [ -z "$found" ]; then
        fail "the desktop entry's Exec ($exec_line) opened no window titled VOQ-VELN"; cat "$work/app.log"
    fi
    kill -INT "$pid" 2>/dev/null || true
    for _ in $(seq 1 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
    kill -0 "$pid" 2>/dev/null && fail "the application did not quit on SIGINT"
    wait "$pid" 2>/dev/null || true
    pid=""
fi

# The installed bundles load in the validation host.
if [ -n "$validator" ]; then
    for bundle in "$vst3" "$lv2"; do
        HOME="$work/home" "$validator" "$bundle" --check parameters >"$work/validate.log" 2>&1 \
            || { fail "the installed $(basename "$bundle") does not load"; cat "$work/validate.log"; }
    done
fi

if [ "$failures" -gt 0 ]; then echo "$failures problem(s) in the installed tree"; exit 1; fi
echo "installed into $prefix (staged in $stage): application, renderer=$expect_render, VST3, LV2, ${#elves[@]} binaries stripped, desktop entry and metainfo validated, icons ($sizes)"
