#!/usr/bin/env bash
# The application's process CPU while a voice plays into it: a noisy espeak-ng voice (pink noise
# under it, made with sox) played by jack-play into both inputs through a private JACK server on
# the dummy driver, the window on a virtual display in software rendering, AUTO on (the default).
# One line per width and theme:
#   bench/app_cpu_voice.sh [application] [seconds] [widths...]
# Defaults: build/release's application, 10 s, 1100 and 1760 px. With VELN_PERF_OUT=<prefix> set,
# each case is also recorded with perf (call graphs) into <prefix>-<width>-<theme>.data. Needs Xvfb, xwininfo, jackd2,
# jack-play, espeak-ng and sox (scripts/install-packages.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${1:-$root/build/release/app/VOQVELN_artefacts/Release/Standalone/VOQ-VELN}"
seconds="${2:-10}"
shift 2 2>/dev/null || shift $#
widths=("$@")
[ ${#widths[@]} -gt 0 ] || widths=(1100 1760)
[ -x "$app" ] || { echo "no application at $app (build it with scripts/build.sh)"; exit 1; }
for tool in Xvfb xwininfo jack-play espeak-ng sox; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-packages.sh installs it)"; exit 1; }
done
source "$root/tests/support/dummy_jack.sh"

work=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    jack_stop
    [ -z "${xvfb_pid:-}" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

# A minute of speech over steady noise, at 48 kHz stereo.
espeak-ng -v en -s 150 -w "$work/speech.wav" \
    "Noise removal works on speech like this, with pauses between the phrases. The fan keeps running under the voice."
sox "$work/speech.wav" -r 48000 -c 2 "$work/speech48.wav" pad 0 0.6 repeat 7
sox -n -r 48000 -c 2 "$work/noise.wav" synth 60 pinknoise vol 0.03
sox -m "$work/noise.wav" -v 0.6 "$work/speech48.wav" "$work/voice.wav" trim 0 60

mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$work/display" || { echo "Xvfb gave no display number:"; cat "$work/xvfb.log"; exit 1; }
display=":$number"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

jack_start "$work" 512

# run_case <width> <theme>
run_case() {
    local width="$1" theme="$2" home="$work/home-$1-$2"
    mkdir -p "$home/Documents/KESTRAM/VOQ" "$home/.VOQ-VELN"
    printf '%s' "$width" >"$home/Documents/KESTRAM/VOQ/window_VOQ-VELN.txt"
    printf '%s' "$theme" >"$home/Documents/KESTRAM/VOQ/theme.txt"
    cat >"$home/.VOQ-VELN/VOQ-VELN.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML

    HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY="$display" GSETTINGS_BACKEND=memory JACK_NO_START_SERVER=1 \
        "$app" >"$work/app.log" 2>&1 &
    local pid=$!
    pids+=("$pid")

    for _ in $(seq 1 100); do
        jack_lsp 2>/dev/null | grep -q '^VOQ-VELN:in_2$' && break
        sleep 0.1
    done

    jack-play "$work/voice.wav" >"$work/play.log" 2>&1 &
    local player=$!
    pids+=("$player")
    local ports=()
    for _ in $(seq 1 50); do
        mapfile -t ports < <(jack_lsp | grep '^jack-play' || true)
        [ ${#ports[@]} -ge 2 ] && break
        sleep 0.1
    done
    [ ${#ports[@]} -ge 2 ] || { echo "jack-play made no ports:"; cat "$work/play.log"; exit 1; }
    for port in "${ports[@]}"; do jack_disconnect "$port" system:playback_1 2>/dev/null || true; jack_disconnect "$port" system:playback_2 2>/dev/null || true; done
    jack_connect "${ports[0]}" VOQ-VELN:in_1
    jack_connect "${ports[1]}" VOQ-VELN:in_2

    sleep 3   # start-up work (fonts, first paints, device start) is not counted
    local before after
    before=$(cpu_ticks "$pid")
    if [ -n "${VELN_PERF_OUT:-}" ]; then
        # Profile instead of resting: perf's own work is in another process.
        perf record -F 499 --call-graph dwarf,16384 -p "$pid" -o "$VELN_PERF_OUT-$width-$theme.data" -- sleep "$seconds" >/dev/null 2>&1
    else
        sleep "$seconds"
    fi
    after=$(cpu_ticks "$pid")
    awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" -v w="$width" -v th="$theme" \
        'BEGIN { printf "voice, %s theme, at %d px: %.1f %% of one core over %d s\n", th, w, 100 * d / t / s, s }'
    kill "$player" 2>/dev/null || true; wait "$player" 2>/dev/null || true
    kill -INT "$pid"; wait "$pid" 2>/dev/null || true
}

for width in "${widths[@]}"; do
    for theme in dark light; do
        run_case "$width" "$theme"
    done
done
