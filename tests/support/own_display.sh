#!/usr/bin/env bash
# own_display.sh <command> [arguments...]
# Runs the command on an X display of its own, an Xvfb stopped and waited for afterwards, for the
# tests that type keys, need the keyboard focus or look for windows by title: no other test's
# window appears on their display. The number is a random one above 1000 (never :0, which Xlib
# takes when DISPLAY is unset), tried again when another server holds it; Xvfb writes it to
# -displayfd once it accepts connections. Exits with the command's status.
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

number=""
for _ in $(seq 10); do
    rm -f "$work/display"; mkfifo "$work/display"
    Xvfb ":$((1000 + RANDOM % 30000))" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp \
        3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb_pid=$!
    read -r -t 20 number <"$work/display" || true
    [ -z "$number" ] || break
    wait "$xvfb_pid" 2>/dev/null || true
    xvfb_pid=""
done
[ -n "$number" ] || { echo "FAIL: no Xvfb started:"; cat "$work/xvfb.log"; exit 1; }

status=0
DISPLAY=":$number" "$@" || status=$?
exit "$status"
