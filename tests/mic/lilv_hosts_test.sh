#!/usr/bin/env bash
# The microphone bundle in lilv hosts that set control ports and nothing else: its description
# as lv2info reads it, lv2apply processing files (mono and stereo, parameters from the command
# line), and jalv on a dummy JACK server reporting the latency of both modes.
#   lilv_hosts_test.sh <bundle folder> <measure tool> <case>
#   cases: describe, lv2apply, jalv
set -euo pipefail

BUNDLE="$1" MEASURE="$2" CASE="$3"
URI=$(sed -n 's/^<\(.*-mic\)>$/\1/p' "$BUNDLE/manifest.ttl")
export LV2_PATH="$(dirname "$BUNDLE")"

need() {
    for tool in "$@"; do
        if ! command -v "$tool" > /dev/null; then
            echo "skipped: $tool is not installed (scripts/install-packages.sh installs it)"
            exit 77
        fi
    done
}

source "$(dirname "${BASH_SOURCE[0]}")/../support/dummy_jack.sh"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/veln-lilv-XXXXXX")"
# jalv is stopped and waited for before its server (jack_stop).
trap 'jack_stop; rm -rf "$WORK"' EXIT
export XDG_DATA_HOME="$WORK/data"   # no print file: AUTO

fail() { echo "FAILED: $*"; [ -f "$WORK/jalv.txt" ] && tail -20 "$WORK/jalv.txt"; exit 1; }

case "$CASE" in
describe)
    need lv2info
    for variant in "$URI" "$URI-stereo"; do
        lv2info "$variant" > "$WORK/info.txt" || fail "lv2info does not know $variant"
        for symbol in reduction threshold sensitivity smooth breath keepBreaths listen humCut auto quality latency; do
            grep -q "Symbol: *$symbol\$" "$WORK/info.txt" || fail "$variant has no port $symbol"
        done
        grep -q "Has latency: *yes, reported by port 10" "$WORK/info.txt" || fail "$variant reports no latency"
        [ "$(grep -c 'lv2core#toggled' "$WORK/info.txt")" = 4 ] || fail "$variant: not four toggled ports"
        [ "$(grep -c 'lv2core#enumeration' "$WORK/info.txt")" = 1 ] || fail "$variant: quality is no enumeration"
        ! grep -qi "AtomPort" "$WORK/info.txt" || fail "$variant has atom ports"
        grep -q "state#interface" "$WORK/info.txt" || fail "$variant has no state interface"
    done
    echo "ok: both plug-ins described with every parameter, latency, toggles, the latency choice and no atom port"
    ;;
lv2apply)
    need lv2apply espeak-ng sox
    source "$(dirname "${BASH_SOURCE[0]}")/noisy_voice.sh"
    LATENCY=$("$MEASURE" latency "$BUNDLE/VOQ-VELN-Mic.so")
    make_noisy_voice "$WORK"

    lv2apply -i "$WORK/noisy.wav" -o "$WORK/out.wav" "$URI"
    sox -V1 -M "$WORK/noisy.wav" "$WORK/out.wav" "$WORK/pair.wav"
    "$MEASURE" suppress "$WORK/pair.wav" "$LATENCY" "$SPEECH_START" "$SPEECH_END" "$LENGTH"

    lv2apply -c reduction 0 -c humCut 0 -i "$WORK/noisy.wav" -o "$WORK/out.wav" "$URI"
    sox -V1 -M "$WORK/noisy.wav" "$WORK/out.wav" "$WORK/pair.wav"
    "$MEASURE" bypass "$WORK/pair.wav" "$LATENCY" "$SPEECH_START" "$SPEECH_END" "$LENGTH"

    # The stereo plug-in in STUDIO: each channel passes through one (longer) frame late.
    make_noisy_voice "$WORK" 2
    lv2apply -c reduction 0 -c humCut 0 -c quality 1 -i "$WORK/noisy.wav" -o "$WORK/out.wav" "$URI-stereo"
    for channel in 1 2; do
        sox -V1 -M "$WORK/noisy.wav" "$WORK/out.wav" "$WORK/pair.wav" remix "$channel" "$((channel + 2))"
        "$MEASURE" bypass "$WORK/pair.wav" "$((LATENCY * 2))" "$SPEECH_START" "$SPEECH_END" "$LENGTH"
    done
    ;;
jalv)
    need jalv stdbuf
    jack_start "$WORK" 1024
    mkfifo "$WORK/commands"
    # Line-buffered, so its answers can be read while it runs.
    stdbuf -oL jalv -p -c humCut=0 "$URI" < "$WORK/commands" > "$WORK/jalv.txt" 2>&1 &
    jack_client $!
    exec 3> "$WORK/commands"

    # wait_for <text>: up to 20 s for jalv to print it, asking for the outputs meanwhile.
    wait_for() {
        local i
        for i in $(seq 100); do
            grep -q "$1" "$WORK/jalv.txt" && return 0
            echo "monitors" >&3
            sleep 0.2
        done
        return 1
    }
    wait_for "latency = 512.0" || fail "jalv did not report 512 samples of latency in LIVE"
    echo "set quality 1" >&3
    wait_for "latency = 1024.0" || fail "no latency of 1024 after choosing STUDIO"
    echo "set reduction 0" >&3
    wait_for "reduction = 0.0" || fail "jalv did not set reduction"
    exec 3>&-
    jack_stop
    cat "$WORK/jalv.txt"
    grep -q "humCut = 0.0" "$WORK/jalv.txt" || fail "jalv did not set humCut from its command line"
    echo "ok: jalv runs the plug-in with control ports alone; STUDIO reports 1024 samples"
    ;;
*)
    echo "unknown case $CASE"
    exit 2
    ;;
esac
