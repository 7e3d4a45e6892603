#!/usr/bin/env bash
# The microphone as users run it: the installed PipeWire drop-in on a private PipeWire daemon
# (no sound card), fed a noisy voice through a null sink, the virtual source recorded beside
# the input it received.
#   pipewire_mic_test.sh <build folder> <measure tool> <case>
#   cases: suppress (defaults), bypass (reduction 0, hum cut off), listen (listen 1)
set -euo pipefail

BUILD="$1" MEASURE="$2" CASE="$3"

for tool in pipewire wireplumber pw-cat pw-link pw-cli dbus-daemon espeak-ng sox; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is not installed (scripts/install-packages.sh installs it)"
        exit 77
    fi
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/veln-mic-XXXXXX")"
source "$(dirname "${BASH_SOURCE[0]}")/private_pipewire.sh"
REC=
cleanup() { [ -z "$REC" ] || stop_process "$REC"; pw_stop; rm -rf "$WORK"; }
trap cleanup EXIT

# The program installed as users install it.
cmake --install "$BUILD" --prefix "$WORK/prefix" --component plugins > "$WORK/install.log"
DROPIN="$WORK/prefix/share/voq-veln/pipewire/voq-veln-mic.conf"
PLUGIN="$WORK/prefix/lib/lv2/VOQ-VELN-Mic.lv2/VOQ-VELN-Mic.so"
[ -f "$DROPIN" ] && [ -f "$PLUGIN" ] || { echo "the install lacks the drop-in or the bundle"; exit 1; }
export LV2_PATH="$WORK/prefix/lib/lv2"

source "$(dirname "${BASH_SOURCE[0]}")/noisy_voice.sh"
make_noisy_voice "$WORK"

# The drop-in as installed, pointed at the test feed, with the case's settings.
set_control() { sed -i "s|\"$1\" = [^ ]*|\"$1\" = $2|" "$WORK/mic.conf"; }
sed 's|node.passive = true|node.passive = true\n                target.object = "test_feed"\n                stream.capture.sink = true|' \
    "$DROPIN" > "$WORK/mic.conf"
case "$CASE" in
    suppress) ;;
    bypass) set_control reduction 0.0; set_control humCut 0 ;;
    listen) set_control listen 1 ;;
    *) echo "unknown case $CASE"; exit 2 ;;
esac
grep -q 'target.object = "test_feed"' "$WORK/mic.conf" || { echo "the drop-in has no capture.props to point"; exit 1; }

LATENCY=$("$MEASURE" latency "$PLUGIN")
echo "the plug-in reports $LATENCY samples of latency"

# One run: start the daemon, play and record, judge. Returns the judge's status (3: the feed
# dropped out on a loaded machine). Called in a condition, so each failing step returns itself.
run_case() {
    pw_start "$WORK/mic.conf" || return 1
    pw_wait_node voq_veln_mic || return 1
    pw_wait_node test_feed || return 1

    pw-cat --record --rate 48000 --channels 2 --format f32 --target 0 -P '{ node.name = veln_test_rec }' "$WORK/rec.wav" &
    REC=$!
    pw_wait_node veln_test_rec || return 1
    for i in $(seq 50); do
        timeout 5 pw-link test_feed:monitor_MONO veln_test_rec:input_FL 2> /dev/null \
            && timeout 5 pw-link voq_veln_mic:capture_MONO veln_test_rec:input_FR 2> /dev/null && break
        sleep 0.1
    done
    sleep 0.3
    timeout 60 pw-cat --playback --target test_feed "$WORK/noisy.wav" || { echo "playback failed or hung"; exit 1; }
    sleep 0.5
    kill -INT "$REC"
    for i in $(seq 50); do kill -0 "$REC" 2> /dev/null || break; sleep 0.1; done
    stop_process "$REC"

    if ! pw_alive; then
        echo "the PipeWire daemon died:"
        tail -30 "$WORK/pipewire.log"
        exit 1
    fi

    "$MEASURE" "$CASE" "$WORK/rec.wav" "$LATENCY" "$SPEECH_START" "$SPEECH_END" "$LENGTH"
}

for attempt in 1 2 3; do
    status=0
    run_case || status=$?
    [ "$status" = 3 ] || exit "$status"
    echo "run $attempt: the feed dropped out; running again"
    pw_stop
    rm -rf "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME"
done
echo "the feed dropped out in every run"
exit 1
