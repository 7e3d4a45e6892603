#!/usr/bin/env bash
# Starts the application on the current X display, forces its window to other proportions from
# outside (xdotool, as a window manager would) and checks that the window returns to the
# editor's proportions, and that the width stored at quit opens it in that shape again.
set -euo pipefail
app="$1"
[ -n "${DISPLAY:-}" ] || { echo "no DISPLAY (run under xvfb-run)"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-packages.sh installs it)"; exit 1; }

home=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; rm -rf "$home"' EXIT
HOME="$home" XDG_CONFIG_HOME="$home/.config" GSETTINGS_BACKEND=memory "$app" >"$home/app.log" 2>&1 &
pid=$!

win=""
for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || { echo "the application exited early:"; cat "$home/app.log"; exit 1; }
    win=$(xdotool search --pid "$pid" --name '^VOQ-VELN$' 2>/dev/null | head -n 1 || true)
    [ -n "$win" ] && break
    sleep 0.2
done
[ -n "$win" ] || { echo "no window titled VOQ-VELN appeared"; exit 1; }

size() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }
sleep 1
read -r w0 h0 < <(size)
bx=$((w0 - 1100)); by=$((h0 - 700))   # the window's frame, title bar and bars around the editor
echo "opened at ${w0}x${h0} (frame ${bx} x ${by} px)"

xdotool windowsize "$win" 1500 800
ok=""
for _ in $(seq 1 50); do
    sleep 0.1
    read -r w h < <(size)
    [ "$w" -ne 1500 ] || [ "$h" -ne 800 ] || continue
    ew=$((w - bx)); eh=$((h - by))
    # Back to 1100:700 within a pixel of rounding.
    if [ $((ew * 700 - eh * 1100)) -le 1100 ] && [ $((eh * 1100 - ew * 700)) -le 1100 ]; then ok=yes; break; fi
done
# The window gets there through a size one pixel off (see VelnWindow), so it is read until it
# holds still before its size is compared with the stored width.
if [ -n "$ok" ]; then
    for _ in $(seq 1 20); do
        sleep 0.3
        read -r w2 h2 < <(size)
        [ "$w2" = "$w" ] && [ "$h2" = "$h" ] && break
        w=$w2; h=$h2
    done
    ew=$((w - bx)); eh=$((h - by))
fi
[ -n "$ok" ] || { echo "forced to 1500x800, the window stayed at $(size | tr ' ' x)"; exit 1; }
echo "forced to 1500x800, the window came back to ${w}x${h}"

kill -INT "$pid"
for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
stored=$(cat "$home/Documents/KESTRAM/VOQ/window_VOQ-VELN.txt" 2>/dev/null || true)
[ "$stored" = "$ew" ] || { echo "stored width '$stored', expected $ew"; exit 1; }
echo "stored width $stored"
