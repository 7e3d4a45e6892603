#!/usr/bin/env bash
# The window manager's size hints and icon of the application's window (X11's WM_NORMAL_HINTS
# and _NET_WM_ICON, read with xprop as a window manager reads them), on the current X display:
# the editor's 1100:700 proportions with what the window holds around the editor as the base
# size, the smallest editor (990 x 630) as the minimum, a maximum that fits the 1920 x 1080
# screen, and the same hints still there after the window was resized (the framework writes its
# place and size over them). Then a window manager (openbox) follows them on its own: with the
# application stopped (SIGSTOP), sizes asked of the window manager come out in the editor's
# proportions and within the limits.
set -euo pipefail
app="$1"
source "$(dirname "${BASH_SOURCE[0]}")/../shell/app_support.sh"
command -v xprop >/dev/null || { echo "xprop is missing (scripts/install-packages.sh installs x11-utils)"; exit 1; }
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-packages.sh installs it)"; exit 1; }
command -v openbox >/dev/null || { echo "openbox is missing (scripts/install-packages.sh installs it)"; exit 1; }

home=$(mktemp -d)
wm_pid=""
stop_wm() { [ -z "$wm_pid" ] || { kill "$wm_pid" 2>/dev/null || true; wait "$wm_pid" 2>/dev/null || true; }; }
# A stopped application is let go on before it is killed.
trap '[ -z "$app_pid" ] || kill -CONT "$app_pid" 2>/dev/null || true; kill_app; stop_wm; rm -rf "$home"' EXIT
start_app "$app" "$home"
wait_window VOQ-VELN
win=$(find_window "$app_pid" VOQ-VELN)
# Found before it is shown: a loaded machine may take a while to map it.
for _ in $(seq 1 100); do xwininfo -id "$win" 2>/dev/null | grep -q 'Map State: IsViewable' && break; sleep 0.1; done
sleep 1

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# "<field> W H" lines from xprop's text: minimum, maximum, base, aspect (both ends), size.
hints() {
    xprop -id "$win" WM_NORMAL_HINTS | sed -n \
        -e 's/.*program specified minimum size: \([0-9]*\) by \([0-9]*\).*/minimum \1 \2/p' \
        -e 's/.*program specified maximum size: \([0-9]*\) by \([0-9]*\).*/maximum \1 \2/p' \
        -e 's/.*program specified base size: \([0-9]*\) by \([0-9]*\).*/base \1 \2/p' \
        -e 's/.*program specified minimum aspect ratio: \([0-9]*\)\/\([0-9]*\).*/min_aspect \1 \2/p' \
        -e 's/.*program specified maximum aspect ratio: \([0-9]*\)\/\([0-9]*\).*/max_aspect \1 \2/p'
}
size() { xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p'; }

check_hints() { # $1: when
    local text w h field a b
    text=$(hints)
    declare -A got=()
    while read -r field a b; do [ -z "$field" ] || got[$field]="$a $b"; done <<<"$text"
    for field in minimum maximum base min_aspect max_aspect; do
        [ -n "${got[$field]:-}" ] || { fail "$1: no $field in WM_NORMAL_HINTS:"; xprop -id "$win" WM_NORMAL_HINTS; return; }
    done
    [ "${got[min_aspect]}" = "11 7" ] && [ "${got[max_aspect]}" = "11 7" ] \
        || fail "$1: aspect ${got[min_aspect]} to ${got[max_aspect]}, expected 11/7 (1100:700)"
    read -r bw bh <<<"${got[base]}"
    read -r w h < <(size)
    # What the window holds around the editor: the editor's size is the window's less the base.
    ew=$((w - bw)); eh=$((h - bh))
    [ $((ew * 7 - eh * 11)) -le 11 ] && [ $((eh * 11 - ew * 7)) -le 11 ] \
        || fail "$1: the window ${w}x${h} less the base ${bw}x${bh} is ${ew}x${eh}, not the editor's proportions"
    read -r a b <<<"${got[minimum]}"
    [ "$((a - bw)) $((b - bh))" = "990 630" ] || fail "$1: minimum ${a}x${b} is not the smallest editor (990 x 630) plus the base"
    read -r a b <<<"${got[maximum]}"
    { [ "$a" -le 1920 ] && [ "$b" -le 1080 ] && [ "$((a - bw))" -le 1760 ] && [ "$((a - bw))" -ge 1600 ]; } \
        || fail "$1: maximum ${a}x${b} does not fit the 1920 x 1080 screen or is needlessly small"
    [ $(((a - bw) * 7 - (b - bh) * 11)) -le 11 ] && [ $(((b - bh) * 11 - (a - bw) * 7)) -le 11 ] \
        || fail "$1: maximum ${a}x${b} less the base is not in the editor's proportions"
    echo "$1: window ${w}x${h}, hints: base ${got[base]}, minimum ${got[minimum]}, maximum ${got[maximum]}, aspect ${got[min_aspect]/ //}"
}

# The window exists (and is found) before the application has shown it; a loaded machine may
# take a while from there.
for _ in $(seq 1 100); do hints | grep -q '^minimum' && break; sleep 0.1; done
check_hints "at the start"
[ "$ew" = 1100 ] || fail "the editor opened at ${ew} px wide, not its default 1100"
# Its icon for the task bar and window switcher (the title bar's own is drawn by the window).
xprop -id "$win" _NET_WM_ICON | head -n 1 | grep -q 'Icon (64 x 64)' || fail "no 64 x 64 _NET_WM_ICON: $(xprop -id "$win" _NET_WM_ICON | head -n 1)"
xprop -id "$win" WM_HINTS | grep -q 'bitmap id # to use for icon' || fail "no icon in WM_HINTS"

# Resized from outside; the window brings itself back to the editor's proportions and moves its
# native window, which writes over the hints.
xdotool windowsize "$win" 1400 800
for _ in $(seq 1 30); do sleep 0.2; read -r w h < <(size); [ "$w" != 1400 ] || [ "$h" != 800 ] && [ "$w" != 1108 ] && break; done
sleep 1
check_hints "after a resize"

# The window manager takes the window over; the application, stopped, cannot correct a size.
HOME="$home" openbox --sm-disable >"$home/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
sleep 0.5
kill -STOP "$app_pid"
# Asked: wider than the proportions, larger than the screen, smaller than the minimum.
for asked in "1500 800" "3000 3000" "500 300"; do
    read -r before_w before_h < <(size)
    # shellcheck disable=SC2086
    xdotool windowsize "$win" $asked
    for _ in $(seq 1 20); do sleep 0.1; read -r w h < <(size); [ "$w $h" = "$before_w $before_h" ] || break; done
    ew=$((w - bw)); eh=$((h - bh))
    ok=yes
    [ $((ew * 7 - eh * 11)) -le 22 ] && [ $((eh * 11 - ew * 7)) -le 22 ] || ok=""
    [ "$w" -ge 998 ] && [ "$w" -le 1651 ] && [ "$h" -le 1080 ] || ok=""
    [ -n "$ok" ] || fail "openbox, asked for ${asked/ /x}, gave ${w}x${h}: not the editor's proportions within the hints"
    echo "openbox, asked for ${asked/ /x} with the application stopped: ${w}x${h}"
done
kill -CONT "$app_pid"

stop_app TERM
stop_wm; wm_pid=""
[ "$failures" -eq 0 ] || exit 1
