#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the tools need.
# Does nothing (and needs no network) when they are all present already.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

[ -r /etc/debian_version ] || die "this project is set up for Debian 12; /etc/debian_version is missing"
grep -q '^12' /etc/debian_version || note "warning: expected Debian 12, found $(cat /etc/debian_version)"

PACKAGES=(
    build-essential cmake pkg-config ccache git patch
    libasound2-dev libjack-jackd2-dev
    libx11-dev libxext-dev libxinerama-dev libxrandr-dev libxcursor-dev
    libfreetype-dev libfontconfig1-dev libgl1-mesa-dev
    libpng-dev libjpeg-dev zlib1g-dev
    libflac-dev libvorbis-dev libogg-dev
    # The screen-reader bridge (ATK and the at-spi2 ATK bridge) and its test (a private AT-SPI
    # bus and pyatspi, the library screen readers read the desktop with).
    libatk1.0-dev libatk-bridge2.0-dev at-spi2-core python3-pyatspi
    libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev libexpat1-dev
    # libsndfile: the renderer's tests compare its reading of damaged and written files with ours.
    libsndfile1-dev
    liblilv-dev lv2-dev sordi
    xvfb xauth x11-utils xdotool jackd2
    # A window manager for the test that the application's size hints are followed (openbox).
    openbox
    # The backtraces of the cores a crashing test leaves (scripts/test.sh); python3 reads JACK's
    # server registry for the tests' dummy JACK servers (tests/support/dummy_jack.sh).
    gdb python3
    clang clang-format libclang-rt-14-dev
    parallel lilv-utils dpkg-dev lintian help2man
    # The package's checks: its metadata (desktop entry, AppStream) and a bare Debian 12 to
    # install it in; qemu-user runs the programs on an older processor model.
    desktop-file-utils appstream debootstrap qemu-user
    # The microphone plug-ins and their tests: LV2 headers, lilv hosts (jalv on a dummy JACK), a
    # private PipeWire with WirePlumber and D-Bus, and a spoken voice made with espeak-ng and sox.
    lv2-dev jalv jackd2
    pipewire pipewire-bin libspa-0.2-modules wireplumber dbus-daemon
    espeak-ng sox
    # bench/app_cpu.sh plays its voice into the application with jack-play.
    jack-tools
    # A DAW for the LV2 bundle's test (Ardour 7's headless ardour7-lua): about 65 MB to download.
    ardour
    # The measurement scripts in bench/ (STOI, noise steps, peers, the quality table): the
    # classical peers are built from speexdsp and WebRTC audio-processing, and the quality table's
    # voice is the recorded one alsa-utils ships.
    python3-numpy bc
    libspeexdsp-dev libwebrtc-audio-processing-dev libsndfile1-dev alsa-utils
)

missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

note "installing Debian packages: ${missing[*]}"
as_root apt-get update -qq || die "apt-get update failed (is the network reachable?)"
DEBIAN_FRONTEND=noninteractive as_root apt-get install -y -qq --no-install-recommends "${missing[@]}" \
    || die "apt-get install failed for: ${missing[*]}"
