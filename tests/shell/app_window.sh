#!/usr/bin/env bash
# Starts the application with a throw-away home folder on the current X display and checks that
# a top-level window titled "VOQ-VELN" appears; then closes it and checks that the settings file
# was written where the README says.
set -euo pipefail
app="$1"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY (run under xvfb-run)"; exit 1; }

home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" "$app" >"$home/app.log" 2>&1 &
pid=$!

found=""
for _ in $(seq 1 100); do
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "the application exited early:"; cat "$home/app.log"; exit 1
    fi
    if xwininfo -root -tree 2>/dev/null | grep -q '"VOQ-VELN"'; then found=yes; break; fi
    sleep 0.2
done
[ -n "$found" ] || { echo "no window titled VOQ-VELN appeared"; xwininfo -root -tree | head -40; exit 1; }

# A polite quit (SIGINT reaches JUCE's quit handling), then the stored state must exist.
kill -INT "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then echo "the application did not quit on SIGINT"; exit 1; fi
settings="$home/.VOQ-VELN/VOQ-VELN.settings"
[ -f "$settings" ] || { echo "settings file $settings was not written"; ls -la "$home"; exit 1; }
grep -q 'filterState' "$settings" || { echo "settings file holds no processor state"; cat "$settings"; exit 1; }
echo "window VOQ-VELN opened; state saved to $settings"
