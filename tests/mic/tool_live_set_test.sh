#!/usr/bin/env bash
# A live change: while noise runs through the microphone, `voq-veln-mic set reduction=0` brings
# the output up to the input's level in the same recording, with no restart of the microphone,
# and the setting is kept for its next start. Prints how long after the command the change
# showed in the recorded sound.
#   tool_live_set_test.sh <build folder> <measure tool>
set -euo pipefail
BUILD="$1" MEASURE="$2"
source "$(dirname "${BASH_SOURCE[0]}")/mic_tool_support.sh"
trap mic_tool_cleanup EXIT
mic_tool_setup "$BUILD"

sox -V1 -n -r 48000 -c 1 -b 32 -e float "$WORK/noise.wav" synth 7 pinknoise vol 0.05
"$MIC" source test_feed > /dev/null
"$MIC" enable
client=$(pgrep -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/microphone.conf" | head -n 1)
LATENCY=$("$MEASURE" latency "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2/VOQ-VELN-Mic.so")

# One run: record, send the change, judge. Returns the judge's status (3: the feed dropped out
# on a loaded machine).
run_case() {
    "$MIC" set reduction=18 > /dev/null
    rm -f "$WORK/rec.wav"
    pw-cat --record --rate 48000 --channels 2 --format f32 --target 0 -P '{ node.name = veln_test_rec }' "$WORK/rec.wav" &
    REC=$!
    mic_tool_extra_pids+=("$REC")
    pw_wait_node veln_test_rec
    for i in $(seq 50); do
        timeout 5 pw-link test_feed:monitor_MONO veln_test_rec:input_FL 2> /dev/null && break
        sleep 0.1
    done
    # Sample 0 of the recording is about now: the first link starts the recorder.
    linked=$(date +%s.%N)
    for i in $(seq 50); do
        timeout 5 pw-link voq_veln_mic:capture_MONO veln_test_rec:input_FR 2> /dev/null && break
        sleep 0.1
    done
    # Without both links the recording cannot tell anything (a loaded machine may refuse one).
    links=$(timeout 5 pw-link -l 2> /dev/null || true)
    if ! grep -q 'veln_test_rec:input_FR' <<< "$links" || ! grep -q 'veln_test_rec:input_FL' <<< "$links"; then
        echo "the recorder's two links are not both made:"
        echo "$links"
        kill -INT "$REC" 2> /dev/null
        return 3
    fi
    timeout 30 pw-cat --playback --target test_feed "$WORK/noise.wav" &
    PLAY=$!
    mic_tool_extra_pids+=("$PLAY")

    sleep 3.5   # AUTO has found the noise
    sent=$(date +%s.%N)
    "$MIC" set reduction=0
    wait "$PLAY"
    sleep 0.3
    kill -INT "$REC"
    for i in $(seq 50); do kill -0 "$REC" 2> /dev/null || break; sleep 0.1; done

    at=$(awk -v s="$sent" -v l="$linked" 'BEGIN { printf "%.3f", s - l }')
    status=0
    step=$("$MEASURE" step "$WORK/rec.wav" "$LATENCY" 1.5) || status=$?
    [ "$status" = 0 ] || { echo "$step"; return "$status"; }
    delay=$(awk -v a="$step" -v b="$at" 'BEGIN { printf "%d", (a - b) * 1000 }')
    echo "set sent at $at s of the recording, the output reached the input's level at $step s: $delay ms later (give or take one 21 ms cycle)"
    [ "$delay" -gt -30 ] || { echo "the change showed before it was sent: the measurement is broken"; return 1; }
    [ "$delay" -lt 1000 ] || { echo "the change took a second or more: not live"; return 4; }
}

# A run that cannot judge (3) or that saw no change within a second (4: seen on a loaded two-core
# machine, where one run in a row is slow) is run again; three in a row fail.
for attempt in 1 2 3; do
    status=0
    run_case || status=$?
    [ "$status" = 3 ] || [ "$status" = 4 ] || break
    echo "run $attempt: $([ "$status" = 3 ] && echo "the feed dropped out" || echo "no change within a second"); running again"
done
[ "$status" = 0 ] || { echo "the change did not show live"; exit 1; }

now=$(pgrep -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/microphone.conf" | head -n 1)
[ "$now" = "$client" ] || { echo "the microphone's process was restarted"; exit 1; }
grep -q '^reduction=0$' "$XDG_CONFIG_HOME/voq-veln/mic/microphone.settings" || { echo "the setting was not kept"; exit 1; }
"$MIC" status > "$WORK/status" || true
grep -q "reduction=0 " "$WORK/status" || { echo "status does not show the new setting:"; cat "$WORK/status"; exit 1; }
echo "live and kept"
