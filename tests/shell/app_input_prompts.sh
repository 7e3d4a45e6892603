#!/usr/bin/env bash
# The application's first start as a user meets it, on the current X display:
#  - with no audio server and no sound card, the editor shows the no-input notice; a click on its
#    button opens the "Audio Settings" window;
#  - with JACK chosen (a dummy-driver server) the wrapper mutes the input until told; Tab to
#    "INPUT MUTED" over the meters and Space unmutes it, which the wrapper stores in its settings.
#    The prompt is the one notice: no bar of the wrapper's above the editor, so the window keeps
#    its size when the input is unmuted.
set -euo pipefail
app="$1"
source "$(dirname "${BASH_SOURCE[0]}")/app_support.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../support/dummy_jack.sh"
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-packages.sh installs it)"; exit 1; }

work=$(mktemp -d)
# The application, a JACK client in step 2, goes before its server.
trap 'kill_app; jack_stop; rm -rf "$work"' EXIT
# No server is started for the application in step 1, nor another test's used (a name of this
# run only, from jack_start).
export JACK_NO_START_SERVER=1 JACK_DEFAULT_SERVER="veln_prompts_$$"

window_of_app() { find_window "$app_pid" VOQ-VELN; }

# The editor's origin in the window: it is bottom-aligned, the frame's sides are equal.
editor_origin() {
    local w h
    read -r w h < <(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
    local side=$(((w - 1100) / 2))
    echo "$side $((h - side - 700))"
}

# 1. No audio server, no sound card.
home="$work/no-device"; mkdir -p "$home"
start_app "$app" "$home"
wait_window VOQ-VELN
sleep 1
win=$(window_of_app)
read -r ex ey < <(editor_origin "$win")
# The notice's button: 190 x 38 at (275, 305) in the 1100 x 700 design.
xdotool mousemove --window "$win" $((ex + 370)) $((ey + 324)) click 1
wait_window "Audio Settings" || { echo "the notice's button opened no audio settings"; exit 1; }
echo "no device: the notice's button opened the audio settings"
stop_app TERM

# 2. A JACK server: the wrapper's default is to mute the input.
jack_start "$work" 512

home="$work/jack"; mkdir -p "$home/.VOQ-VELN"
# The device chosen, nothing said about muting (the wrapper's own first choice of device is ALSA's).
cat >"$home/.VOQ-VELN/VOQ-VELN.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="512"/>
  </VALUE>
</PROPERTIES>
XML
start_app "$app" "$home"
wait_window VOQ-VELN
for _ in $(seq 1 50); do jack_lsp 2>/dev/null | grep -q '^VOQ-VELN:' && break; sleep 0.1; done
jack_lsp | grep -q '^VOQ-VELN:' || { echo "the application did not open the JACK device"; cat "$home/app.log"; exit 1; }
sleep 1
win=$(window_of_app)
# As a window manager does for a new window (Xvfb has none).
xdotool windowfocus --sync "$win"
geometry() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9x]*\).*/\1/p'; }
muted_size=$(geometry)
# Seventeen controls come before the badge in reading order (it comes after BYPASS TO COMPARE).
keys=(); for _ in $(seq 1 18); do keys+=(Tab); done
xdotool key --window "$win" --delay 60 "${keys[@]}" space
sleep 1
[ "$(geometry)" = "$muted_size" ] || { echo "the window was $muted_size while muted and $(geometry) unmuted"; exit 1; }
# The title bar and the frame alone around the 1100 x 700 editor: no bar of 30 px over it.
[ "${muted_size#*x}" -lt 740 ] || { echo "the window is $muted_size while muted: a bar over the editor"; exit 1; }
stop_app TERM
jack_stop
settings="$home/.VOQ-VELN/VOQ-VELN.settings"
grep -q '<VALUE name="shouldMuteInput" val="0"/>' "$settings" \
    || { echo "the input is still muted:"; grep shouldMuteInput "$settings" || cat "$settings"; exit 1; }
echo "JACK: INPUT MUTED unmuted from the keyboard, and the wrapper stored it"
