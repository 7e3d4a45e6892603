#!/usr/bin/env bash
# End-to-end speed of veln-render against two classical noise suppressors on the same 60 s
# 48 kHz mono file, interleaved (each round runs all three once), median of ROUNDS rounds.
#   bench/peers.sh [RENDER]     RENDER: veln-render to measure (default build/release/bin/veln-render)
#   ROUNDS=5  PEERS_DIR=build/peers
# The peers (speexdsp's denoiser and WebRTC NS, file to file) are built from Debian's packages by
# bench/peers/build.sh; their wall time includes reading and writing the files, as ours does.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
render="${1:-$root/build/release/bin/veln-render}"
rounds="${ROUNDS:-5}"
peers="${PEERS_DIR:-$root/build/peers}"
[ -x "$render" ] || { echo "peers.sh: $render is not built" >&2; exit 1; }
command -v sox >/dev/null || { echo "peers.sh: needs sox" >&2; exit 1; }

if [ ! -x "$peers/speex_denoise" ] || [ ! -x "$peers/webrtc_ns" ]; then
    bash "$root/bench/peers/build.sh" "$peers" >/dev/null
fi

tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT

# 60 s of room noise with a 200 Hz "voice" switching on and off every half second, 16-bit.
sox -n -r 48000 -b 16 -c 1 "$tmp/noise.wav" synth 60 pinknoise vol 0.02
sox -n -r 48000 -b 16 -c 1 "$tmp/tone.wav" synth 60 sine 200 vol 0.2 tremolo 1 100
sox -m "$tmp/noise.wav" "$tmp/tone.wav" "$tmp/in.wav"

seconds_of() {   # wall seconds of one command
    local t0 t1
    t0=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    t1=$(date +%s.%N)
    echo "$t1 - $t0" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: > "$tmp/veln"; : > "$tmp/speex"; : > "$tmp/webrtc"
for _ in $(seq "$rounds"); do
    seconds_of "$render" --quiet "$tmp/in.wav" "$tmp/out-veln.wav" >> "$tmp/veln"
    seconds_of "$peers/speex_denoise" "$tmp/in.wav" "$tmp/out-speex.wav" >> "$tmp/speex"
    seconds_of "$peers/webrtc_ns" "$tmp/in.wav" "$tmp/out-webrtc.wav" >> "$tmp/webrtc"
done

veln=$(median < "$tmp/veln"); speex=$(median < "$tmp/speex"); webrtc=$(median < "$tmp/webrtc")
xrt() { echo "60 / $1" | bc -l; }
printf '60 s 48 kHz mono, median of %d interleaved rounds (wall time, files included)\n' "$rounds"
printf '%-12s %8s %10s\n' "program" "seconds" "x real time"
printf '%-12s %8.3f %10.1f\n' "veln-render" "$veln" "$(xrt "$veln")"
printf '%-12s %8.3f %10.1f\n' "speexdsp" "$speex" "$(xrt "$speex")"
printf '%-12s %8.3f %10.1f\n' "WebRTC NS" "$webrtc" "$(xrt "$webrtc")"
fastest=$(printf '%s\n%s\n' "$speex" "$webrtc" | sort -g | head -1)
printf 'veln-render / faster peer: %.2fx\n' "$(echo "$fastest / $veln" | bc -l)"
