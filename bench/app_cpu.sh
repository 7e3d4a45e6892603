#!/usr/bin/env bash
# Measures the process CPU of the application over a window of seconds, the way a user runs it:
# its own window on a virtual display (software rendering), live audio through a private JACK
# server on the dummy driver, and a noisy spoken voice (espeak-ng over pink noise, played with
# jack-play) into both inputs, so that the spectrum, meters and readout move all the time.
#   bench/app_cpu.sh [application] [seconds] [widths] [themes] [auto]
# Defaults: build/release's application, 10 s, "1100 1760", "dark light", "on off". Prints one
# line per case: first the idle window (no audio device), then every width x theme x AUTO with
# the voice. Any case that cannot run as asked (no server, the application not on JACK, the
# voice not connected, the application gone) stops the script with a message and status 1.
# Needs Xvfb, xwininfo, jackd2, jack-tools, espeak-ng and sox (scripts/install-packages.sh).
# With APP_CPU_PERF=<file> set, perf records each measured stretch into <file>.<case> (the
# figures then include perf's own cost).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${1:-$root/build/release/app/VOQVELN_artefacts/Release/Standalone/VOQ-VELN}"
seconds="${2:-10}"
widths="${3:-1100 1760}"
themes="${4:-dark light}"
autos="${5:-on off}"
[ -x "$app" ] || { echo "no application at $app (build it with scripts/build.sh)"; exit 1; }
for tool in Xvfb xwininfo jack-play jack_lsp jack_connect espeak-ng sox; do
    command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-packages.sh installs it)"; exit 1; }
done
source "$root/tests/support/dummy_jack.sh"

