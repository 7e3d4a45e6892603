#!/usr/bin/env bash
# Started where no window can be shown (no DISPLAY, or one no X server answers), the application
# says so on stderr and exits with status 1 instead of running unseen. (Without the X11 library
# itself: tests/install/check_minbase.sh.)
set -euo pipefail
app="$1"
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
failures=0
# A display number no X server on this machine has.
free=900
while [ -e "/tmp/.X11-unix/X$free" ] || [ -e "/tmp/.X$free-lock" ]; do free=$((free + 1)); done
# Without DISPLAY nothing may try :0 (upstream JUCE would): the application refuses to start
# even where an X server (another test's) holds :0.
displays=("" ":$free")
for display in "${displays[@]}"; do
    status=0
    if [ -z "$display" ]; then
        env -u DISPLAY HOME="$home" timeout 30 "$app" >"$home/out.log" 2>&1 || status=$?
        want='no X display to open the window on (DISPLAY is not set)'
    else
        HOME="$home" DISPLAY="$display" timeout 30 "$app" >"$home/out.log" 2>&1 || status=$?
        want="the X display \"$display\" could not be opened"
    fi
    if [ "$status" -eq 1 ] && grep -qF "$want" "$home/out.log"; then
        echo "DISPLAY='$display': status 1, \"$(grep -F "$want" "$home/out.log")\""
    else
        echo "FAIL: DISPLAY='$display': status $status, expected 1 and \"$want\""; cat "$home/out.log"
        failures=$((failures + 1))
    fi
done
[ "$failures" -eq 0 ]
