#!/usr/bin/env bash
# own_display.sh <command> [arguments...]
# Runs the command on an X display of its own: an Xvfb that picks a free display number itself
# (-displayfd, so parallel tests never race for one), stopped and waited for afterwards. For the
# tests that type keys, need the keyboard focus or look for windows by title: no other test's
# window appears on their display. Exits with the command's status.
set -euo pipefail
command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing (scripts/install-packages.sh installs xvfb)"; exit 1; }

work=$(mktemp -d)
xvfb_pid=""
stop_xvfb() {
    if [ -n "$xvfb_pid" ]; then
        kill -TERM "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    rm -rf "$work"
}
trap stop_xvfb EXIT

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
number=""
read -r -t 20 number <"$work/display" || true
[ -n "$number" ] || { echo "FAIL: Xvfb gave no display number:"; cat "$work/xvfb.log"; exit 1; }

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
