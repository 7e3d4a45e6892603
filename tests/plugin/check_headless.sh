#!/usr/bin/env bash
# check_headless.sh <veln-headless-host> <LV2 bundle | VST3 library>
# The plug-in in a host without a display (tests/plugin/HeadlessHost.cpp): run once with DISPLAY
# unset (nothing may try ":0", which Xlib would take), and once with DISPLAY naming an X server of
# the test's own that is killed while the plug-in runs. Neither run may reach an X server, the
# second must survive the server's end, and both must put out the same audio.
set -euo pipefail
host="$1"; plugin="$2"
source "$(dirname "${BASH_SOURCE[0]}")/../support/private_xvfb.sh"

work=$(mktemp -d)
cleanup() {
    [ -z "$xvfb_pid" ] || kill -KILL "$xvfb_pid" 2>/dev/null || true
    [ -z "$xvfb_pid" ] || wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_HOME="$work/home/.local/share"
mkdir -p "$HOME"
fail() { echo "FAIL: $*"; exit 1; }

echo "== DISPLAY unset"
echo go | env -u DISPLAY "$host" "$plugin" "$work/unset.raw" || fail "the run without DISPLAY failed"

xvfb_start "$work" 640x480x24 || fail "no Xvfb started"
number="$xvfb_number"

echo "== DISPLAY=:$number, its server killed halfway"
mkfifo "$work/in"
DISPLAY=":$number" "$host" "$plugin" "$work/killed.raw" "$work/unset.raw" < "$work/in" > "$work/killed.txt" 2>&1 &
run_pid=$!
exec 4>"$work/in"
for _ in $(seq 600); do
    grep -q '^halfway$' "$work/killed.txt" && break
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.1
done
grep -q '^halfway$' "$work/killed.txt" || { cat "$work/killed.txt"; fail "the host did not get halfway"; }
kill -KILL "$xvfb_pid"
wait "$xvfb_pid" 2>/dev/null || true
xvfb_pid=""
echo go >&4
exec 4>&-
status=0
wait "$run_pid" || status=$?
cat "$work/killed.txt"
[ "$status" -eq 0 ] || fail "the host ended with status $status after its X server was killed"
echo "PASS"
