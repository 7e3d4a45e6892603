# Shared by the application's shell tests: start the built application in a throw-away home
# folder on the current X display, wait for windows, quit it.
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY (run under xvfb-run)"; exit 1; }

app_pid=""

# start_app APP HOME: starts the application with its output in HOME/app.log.
start_app() {
    HOME="$2" XDG_CONFIG_HOME="$2/.config" "$1" >"$2/app.log" 2>&1 &
    app_pid=$!
}

# wait_window TITLE: waits up to 20 s for a window of the started application with exactly this title.
wait_window() {
    for _ in $(seq 1 100); do
        if ! kill -0 "$app_pid" 2>/dev/null; then
            echo "the application exited early:"; cat "$home/app.log"; return 1
        fi
        # Only this process's windows: other tests may show windows of the same title.
        if xdotool search --all --pid "$app_pid" --name "^$1\$" >/dev/null 2>&1; then return 0; fi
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
