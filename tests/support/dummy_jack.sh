# shellcheck shell=bash
# A private JACK server on the dummy driver, for the tests and benchmarks that need one. Sourced:
#   jack_start <work folder> [period]   starts `jackd -d dummy` (48 kHz) under a server name of
#                                        this run only, exports JACK_DEFAULT_SERVER and
#                                        JACK_NO_START_SERVER, and waits until it answers
#   jack_client <pid>                    a client process, stopped before the server
#   jack_stop                            stops the clients and waits for them, then the server,
#                                        and fails when the server left its registry entry
# Call jack_stop at the end (a leak then fails the test) and in the script's EXIT trap (a second
# call does nothing). Every failure is loud: a test that cannot have its server fails, it does
# not skip.
#
# JACK keeps a machine-wide registry of 8 servers in /dev/shm and frees the entry of a server
# that died without unregistering only when a server of the same name starts. A server stopped
# while its clients die with it waits for them, dies of SIGPIPE and leaks its entry, so the
# clients go first. Entries leaked by earlier runs of these scripts (names starting veln_) are
# taken back before a server starts, by starting and stopping a server of that name.

jack_server_pid=""
jack_client_pids=()
jack_work=""

# The registry's entries, one "<pid> <alive|dead> <name>" line each (layout of jack2's shm.h:
# a 24-byte header, then 8 entries of a pid and a 257-byte name, 264 bytes each).
jack_registry() {
    python3 - <<'PY'
import os, struct
try:
    data = open("/dev/shm/jack-shm-registry", "rb").read()
except OSError:
    raise SystemExit(0)
magic, = struct.unpack_from("<I", data, 0) if len(data) >= 24 else (0,)
header_length, = struct.unpack_from("<i", data, 16) if len(data) >= 24 else (0,)
if magic != 0x4A41434B or header_length != 24 + 8 * 264:
    print("0 unknown (not the registry layout of jack2 1.9: entries not read)")
    raise SystemExit(0)
for i in range(8):
    offset = 24 + 264 * i
    if len(data) < offset + 264:
        break
    pid, = struct.unpack_from("<i", data, offset)
    name = data[offset + 4:offset + 264].split(b"\0")[0].decode(errors="replace")
    if pid == 0:
        continue
    try:
        os.kill(pid, 0)
        state = "alive"
    except ProcessLookupError:
        state = "dead"
    except PermissionError:
        state = "alive"
    # Registered as jack-<uid>:<name>:
    print(pid, state, name.split(":", 1)[-1].rstrip(":"))
PY
}

# stop_and_wait <pid>: SIGTERM, then up to 10 s for it to exit, then SIGKILL.
stop_and_wait() {
    kill -TERM "$1" 2>/dev/null || true
    for _ in $(seq 100); do kill -0 "$1" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Takes back the entries that earlier runs of these scripts leaked.
jack_reclaim_leaked() {
    local pid state name
    while read -r pid state name; do
        if [ "$state" != dead ] || [[ "$name" != veln[_-]* ]]; then continue; fi
        jackd --no-realtime -n "$name" -d dummy -r 48000 -p 256 >/dev/null 2>&1 &
        local reclaim=$!
        JACK_DEFAULT_SERVER="$name" jack_wait -w -t 5 >/dev/null 2>&1 || true
        stop_and_wait "$reclaim"
        # The semaphores of the dead server's clients, left in /dev/shm with it.
        rm -f "/dev/shm/jack_sem.$(id -u)_${name}_"*
        echo "took back the JACK server entry of $name (pid $pid), leaked by an earlier run"
    done < <(jack_registry)
}

jack_start() {
    jack_work="$1"
    local period="${2:-1024}"
    for tool in jackd jack_wait python3; do
        command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing (scripts/install-packages.sh installs it)"; exit 1; }
    done
    jack_reclaim_leaked
    JACK_DEFAULT_SERVER="veln_$(basename "$0" .sh)_$$"
    export JACK_DEFAULT_SERVER JACK_NO_START_SERVER=1
    jackd --no-realtime -d dummy -r 48000 -p "$period" >"$jack_work/jackd.log" 2>&1 &
    jack_server_pid=$!
    if ! jack_wait -w -t 20 >/dev/null 2>&1; then
        # jackd may still be writing its refusal when jack_wait gives up: up to 5 s to exit.
        for _ in $(seq 50); do kill -0 "$jack_server_pid" 2>/dev/null || break; sleep 0.1; done
        echo "FAIL: the dummy JACK server $JACK_DEFAULT_SERVER did not start:"; cat "$jack_work/jackd.log"
        if grep -q "Too many servers already active" "$jack_work/jackd.log"; then
            echo "JACK's server registry is full (8 servers per machine); its entries:"; jack_registry
        fi
        exit 1
    fi
}

jack_client() { jack_client_pids+=("$1"); }

jack_stop() {
    [ -n "$jack_server_pid" ] || return 0
    local pid
    for pid in "${jack_client_pids[@]}"; do stop_and_wait "$pid"; done
    jack_client_pids=()
    stop_and_wait "$jack_server_pid"
    jack_server_pid=""
    if jack_registry | awk -v n="$JACK_DEFAULT_SERVER" '$3 == n { found = 1 } END { exit !found }'; then
        echo "FAIL: the JACK server $JACK_DEFAULT_SERVER left its entry in JACK's server registry:"
        tail -5 "$jack_work/jackd.log"
        return 1
    fi
}
