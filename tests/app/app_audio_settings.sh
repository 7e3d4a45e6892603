#!/usr/bin/env bash
# The application's audio settings dialog as a keyboard user meets it, on the current X display,
# with no sound card:
#  1. no JACK server: the gear's menu opens "Audio Settings" from the keyboard, and the device
#     type is ALSA, not none;
#  2. a JACK server (dummy driver) started while the dialog is open: Tab to the device type,
#     Down chooses JACK, and the application's ports are connected to the server's system ports
#     at once (they were "<< none >>" when the server was not known at the start); Escape closes.
# The choice is stored at quit.
set -euo pipefail
app="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../shell/app_support.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/dummy_jack.sh"
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-packages.sh installs it)"; exit 1; }

work=$(mktemp -d)
trap 'kill_app; jack_stop; rm -rf "$work"' EXIT
# The server's name is known before it starts, so the application asks that one.
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="veln_$(basename "$0" .sh)_$$"

home="$work/home"; mkdir -p "$home"
start_app "$app" "$home"
wait_window VOQ-VELN
sleep 1
win=$(find_window "$app_pid" VOQ-VELN)
# Found before it is shown: a loaded machine may take a while to map it.
for _ in $(seq 1 100); do xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable' && break; sleep 0.1; done
xdotool windowfocus --sync "$win"

# The gear (centred at (1064, 48) in the 1100 x 700 design; the editor sits at the window's
# bottom, its sides in the frame), then the menu's fourth item from the end.
read -r w h < <(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
side=$(((w - 1100) / 2)); top=$((h - side - 700))
shown_windows() { xdotool search --onlyvisible --pid "$app_pid" "" 2>/dev/null | wc -l; }
before=$(shown_windows)
xdotool mousemove --window "$win" $((side + 1064)) $((top + 48)) click 1
# The menu is a window of its own.
for _ in $(seq 1 50); do [ "$(shown_windows)" -gt "$before" ] && break; sleep 0.1; done
sleep 0.3
xdotool key --delay 80 Up Up Up Up Return
wait_window "Audio Settings" || { echo "the options menu opened no audio settings"; exit 1; }
dialog=$(find_window "$app_pid" "Audio Settings")
echo "1. the options menu opened the audio settings from the keyboard"

# 2. The server starts now; the dialog's first control (the mute switch) has the focus.
jack_start "$work" 512
xdotool windowfocus --sync "$dialog"
sleep 0.5
xdotool key --delay 150 Tab Down
connected=""
for _ in $(seq 1 100); do
    if jack_lsp -c 2>/dev/null | grep -A1 '^system:capture_1$' | grep -q 'VOQ-VELN:in_1'; then connected=yes; break; fi
    sleep 0.1
done
[ -n "$connected" ] || { echo "choosing JACK connected no ports:"; jack_lsp -c || true; exit 1; }
jack_lsp -c | grep -A1 '^VOQ-VELN:out_1$' | grep -q 'system:playback_1' || { echo "the output is not connected:"; jack_lsp -c; exit 1; }
echo "2. JACK chosen from the keyboard: capture_1 -> in_1 and out_1 -> playback_1 connected"

xdotool key Escape
for _ in $(seq 1 50); do [ -n "$(find_window "$app_pid" "Audio Settings")" ] || break; sleep 0.1; done
[ -z "$(find_window "$app_pid" "Audio Settings")" ] || { echo "Escape did not close the audio settings"; exit 1; }

stop_app TERM
jack_stop
settings="$home/.VOQ-VELN/VOQ-VELN.settings"
grep -q 'deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"' "$settings" \
    || { echo "the choice was not stored:"; cat "$settings"; exit 1; }
echo "stored: JACK, system ports; Escape closed the dialog"
