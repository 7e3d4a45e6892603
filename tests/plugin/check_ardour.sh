#!/usr/bin/env bash
# check_ardour.sh <LV2 bundle> <LV2 URI>
# The LV2 bundle in Ardour 7, headless (ardour7-lua with the dummy backend): see
# ardour_session.lua, and no "patch:Set for unknown property" from Ardour. Skipped (exit 77)
# where Ardour is not installed (scripts/install-packages.sh installs it).
set -euo pipefail
bundle="$1"; uri="$2"
command -v ardour7-lua >/dev/null || { echo "SKIP: ardour7-lua is not installed (Debian package ardour)"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME"
out=$(LV2_PATH="$(dirname "$bundle")" VELN_LV2_URI="$uri" VELN_SESSION_DIR="$work/session" \
    timeout 120 ardour7-lua "$(dirname "$0")/ardour_session.lua" 2>&1 || true)
printf '%s\n' "$out" | grep -E '^(PASS|FAIL|[a-zA-Z ]+: )' || true
printf '%s\n' "$out" | grep -qx PASS || { printf '%s\n' "$out" | tail -20; exit 1; }
# Ardour takes a plug-in's patch:Set only for properties the TTL lists, and warns about others.
if warned=$(printf '%s\n' "$out" | grep 'patch:Set for'); then
    echo "FAIL: Ardour rejected the plug-in's patch:Set messages:"; printf '%s\n' "$warned" | sort | uniq -c
    exit 1
fi
