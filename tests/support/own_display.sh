#!/usr/bin/env bash
# own_display.sh <command> [arguments...]
# Runs the command on an X display of its own, an Xvfb stopped and waited for afterwards, for the
# tests that type keys, need the keyboard focus or look for windows by title: no other test's
# window appears on their display (tests/support/private_xvfb.sh starts it). Exits with the
# command's status.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/private_xvfb.sh"

work=$(mktemp -d)
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_xvfb EXIT
xvfb_start "$work" 1920x1080x24 || exit 1

status=0
DISPLAY=":$xvfb_number" "$@" || status=$?
exit "$status"
