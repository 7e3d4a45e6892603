#!/usr/bin/env bash
# check_ardour.sh LV2|VST3 <bundle> <LV2 URI | VST3 name>
# The bundle in Ardour 7, headless (ardour7-lua with the dummy backend): see ardour_session.lua,
# and no "patch:Set for unknown property" from Ardour.
# A VST3 is scanned first with Ardour's own scanner into the test's cache, as Ardour's window
# does before it lists one. Skipped (exit 77) where Ardour is not installed
# (scripts/install-packages.sh installs it).
set -euo pipefail
kind="$1"; bundle="$2"; id="$3"
command -v ardour7-lua >/dev/null || { echo "SKIP: ardour7-lua is not installed (Debian package ardour)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
mkdir -p "$HOME"
case "$kind" in
    LV2) export LV2_PATH="$(dirname "$bundle")" ;;
    VST3)
        scanner=$(ls /usr/lib/ardour*/ardour-vst3-scanner 2>/dev/null | head -n 1)
        [ -n "$scanner" ] || { echo "FAIL: Ardour's ardour-vst3-scanner is missing"; exit 1; }
        LD_LIBRARY_PATH="$(dirname "$scanner")" timeout 120 "$scanner" "$bundle" >"$work/scan.log" 2>&1 \
            || { cat "$work/scan.log"; echo "FAIL: Ardour's scanner refused $bundle"; exit 1; }
        # Ardour takes a cache only when it is newer than the module, to the second: a bundle
        # built a moment ago would otherwise not be listed.
        module=$(find "$bundle/Contents" -name '*.so' | head -n 1)
        find "$XDG_CACHE_HOME" -name '*.v3i' -exec touch -d "@$(( $(stat -c %Y "$module") + 2 ))" {} +
        export VST3_PATH="$(dirname "$bundle")" ;;
    *) echo "usage: check_ardour.sh LV2|VST3 <bundle> <id>"; exit 2 ;;
esac
out=$(VELN_PLUGIN_TYPE="$kind" VELN_PLUGIN="$id" VELN_SESSION_DIR="$work/session" \
    timeout 150 ardour7-lua "$(dirname "$0")/ardour_session.lua" 2>&1 || true)
printf '%s\n' "$out" | grep -E '^(PASS|FAIL|[a-zA-Z ]+: )' || true
printf '%s\n' "$out" | grep -qx PASS || { printf '%s\n' "$out" | tail -20; exit 1; }
# Ardour takes a plug-in's patch:Set only for properties the TTL lists, and warns about others.
if warned=$(printf '%s\n' "$out" | grep 'patch:Set for'); then
    echo "FAIL: Ardour rejected the plug-in's patch:Set messages:"; printf '%s\n' "$warned" | sort | uniq -c
    exit 1
fi
