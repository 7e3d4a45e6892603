#!/usr/bin/env bash
# With the microphone bundle missing, the user's PipeWire keeps running and keeps serving its
# other nodes, whichever way the microphone was set up:
#   tool_missing_bundle_test.sh <build folder> <case>
#   cases: tool     voq-veln-mic enable refuses with the reason; a microphone already on whose
#                   bundle then goes away fails in its own process, and status says why
#          drop-in  the installed drop-in, loaded by the daemon itself, with the bundle gone
set -euo pipefail
BUILD="$1" CASE="$2"
source "$(dirname "${BASH_SOURCE[0]}")/mic_tool_support.sh"
trap mic_tool_cleanup EXIT

# The daemon still passes sound through the test feed: a tone played into it comes out of its
# monitor.
feed_serves() {
    sox -V1 -n -r 48000 -c 1 -b 32 -e float "$WORK/tone.wav" synth 1.5 sine 440 vol 0.3
    pw-cat --record --rate 48000 --channels 1 --format f32 --target 0 -P '{ node.name = veln_test_rec }' "$WORK/rec.wav" &
    local rec=$!
    pw_wait_node veln_test_rec || return 1
    for i in $(seq 50); do
        timeout 5 pw-link test_feed:monitor_MONO veln_test_rec:input_MONO 2> /dev/null && break
        sleep 0.1
    done
    timeout 30 pw-cat --playback --target test_feed "$WORK/tone.wav" || { echo "playback into the feed failed"; return 1; }
    kill -INT "$rec"
    for i in $(seq 50); do kill -0 "$rec" 2> /dev/null || break; sleep 0.1; done
    stop_process "$rec"
    local rms
    rms=$(sox "$WORK/rec.wav" -n stat 2>&1 | awk '/RMS +amplitude/ { print $3 }')
    echo "the feed's monitor: RMS $rms"
    awk -v r="$rms" 'BEGIN { exit !(r > 0.1) }'
}

for dir in /usr/local/lib/lv2 /usr/lib/lv2; do
    if [ -e "$dir/VOQ-VELN-Mic.lv2" ]; then
        echo "skipped: a bundle is installed in $dir, so it cannot go missing here"
        exit 77
    fi
done

case "$CASE" in
    tool)
        mic_tool_setup "$BUILD"
        rm -rf "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2.away"
        mv "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2" "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2.away"
        status=0
        "$MIC" enable > "$WORK/out" 2>&1 || status=$?
        cat "$WORK/out"
        [ "$status" = 1 ] && grep -q "bundle VOQ-VELN-Mic.lv2 was not found" "$WORK/out" \
            || { echo "enable without the bundle did not refuse with the reason"; exit 1; }

        # On, then the bundle goes (a package removed): the client fails alone, again at each
        # restart of the supervisor.
        mv "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2.away" "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2"
        "$MIC" enable
        mv "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2" "$PREFIX/lib/lv2/VOQ-VELN-Mic.lv2.away"
        pkill -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/microphone.conf"
        for i in $(seq 100); do
            pw-cli ls Node | grep -q 'node.name = "voq_veln_mic"' || break
            sleep 0.1
        done
        sleep 2   # the supervisor's next attempt
        status=0
        "$MIC" status > "$WORK/status" || status=$?
        cat "$WORK/status"
        [ "$status" = 4 ] && grep -q "not running: the bundle VOQ-VELN-Mic.lv2 was not found" "$WORK/status" \
            || { echo "status did not say the bundle is missing"; exit 1; }
        ;;
    drop-in)
        cmake --install "$BUILD" --prefix "$WORK/prefix" --component plugins > "$WORK/install.log"
        cp "$WORK/prefix/share/voq-veln/pipewire/voq-veln-mic.conf" "$WORK/voq-veln-mic.conf"
        grep -q 'flags = \[ nofail \]' "$WORK/voq-veln-mic.conf" || { echo "the drop-in has no nofail"; exit 1; }
        export LV2_PATH="$WORK/nothing-here"
        pw_start "$WORK/voq-veln-mic.conf" || exit 1
        pw_wait_node test_feed || exit 1
        grep -i "filter-chain\|lv2" "$WORK/pipewire.log" | head -n 3 || true
        ;;
    *) echo "unknown case $CASE"; exit 2 ;;
esac

pw_alive || { echo "the PipeWire daemon died:"; tail -20 "$WORK/pipewire.log"; exit 1; }
feed_serves || { echo "the daemon no longer serves the feed"; exit 1; }
pw_alive || { echo "the PipeWire daemon died:"; tail -20 "$WORK/pipewire.log"; exit 1; }
echo "PipeWire kept running and serving without the bundle ($CASE)"
