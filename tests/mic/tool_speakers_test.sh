#!/usr/bin/env bash
# "VOQ-VELN speakers": a stereo Audio/Sink that plays to the chosen output with the noise
# removed. A noisy voice played into it is recorded beside what reaches the output and judged
# like the microphone (noise down, speech kept, delay = the reported latency and one cycle).
#   tool_speakers_test.sh <build folder> <measure tool>
set -euo pipefail
BUILD="$1" MEASURE="$2"
source "$(dirname "${BASH_SOURCE[0]}")/mic_tool_support.sh"
trap mic_tool_cleanup EXIT
mic_tool_setup "$BUILD"
make_noisy_voice "$WORK"

pw-cli create-node adapter '{ factory.name = support.null-audio-sink node.name = test_out
    node.description = "Test headphones" media.class = Audio/Sink audio.position = [ FL FR ]
    object.linger = true }' > /dev/null
pw_wait_node test_out
# The player's sound reaches the recorder through a sink's monitor as well, as the speakers'
# sound does through the headphones' monitor, so a monitor's own cycle is on both sides.
pw-cli create-node adapter '{ factory.name = support.null-audio-sink node.name = test_ref
    media.class = Audio/Sink audio.position = [ MONO ] object.linger = true }' > /dev/null
pw_wait_node test_ref
"$MIC" --speakers source "Test headphones" > /dev/null
"$MIC" enable --speakers
pw-cli ls Node | grep -A3 'node.name = "voq_veln_speakers"' | grep -q 'media.class = "Audio/Sink"' || { echo "no Audio/Sink voq_veln_speakers"; exit 1; }
pw-cli ls Port | grep -q 'port.alias = "VOQ-VELN speakers:playback_FR"' || pw-link -i | grep -q '^voq_veln_speakers:playback_FR$' \
    || { echo "the speakers are not stereo:"; pw-link -i; exit 1; }
# PipeWire 0.3.65's filter-chain hands a sink's sound to its output stream one graph cycle later
# (the test daemon's quantum is 1024), on top of the plug-in's own latency.
LATENCY=$(( $("$MEASURE" latency "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2/VOQ-VELN-Mic.so" 2> /dev/null) + 1024 ))

# link <from> <to>, retried while the ports appear.
link() {
    for i in $(seq 50); do
        timeout 5 pw-link "$1" "$2" 2> /dev/null && return 0
        sleep 0.1
    done
    echo "cannot link $1 to $2"
    return 1
}

pw-cat --record --rate 48000 --channels 2 --format f32 --target 0 -P '{ node.name = veln_test_rec }' "$WORK/rec.wav" &
REC=$!
mic_tool_extra_pids+=("$REC")
pw_wait_node veln_test_rec
link test_ref:monitor_MONO veln_test_rec:input_FL
link test_out:monitor_FL veln_test_rec:input_FR
pw-cat --playback --target 0 -P '{ node.name = veln_test_play }' "$WORK/noisy.wav" &
PLAY=$!
mic_tool_extra_pids+=("$PLAY")
pw_wait_node veln_test_play
# The speakers' own output goes to the test headphones (their `source`); the player feeds the
# speakers and the reference.
link veln_test_play:output_MONO test_ref:playback_MONO
link veln_test_play:output_MONO voq_veln_speakers:playback_FL
link veln_test_play:output_MONO voq_veln_speakers:playback_FR
pw-link -l | grep -A2 '^playback.voq_veln_speakers:output_FL' | grep -q '|-> test_out:playback_FL' \
    || { echo "the speakers do not play to the chosen output:"; pw-link -l; exit 1; }
timeout 60 wait "$PLAY" 2> /dev/null || wait "$PLAY"
sleep 0.5
kill -INT "$REC"
for i in $(seq 50); do kill -0 "$REC" 2> /dev/null || break; sleep 0.1; done

"$MEASURE" suppress "$WORK/rec.wav" "$LATENCY" "$SPEECH_START" "$SPEECH_END" "$LENGTH"
