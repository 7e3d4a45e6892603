#!/usr/bin/env bash
# Which microphone: `voq-veln-mic source` takes a device by its description, moves the running
# microphone to it without a restart and remembers it; when the device is removed status says
# it is gone, and when it comes back the microphone records from it again; `source default`
# goes back to the desktop's default.
#   tool_source_test.sh <build folder>
set -euo pipefail
BUILD="$1"
source "$(dirname "${BASH_SOURCE[0]}")/mic_tool_support.sh"
trap mic_tool_cleanup EXIT
mic_tool_setup "$BUILD"

# A second capture device, as a USB microphone would be.
add_device() {
    pw-cli create-node adapter '{ factory.name = support.null-audio-sink node.name = test_usb_mic
        node.description = "Test USB microphone" media.class = Audio/Source/Virtual
        audio.position = [ MONO ] object.linger = true }' > /dev/null
    pw_wait_node test_usb_mic
}
device_id() { pw-cli ls Node | awk '/^\tid /{ id = $2; sub(",", "", id) } /node.name = "test_usb_mic"/ { print id }'; }

# linked_to <node>: the microphone's capture stream records from it within 5 s.
linked_to() {
    for i in $(seq 50); do
        pw-link -l | grep -A1 '^capture.voq_veln_mic:input_MONO' | grep -q "|<- $1:" && return 0
        sleep 0.1
    done
    echo "the microphone does not record from $1:"
    pw-link -l
    return 1
}

add_device
"$MIC" enable
client=$(pgrep -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/microphone.conf" | head -n 1)
"$MIC" sources | grep -q "^test_usb_mic	Test USB microphone$" || { echo "sources does not list the device"; "$MIC" sources; exit 1; }

"$MIC" source "Test USB microphone"
grep -q '^source=test_usb_mic$' "$XDG_CONFIG_HOME/voq-veln/mic/microphone.settings" || { echo "the device was not remembered by its name"; exit 1; }
linked_to test_usb_mic
[ "$(pgrep -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/microphone.conf" | head -n 1)" = "$client" ] \
    || { echo "choosing the device restarted the microphone"; exit 1; }

pw-cli destroy "$(device_id)" > /dev/null
sleep 1
"$MIC" status > "$WORK/status" || true
grep -q "device: test_usb_mic, gone" "$WORK/status" || { echo "status does not say the device is gone:"; cat "$WORK/status"; exit 1; }

add_device
linked_to test_usb_mic
echo "followed the device out and back in"

# Remembered when the microphone's process starts again.
pkill -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/microphone.conf"
sleep 0.5
pw_wait_node voq_veln_mic > /dev/null
linked_to test_usb_mic

"$MIC" source default
grep -q '^source=$' "$XDG_CONFIG_HOME/voq-veln/mic/microphone.settings" || { echo "source default was not kept"; exit 1; }
default=$(pw-metadata 0 default.audio.source | sed -n 's/.*"name":"\([^"]*\)".*/\1/p' | tail -n 1)
[ -n "$default" ] && [ "$default" != test_usb_mic ] || { echo "the test needs a default source other than the device (it is \"$default\")"; exit 1; }
linked_to "$default"
echo "back on the default, $default"