work=$(mktemp -d)
app_pid=""
stop_app() {
    [ -n "$app_pid" ] || return 0
    kill -INT "$app_pid" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
}
# The application and the player (JACK clients) go first, then the server, then the display.
cleanup() {
    stop_app
    jack_stop || true
    [ -z "${xvfb_pid:-}" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

# A display of its own, whose number Xvfb picks among the free ones (-displayfd).
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$work/display" || { echo "Xvfb gave no display number:"; cat "$work/xvfb.log"; exit 1; }
display=":$number"

# The voice: a few sentences, repeated to outlast a case, over pink noise 24 dB below it.
voice="$work/voice.wav"
espeak-ng -w "$work/speech.wav" -s 150 \
    "The quick brown fox jumps over the lazy dog. A voice over steady noise, as a microphone hears it in a room with a fan."
sox -G "$work/speech.wav" -r 48000 -c 1 "$work/speech48.wav" pad 0.3 0.3 repeat $((seconds / 4 + 4))
length=$(soxi -D "$work/speech48.wav")
sox -n -r 48000 -c 1 "$work/noise.wav" synth "$length" pinknoise vol -24 dB
sox -G -m "$work/speech48.wav" "$work/noise.wav" "$voice" norm -3

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# state_file <settings> <device or empty> <auto 0/1>: the wrapper's settings with the device and
# the processor state (only AUTO set; everything else keeps its default).
state_file() {
    python3 - "$@" <<'PY'
import struct, sys
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
def encode(data):
    bits = 8 * len(data); text = str(len(data)) + "."
    for start in range(0, bits, 6):
        v = 0
        for k in range(6):
            bit = start + k
            if bit < bits and (data[bit // 8] >> (bit % 8)) & 1: v |= 1 << k
        text += alphabet[v]
    return text
path, device, auto = sys.argv[1], sys.argv[2], sys.argv[3]
doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<VOQVELN><PARAM id="auto" value="%s"/></VOQVELN>' % auto).encode()
block = b"VC2!" + struct.pack('<I', len(doc) + 1) + doc + b"\0"
setup = ''
if device:
    # The input unmuted, so the engine hears the voice.
    setup = ('  <VALUE name="audioSetup">\n    <DEVICESETUP deviceType="%s" audioOutputDeviceName="system" '
             'audioInputDeviceName="system" audioDeviceRate="48000" audioDeviceBufferSize="512"/>\n  </VALUE>\n'
             '  <VALUE name="shouldMuteInput" val="0"/>\n' % device)
open(path, "w").write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n%s  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n'
                      % (setup, encode(block)))
PY
}

# run_case <name> <width> <theme> <auto on/off> <device or empty>
run_case() {
    local name="$1" width="$2" theme="$3" auto="$4" device="$5"
    local home="$work/home-$name-$width-$theme-$auto"
    mkdir -p "$home/Documents/KESTRAM/VOQ" "$home/.VOQ-VELN"
    printf '%s' "$width" >"$home/Documents/KESTRAM/VOQ/window_VOQ-VELN.txt"
    printf '%s' "$theme" >"$home/Documents/KESTRAM/VOQ/theme.txt"
    state_file "$home/.VOQ-VELN/VOQ-VELN.settings" "$device" "$([ "$auto" = on ] && echo 1 || echo 0)"

    HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY="$display" GSETTINGS_BACKEND=memory \
        "$app" >"$work/app.log" 2>&1 &
    app_pid=$!

    for _ in $(seq 1 100); do
        xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"VOQ-VELN"' && break
        sleep 0.1
    done
    xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"VOQ-VELN"' \
        || { cat "$work/app.log"; fail "$name: no window of the application appeared"; }

    local player=""
    if [ -n "$device" ]; then
        for _ in $(seq 1 50); do jack_lsp 2>/dev/null | grep -q '^VOQ-VELN:in_2$' && break; sleep 0.1; done
        jack_lsp | grep -q '^VOQ-VELN:in_2$' || { cat "$work/app.log"; fail "$name: the application did not open the JACK device"; }
        # The player connects itself to the playback ports; the voice goes to the inputs instead.
        jack-play "$voice" >"$work/play.log" 2>&1 &
        player=$!
        jack_client "$player"
        local port=""
        for _ in $(seq 1 50); do
            port=$(jack_lsp 2>/dev/null | grep -E '^jack-play[^:]*:out_?1$' | head -n 1) || true
            [ -z "$port" ] || break
            sleep 0.1
        done
        [ -n "$port" ] || { cat "$work/play.log"; jack_lsp; fail "$name: jack-play has no output port"; }
        { jack_connect "$port" VOQ-VELN:in_1 && jack_connect "$port" VOQ-VELN:in_2; } \
            || fail "$name: the voice could not be connected to the application's inputs"
    fi

    sleep 3   # start-up work (fonts, first paints, device start) is not counted
    kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; fail "$name: the application exited"; }
    local before after
    before=$(cpu_ticks "$app_pid")
    if [ -n "${APP_CPU_PERF:-}" ]; then
        # A profile of the measured stretch: perf report -i <file>.<case>
        perf record -F 499 --call-graph dwarf,16384 -o "$APP_CPU_PERF.$name-$width-$theme-$auto" -p "$app_pid" -- sleep "$seconds" >/dev/null 2>&1
    else
        sleep "$seconds"
    fi
    after=$(cpu_ticks "$app_pid")
    if [ -n "$player" ]; then
        kill -0 "$player" 2>/dev/null || fail "$name: the voice ended before the measurement did"
        jack_lsp -c VOQ-VELN:in_1 | grep -q jack-play || fail "$name: the voice was disconnected"
    fi
    awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" -v n="$name" -v w="$width" -v th="$theme" -v a="$auto" \
        'BEGIN { printf "%-6s %4d px  %-5s AUTO %-3s  %5.1f %% of one core over %d s\n", n, w, th, a, 100 * d / t / s, s }'
    stop_app
    [ -z "$player" ] || { jack_stop_client "$player"; }
}

# Stops one client of the server and forgets it.
jack_stop_client() {
    stop_and_wait "$1"
    local kept=() p
    for p in "${jack_client_pids[@]}"; do [ "$p" = "$1" ] || kept+=("$p"); done
    jack_client_pids=("${kept[@]}")
}

run_case idle 1100 dark on ""

jack_start "$work" 512
for width in $widths; do
    for theme in $themes; do
        for auto in $autos; do
            run_case voice "$width" "$theme" "$auto" JACK
        done
    done
done
jack_stop
