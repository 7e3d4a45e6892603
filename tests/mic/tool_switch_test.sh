#!/usr/bin/env bash
# voq-veln-mic enable and disable on a running PipeWire, as installed into a prefix: the device
# appears without the daemon restarting, status says it runs, it comes back when its process
# ends and at the next login (the autostart entry where there is no systemd), and disable removes the device
# and every file the tool wrote.
#   tool_switch_test.sh <build folder> <device>     devices: microphone, speakers
set -euo pipefail
BUILD="$1" DEVICE="$2"
source "$(dirname "${BASH_SOURCE[0]}")/mic_tool_support.sh"
trap mic_tool_cleanup EXIT
mic_tool_setup "$BUILD"

case "$DEVICE" in
    microphone) FLAG= NODE=voq_veln_mic CLASS=Audio/Source ;;
    speakers) FLAG=--speakers NODE=voq_veln_speakers CLASS=Audio/Sink ;;
    *) echo "unknown device $DEVICE"; exit 2 ;;
esac

# Files WirePlumber keeps for every stream it has seen are its own, not the tool's.
mic_tool_files | grep -v '^state/wireplumber/' > "$WORK/before" || true
daemon=$(pw_daemon_pid)

status=0
"$MIC" $FLAG status > "$WORK/status" || status=$?
[ "$status" = 3 ] || { echo "status before enable exited $status, not 3 (off):"; cat "$WORK/status"; exit 1; }

"$MIC" $FLAG enable
pw-cli ls Node | grep -A3 "node.name = \"$NODE\"" | grep -q "media.class = \"$CLASS\"" \
    || { echo "no $CLASS named $NODE after enable"; pw-cli ls Node; exit 1; }
[ "$(pw_daemon_pid)" = "$daemon" ] && kill -0 "$daemon" || { echo "the PipeWire daemon was restarted"; exit 1; }

"$MIC" $FLAG status > "$WORK/status" || { echo "status exited $? while on:"; cat "$WORK/status"; exit 1; }
grep -q "on, running" "$WORK/status" || { echo "status does not say it runs:"; cat "$WORK/status"; exit 1; }
cat "$WORK/status"

# The tool keeps it running: its PipeWire client, killed, comes back.
client=$(pgrep -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/$DEVICE.conf" | head -n 1)
[ -n "$client" ] || { echo "no client process for $DEVICE"; exit 1; }
kill "$client"
for i in $(seq 100); do
    now=$(pgrep -f "pipewire -c $XDG_CONFIG_HOME/voq-veln/mic/$DEVICE.conf" | head -n 1 || true)
    [ -n "$now" ] && [ "$now" != "$client" ] && pw_wait_node "$NODE" > /dev/null && break
    sleep 0.1
done
[ -n "$now" ] && [ "$now" != "$client" ] || { echo "the client did not come back after it ended"; exit 1; }

# A new login: the session ends (the supervisor and its client with it), and the autostart
# entry's command, run as the desktop runs it, brings the device back.
autostart="$XDG_CONFIG_HOME/autostart/voq-veln-$DEVICE.desktop"
[ -f "$autostart" ] || { echo "no autostart entry for a session without systemd"; exit 1; }
supervisor=$(cat "$XDG_RUNTIME_DIR/voq-veln-mic/$DEVICE.pid")
kill "$supervisor"
for i in $(seq 100); do
    pw-cli ls Node | grep -q "node.name = \"$NODE\"" || break
    sleep 0.1
done
! pw-cli ls Node | grep -q "node.name = \"$NODE\"" || { echo "$NODE outlived its supervisor"; exit 1; }
exec_line=$(sed -n 's/^Exec=//p' "$autostart")
eval "$exec_line"
pw_wait_node "$NODE" || { echo "the autostart entry ($exec_line) did not bring $NODE back"; exit 1; }

"$MIC" $FLAG disable
for i in $(seq 50); do
    pw-cli ls Node | grep -q "node.name = \"$NODE\"" || break
    sleep 0.1
done
! pw-cli ls Node | grep -q "node.name = \"$NODE\"" || { echo "$NODE is still there after disable"; exit 1; }
! pgrep -f "$MIC.* supervise" > /dev/null || { echo "a supervisor still runs after disable"; exit 1; }

mic_tool_files | grep -v '^state/wireplumber/' > "$WORK/after" || true
diff "$WORK/before" "$WORK/after" || { echo "disable left files behind (above)"; exit 1; }
status=0
"$MIC" $FLAG status > /dev/null || status=$?
[ "$status" = 3 ] || { echo "status after disable exited $status, not 3"; exit 1; }
kill -0 "$daemon" || { echo "the PipeWire daemon died"; exit 1; }
echo "enabled and disabled $DEVICE with the daemon running throughout, nothing left behind"
