# Sourced by the voq-veln-mic tests: the program installed as users install it into a prefix,
# a home of its own, and a private PipeWire (private_pipewire.sh) with the test feed. The tool
# supervises the microphone itself here (no systemd user manager in the test).
#   mic_tool_setup <build folder>   sets WORK, PREFIX, MIC (the tool) and starts PipeWire
# Callers set "trap mic_tool_cleanup EXIT" after sourcing.

for tool in pipewire wireplumber pw-cat pw-link pw-cli dbus-daemon espeak-ng sox; do
    if ! command -v "$tool" > /dev/null; then
        echo "skipped: $tool is not installed (scripts/install-packages.sh installs it)"
        exit 77
    fi
done

WORK="$(mktemp -d "${TMPDIR:-/tmp}/veln-mictool-XXXXXX")"
source "$(dirname "${BASH_SOURCE[0]}")/private_pipewire.sh"
source "$(dirname "${BASH_SOURCE[0]}")/noisy_voice.sh"

mic_tool_extra_pids=()
mic_tool_cleanup() {
    local pid
    [ -z "${MIC:-}" ] || "$MIC" disable > /dev/null 2>&1 || true
    [ -z "${MIC:-}" ] || "$MIC" --speakers disable > /dev/null 2>&1 || true
    for pid in "${mic_tool_extra_pids[@]}"; do stop_process "$pid"; done
    pw_stop
    rm -rf "$WORK"
}

mic_tool_setup() {
    cmake --install "$1" --prefix "$WORK/prefix" --component plugins > "$WORK/install.log"
    PREFIX="$WORK/prefix"
    MIC="$PREFIX/bin/voq-veln-mic"
    [ -x "$MIC" ] || { echo "the install has no voq-veln-mic"; exit 1; }
    export HOME="$WORK/home" XDG_DATA_HOME="$WORK/home/.local/share"
    mkdir -p "$HOME"
    export VOQ_VELN_MIC_SUPERVISOR=self
    unset LV2_PATH
    pw_start || exit 1
    pw_wait_node test_feed || exit 1
}

# Every file under the home, the runtime folder and the private config, one per line.
mic_tool_files() {
    (cd "$WORK" && find home run config state -type f -o -type l 2> /dev/null | grep -v '^run/pipewire-0' | sort)
}

# The pid of the PipeWire daemon (the one the test started).
pw_daemon_pid() { echo "${pw_started[1]}"; }
