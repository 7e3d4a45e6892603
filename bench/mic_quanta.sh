#!/usr/bin/env bash
# The system microphone at small buffers: for each graph rate and quantum, a private PipeWire
# (tests/mic/private_pipewire.sh) runs the microphone as voq-veln-mic enables it, one minute
# of a noisy voice goes through it, and pw-profiler records every cycle. Prints per case the
# cycles in which the microphone's nodes did not finish (PipeWire's ERR), their CPU time per
# quantum (mean and the worst 0.1 %), and the first pass judged against the reported latency
# (the recording is at 48 kHz, so at 44.1 kHz the delay it shows is the latency times 48/44.1).
#   bench/mic_quanta.sh [build folder] [seconds]
# Defaults: build/release, 60. Needs what the microphone tests need (pipewire, wireplumber,
# espeak-ng, sox; scripts/install-packages.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${1:-$root/build/release}"
SECONDS_PLAYED="${2:-60}"
MEASURE="$BUILD/tests/mic/veln-mic-measure"
[ -x "$MEASURE" ] || { echo "no $MEASURE (build the tests with scripts/build.sh)"; exit 1; }
source "$root/tests/mic/mic_tool_support.sh"
trap mic_tool_cleanup EXIT

cmake --install "$BUILD" --prefix "$WORK/prefix" --component plugins > "$WORK/install.log"
MIC="$WORK/prefix/bin/voq-veln-mic"
LATENCY=$("$MEASURE" latency "$WORK/prefix/lib/lv2/VOQ-VELN-Mic.lv2/VOQ-VELN-Mic.so" 2> /dev/null)
export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share" VOQ_VELN_MIC_SUPERVISOR=self
mkdir -p "$HOME"
make_noisy_voice "$WORK"
repeats=$(awk -v l="$LENGTH" -v s="$SECONDS_PLAYED" 'BEGIN { r = int(s / l + 0.999); print (r > 1 ? r - 1 : 0) }')
sox -V1 "$WORK/noisy.wav" "$WORK/minute.wav" repeat "$repeats"

echo "load average: $(cut -d' ' -f1-3 /proc/loadavg), $(nproc) cores"
printf '%-6s %-7s %-5s %-8s %-12s %-12s %s\n' rate quantum ERR cycles "busy mean" "busy 99.9%" "first pass"
for rate in 48000 44100; do
    for quantum in 64 256 1024; do
        cat > "$WORK/01-clock.conf" << CONF
context.properties = {
    default.clock.rate = $rate
    default.clock.allowed-rates = [ $rate ]
    default.clock.quantum = $quantum
    default.clock.min-quantum = $quantum
    default.clock.max-quantum = $quantum
}
CONF
        pw_start "$WORK/01-clock.conf" > /dev/null || exit 1
        pw_wait_node test_feed > /dev/null || exit 1
        "$MIC" source test_feed > /dev/null
        "$MIC" enable > /dev/null
        ids=$(pw-cli ls Node | awk '/^\tid /{ id = $2; sub(",", "", id) } /node.name = "(capture\.)?voq_veln_mic"/ { print id }' | tr '\n' ' ')

        pw-cat --record --rate 48000 --channels 2 --format f32 --target 0 -P '{ node.name = veln_test_rec }' "$WORK/rec.wav" &
        rec=$!
        pw_wait_node veln_test_rec > /dev/null
        for i in $(seq 50); do
            timeout 5 pw-link test_feed:monitor_MONO veln_test_rec:input_FL 2> /dev/null \
                && timeout 5 pw-link voq_veln_mic:capture_MONO veln_test_rec:input_FR 2> /dev/null && break
            sleep 0.1
        done
        (cd "$WORK" && exec pw-profiler -o "$WORK/profiler.log" > /dev/null 2>&1) &
        profiler=$!
        sleep 0.5
        timeout $((SECONDS_PLAYED + 60)) pw-cat --playback --target test_feed "$WORK/minute.wav"
        sleep 0.3
        kill -INT "$profiler" "$rec" 2> /dev/null || true
        wait "$profiler" 2> /dev/null || true
        wait "$rec" 2> /dev/null || true

        # pw-profiler: 4 driver columns, then 8 per follower (id, signal, awake, finish, wait,
        # busy, status, 0); status 3 is a node that finished its cycle.
        stats=$(awk -F'\t' -v ids="$ids" '
            BEGIN { n = split(ids, list, " "); for (i = 1; i <= n; i++) ours[list[i]] = 1 }
            {
                cycle_busy = 0; seen = 0
                for (c = 5; c + 7 <= NF; c += 8) {
                    if (!($c in ours)) continue
                    seen = 1; cycle_busy += $(c + 5)
                    if ($(c + 6) != 3) errors++
                }
                if (seen) { cycles++; sum += cycle_busy; busy[cycles] = cycle_busy }
            }
            END {
                if (cycles == 0) { print "0 0 - -"; exit }
                for (i = 2; i <= cycles; i++) { v = busy[i]; j = i - 1; while (j >= 1 && busy[j] > v) { busy[j + 1] = busy[j]; j-- } busy[j + 1] = v }
                k = int(cycles * 0.999); if (k < 1) k = 1
                printf "%d %d %.1f %d\n", errors + 0, cycles, sum / cycles, busy[k]
            }' "$WORK/profiler.log")
        set -- $stats
        "$MEASURE" suppress "$WORK/rec.wav" "$(( LATENCY * 48000 / rate ))" "$SPEECH_START" "$SPEECH_END" "$LENGTH" > "$WORK/judged" 2>&1 || true
        judged=$(grep -c '^ok' "$WORK/judged" || true)
        delay=$(sed -n 's/^delay \([0-9]*\) samples.*/\1/p' "$WORK/judged")
        dropout=$(grep 'dropped out' "$WORK/judged" || true)
        printf '%-6s %-7s %-5s %-8s %-12s %-12s %s\n' "$rate" "$quantum" "$1" "$2" "$3 us" "$4 us" \
            "delay ${delay:-?} (reported $LATENCY at the graph rate, $(( LATENCY * 48000 / rate )) in the 48 kHz recording), $judged of 4 checks ok${dropout:+; $dropout}"
        "$MIC" disable > /dev/null
        pw_stop
        rm -rf "$XDG_RUNTIME_DIR" "$XDG_STATE_HOME" "$WORK/config" "$WORK/profiler.log" "$WORK/rec.wav"
    done
done
