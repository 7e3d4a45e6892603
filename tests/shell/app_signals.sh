#!/usr/bin/env bash
# SIGTERM and SIGHUP (logout, kill, the desktop shutting down) quit the application as its close
# button does: exit status 0 and the processor state in the settings file.
set -euo pipefail
app="$1"
source "$(dirname "${BASH_SOURCE[0]}")/app_support.sh"

home=$(mktemp -d)
trap 'kill_app; rm -rf "$home"' EXIT

for signal in TERM HUP; do
    rm -rf "${home:?}"/.VOQ-VELN
    start_app "$app" "$home"
    wait_window "VOQ-VELN"
    stop_app "$signal"
    [ "$app_status" = 0 ] || { echo "SIG$signal: exit status $app_status, expected 0"; cat "$home/app.log"; exit 1; }
    settings="$home/.VOQ-VELN/VOQ-VELN.settings"
    grep -q 'name="filterState"' "$settings" 2>/dev/null \
        || { echo "SIG$signal: no processor state saved in $settings"; cat "$settings" 2>/dev/null; exit 1; }
    echo "SIG$signal: quit with status 0, state saved"
done
