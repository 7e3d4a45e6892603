#!/usr/bin/env bash
# Builds the two classical noise suppressors the benchmarks compare against, as file-to-file
# commands, from Debian's speexdsp and WebRTC audio-processing packages:
#   speex_denoise [--frame-ms N] [--suppress DB] in.wav out.wav   (speexdsp preprocessor, denoiser only)
#   webrtc_ns [--level low|moderate|high|veryhigh] in.wav out.wav  (WebRTC AudioProcessing 0.3, NS only)
#   bench/peers/build.sh OUTDIR
# The -dev packages come with the bootstrap's package list (scripts/install-packages.sh); they are
# installed here when missing so that the script also works on its own.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
out="${1:?usage: bench/peers/build.sh OUTDIR}"
mkdir -p "$out"
if ! pkg-config --exists speexdsp webrtc-audio-processing sndfile 2>/dev/null; then
    sudo=""; [ "$(id -u)" = 0 ] || sudo="sudo"
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends \
        -o DPkg::Lock::Timeout=600 libspeexdsp-dev libwebrtc-audio-processing-dev libsndfile1-dev pkg-config >/dev/null
fi
# shellcheck disable=SC2046
gcc -O2 -Wall -o "$out/speex_denoise" "$here/speex_denoise.c" $(pkg-config --cflags --libs speexdsp sndfile) -lm
# shellcheck disable=SC2046
g++ -O2 -Wall -std=c++14 -o "$out/webrtc_ns" "$here/webrtc_ns.cc" \
    $(pkg-config --cflags --libs webrtc-audio-processing sndfile) -lpthread
echo "built $out/speex_denoise $out/webrtc_ns"
