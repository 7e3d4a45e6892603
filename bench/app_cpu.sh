#!/usr/bin/env bash
# Measures the process CPU of the application over a window of seconds, the way a user runs it:
# its own window on a virtual display at a given width, once idle with no audio device and once
# with live audio through a private JACK server on the dummy driver. Prints one line per case.
#   bench/app_cpu.sh [application] [width] [seconds]
# Defaults: build/release's application, 1100, 10. The live cases run once with the dummy
# driver's silent capture and once with a metronome's clicks connected to the inputs. Needs
# Xvfb, xwininfo and jackd2 (the project's scripts/install-packages.sh installs them).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
app="${1:-$root/build/release/app/VOQVELN_artefacts/Release/Standalone/VOQ-VELN}"
width="${2:-1100}"
seconds="${3:-10}"
[ -x "$app" ] || { echo "no application at $app (build it with scripts/build.sh)"; exit 1; }
source "$root/tests/support/dummy_jack.sh"

work=$(mktemp -d)
pids=()
# The application and the metronome (JACK clients) go first, then the server, then the display.
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
    for p in "${pids[@]}"; do wait "$p" 2>/dev/null || true; done
    jack_stop
    [ -z "${xvfb_pid:-}" ] || { kill "$xvfb_pid" 2>/dev/null || true; wait "$xvfb_pid" 2>/dev/null || true; }
    rm -rf "$work"
}
trap cleanup EXIT

# A display of its own, whose number Xvfb picks (-displayfd): no race with another run for one.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1200x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 number <"$work/display" || { echo "Xvfb gave no display number:"; cat "$work/xvfb.log"; exit 1; }
display=":$number"

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# run_case <name> <deviceType or empty> [signal]
run_case() {
    local name="$1" device="$2" signal="${3:-}" home="$work/home-$1"
    mkdir -p "$home/Documents/KESTRAM/VOQ" "$home/.VOQ-VELN"
    printf '%s' "$width" >"$home/Documents/KESTRAM/VOQ/window_VOQ-VELN.txt"

    if [ -n "$device" ]; then
        # The wrapper's stored device set-up; the input stays unmuted, so the engine sees input.
        cat >"$home/.VOQ-VELN/VOQ-VELN.settings" <<XML
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="$device" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="512"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
    fi

    HOME="$home" XDG_CONFIG_HOME="$home/.config" DISPLAY="$display" GSETTINGS_BACKEND=memory JACK_NO_START_SERVER=1 \
        JACK_DEFAULT_SERVER="${JACK_DEFAULT_SERVER:-default}" "$app" >"$work/$name.log" 2>&1 &
    local pid=$!
    pids+=("$pid")

    for _ in $(seq 1 100); do
        xwininfo -display "$display" -root -tree 2>/dev/null | grep -q '"VOQ-VELN"' && break
        sleep 0.1
    done

    if [ -n "$signal" ]; then
        # A metronome's clicks into both inputs: the spectrum, meters and readout move all the time.
        jack_metro --bpm 240 --frequency 880 --duration 120 --name metro >"$work/metro.log" 2>&1 &
        pids+=($!)
        for _ in $(seq 1 50); do jack_lsp 2>/dev/null | grep -q '^VOQ-VELN:in_2$' && jack_lsp | grep -q '^metro:' && break; sleep 0.1; done
        local port
        port=$(jack_lsp | grep '^metro:' | head -n 1)
        jack_connect "$port" VOQ-VELN:in_1 && jack_connect "$port" VOQ-VELN:in_2
    fi

    sleep 3   # start-up work (fonts, first paints, device start) is not counted
    local before after
    before=$(cpu_ticks "$pid")
    sleep "$seconds"
    after=$(cpu_ticks "$pid")
    awk -v d=$((after - before)) -v t="$ticks" -v s="$seconds" -v n="$name" -v w="$width" \
        'BEGIN { printf "%s at %d px: %.1f %% of one core over %d s\n", n, w, 100 * d / t / s, s }'
    kill -INT "$pid"; wait "$pid" 2>/dev/null || true
}

run_case idle ""

jack_start "$work" 512
run_case live JACK
run_case live-clicks JACK signal
for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; wait "$p" 2>/dev/null || true; done
pids=()
jack_stop
