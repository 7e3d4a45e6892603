#!/usr/bin/env bash
# Starts the application with a throw-away home folder on the current X display and checks that
# a top-level window of its own titled "VOQ-VELN" appears; then closes it and checks that the
# settings file was written where the README says.
set -euo pipefail
app="$1"
source "$(dirname "${BASH_SOURCE[0]}")/app_support.sh"
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-packages.sh installs it)"; exit 1; }

home=$(mktemp -d)
trap 'kill_app; rm -rf "$home"' EXIT
start_app "$app" "$home"
wait_window VOQ-VELN

# A polite quit (SIGINT reaches JUCE's quit handling), then the stored state must exist.
stop_app INT
settings="$home/.VOQ-VELN/VOQ-VELN.settings"
[ -f "$settings" ] || { echo "settings file $settings was not written"; ls -la "$home"; exit 1; }
grep -q 'filterState' "$settings" || { echo "settings file holds no processor state"; cat "$settings"; exit 1; }
echo "window VOQ-VELN opened; state saved to $settings"
