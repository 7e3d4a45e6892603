# Sourced by the microphone tests: starts a private PipeWire with no sound card (its own runtime
# and config folders, the dummy driver, a null sink to feed), a private D-Bus and WirePlumber, and
# stops them all again on exit. Needs WORK (an empty folder) set before sourcing.

pw_started=()

# stop_process <pid>: TERM, then KILL if it has not gone after 5 s.
stop_process() {
    local i
    kill "$1" 2>/dev/null || return 0
    for i in $(seq 50); do
        kill -0 "$1" 2>/dev/null || break
        sleep 0.1
    done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

pw_stop() {
    local pid
    for pid in "${pw_started[@]}"; do
        stop_process "$pid"
    done
    pw_started=()
}

# pw_start <drop-in...>: the files are linked into the private pipewire.conf.d.
pw_start() {
    export XDG_RUNTIME_DIR="$WORK/run" XDG_CONFIG_HOME="$WORK/config" XDG_STATE_HOME="$WORK/state"
    export XDG_DATA_HOME="${XDG_DATA_HOME:-$WORK/data}"
    export PIPEWIRE_RUNTIME_DIR="$XDG_RUNTIME_DIR" PIPEWIRE_REMOTE=pipewire-0
    unset PIPEWIRE_CONFIG_DIR PULSE_SERVER
    mkdir -p "$XDG_RUNTIME_DIR" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d" "$XDG_STATE_HOME" "$XDG_DATA_HOME"
    chmod 700 "$XDG_RUNTIME_DIR"

    cat > "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/00-test-feed.conf" <<'CONF'
context.properties = {
    default.clock.rate = 48000
    default.clock.quantum = 1024
    default.clock.min-quantum = 1024
    default.clock.max-quantum = 1024
}
context.objects = [
    {   factory = adapter
        args = {
            factory.name     = support.null-audio-sink
            node.name        = "test_feed"
            node.description = "Test feed"
            media.class      = "Audio/Sink"
            audio.position   = [ MONO ]
            audio.rate       = 48000
            priority.session = 2000
        }
    }
]
CONF
    local f
    for f in "$@"; do
        ln -sf "$f" "$XDG_CONFIG_HOME/pipewire/pipewire.conf.d/"
    done

    dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
        > "$WORK/dbus.log" 2>&1 &
    pw_started+=($!)
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"

    pipewire > "$WORK/pipewire.log" 2>&1 &
    pw_started+=($!)
    local i
    for i in $(seq 50); do
        [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break
        sleep 0.1
    done
    [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || { echo "pipewire did not start:"; cat "$WORK/pipewire.log"; return 1; }

    wireplumber > "$WORK/wireplumber.log" 2>&1 &
    pw_started+=($!)
}

# pw_wait_node <node.name>: waits up to 10 s for the node to appear.
pw_wait_node() {
    local i
    for i in $(seq 100); do
        timeout 5 pw-cli ls Node 2>/dev/null | grep -q "node.name = \"$1\"" && return 0
        sleep 0.1
    done
    echo "node $1 did not appear"
    return 1
}

# pw_alive: the daemon still runs (it did not crash on a plug-in).
pw_alive() {
    kill -0 "${pw_started[1]}" 2>/dev/null
}
