# Shared by the application's shell tests: start the built application in a throw-away home
# folder on the current X display (CTest gives each test its own: tests/support/own_display.sh),
# find its windows, quit it.
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY (run under xvfb-run)"; exit 1; }

app_pid=""

# start_app APP HOME: starts the application with its output in HOME/app.log. GSettings, which
# JUCE asks for the desktop's scale, uses its memory backend: no D-Bus daemon is started for it.
start_app() {
    HOME="$2" XDG_CONFIG_HOME="$2/.config" GSETTINGS_BACKEND=memory "$1" >"$2/app.log" 2>&1 &
    app_pid=$!
}

# find_window PID TITLE: the first window of that process with exactly this title (nothing when
# there is none). xdotool fails with BadWindow when a window it walks is destroyed meanwhile, so
# a failed search is tried again.
find_window() {
    local found=""
    for _ in 1 2 3 4 5; do
        found=$(xdotool search --all --pid "$1" --name "^$2\$" 2>/dev/null | head -n 1) || true
        [ -z "$found" ] || break
        sleep 0.05
    done
    echo "$found"
}

# wait_window TITLE: waits up to 20 s for a window of the started application with exactly this title.
wait_window() {
    for _ in $(seq 1 100); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            echo "the application exited early:"; cat "$home/app.log"; return 1
        fi
        # Only this process's windows.
        [ -z "$(find_window "$app_pid" "$1")" ] || return 0
        sleep 0.2
    done
    echo "no window titled $1 appeared"; xwininfo -root -tree | head -40
    return 1
}

# stop_app SIGNAL: sends the signal and waits up to 10 s; the exit status lands in app_status.
app_status=""
stop_app() {
    kill "-$1" "$app_pid"
    for _ in $(seq 1 50); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.2; done
    if kill -0 "$app_pid" 2>/dev/null; then
        echo "the application did not quit on SIG$1"; kill -KILL "$app_pid"; return 1
    fi
    app_status=0
    wait "$app_pid" || app_status=$?
    app_pid=""
}

kill_app() {
    [ -z "$app_pid" ] || { kill -KILL "$app_pid" 2>/dev/null || true; wait "$app_pid" 2>/dev/null || true; }
}
