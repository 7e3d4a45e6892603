#!/usr/bin/env bash
# The application keeps the user's work while it runs, and no file it reads can stop it:
#  1. a parameter changed in the window is in the settings file about a second later: after a
#     SIGKILL 1.5 s after the change, the next start has the changed value;
#  2. a named pipe held open by a writer that never writes, at the settings file, at the user
#     preset the saved state names, at the theme file and at the window width file, does not
#     hold up the start: the window appears and SIGTERM quits; the settings pipe is moved aside;
#  3. a settings file that cannot be written is said once, in a window and on standard error;
#  4. a stored state whose noise print is damaged is restored without it, and a window says so.
set -euo pipefail
app="$1"
source "$(dirname "${BASH_SOURCE[0]}")/app_support.sh"
command -v xdotool >/dev/null || { echo "xdotool is missing (scripts/install-packages.sh installs it)"; exit 1; }

work=$(mktemp -d)
holders=()
cleanup() {
    kill_app
    for pid in "${holders[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
    rm -rf "$work"
}
trap cleanup EXIT

# state PYTHON-COMMAND FILE...: reads or writes the processor state in a settings file.
state_tool() {
    python3 - "$@" <<'PY'
import struct, sys, xml.etree.ElementTree as ET
alphabet = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
def decode(text):
    count, body = text.split('.', 1)
    n = int(count); out = bytearray(n)
    for i, ch in enumerate(body):
        v = alphabet.index(ch)
        for k in range(6):
            bit = 6 * i + k
            if bit < 8 * n and (v >> k) & 1: out[bit // 8] |= 1 << (bit % 8)
    return bytes(out)
def encode(data):
    bits = 8 * len(data); text = str(len(data)) + "."
    for start in range(0, bits, 6):
        v = 0
        for k in range(6):
            bit = start + k
            if bit < bits and (data[bit // 8] >> (bit % 8)) & 1: v |= 1 << k
        text += alphabet[v]
    return text
command, path = sys.argv[1], sys.argv[2]
if command == "param":
    for value in ET.parse(path).getroot().iter('VALUE'):
        if value.get('name') == 'filterState':
            block = decode(value.get('val'))
            length = struct.unpack('<I', block[4:8])[0]
            for p in ET.fromstring(block[8:8 + length]).iter('PARAM'):
                if p.get('id') == sys.argv[3]: print(p.get('value'))
elif command in ("naming", "cut-print"):
    extra = ' noiseprint="512.ABCD"' if command == "cut-print" else ''
    doc = ('<?xml version="1.0" encoding="UTF-8"?>\n<VOQVELN preset="%s"%s><PARAM id="reduction" value="21"/></VOQVELN>' % (sys.argv[3], extra)).encode()
    block = b"VC2!" + struct.pack('<I', len(doc) + 1) + doc + b"\0"
    open(path, "w").write('<?xml version="1.0" encoding="UTF-8"?>\n<PROPERTIES>\n  <VALUE name="filterState" val="%s"/>\n</PROPERTIES>\n' % encode(block))
PY
}

window_of_app() { find_window "$app_pid" VOQ-VELN; }

# A writer that holds the pipe open and never writes (opened read-write, so it does not wait).
hold_pipe() {
    mkfifo "$1"
    sleep 600 <>"$1" &
    holders+=($!)
}

# 1. A change in the window survives a SIGKILL 1.5 s later.
home="$work/kill"; mkdir -p "$home"
settings="$home/.VOQ-VELN/VOQ-VELN.settings"
start_app "$app" "$home"
wait_window VOQ-VELN
sleep 1.5
before=$(state_tool param "$settings" reduction)
[ -n "$before" ] || { echo "no state in $settings 1.5 s after the start"; cat "$settings" 2>/dev/null; exit 1; }
win=$(window_of_app)
read -r w h < <(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
side=$(((w - 1100) / 2)); top=$((h - side - 700))
# The mouse wheel over REDUCTION (200 x 240 at (818, 122) in the 1100 x 700 design).
xdotool mousemove --window "$win" $((side + 918)) $((top + 230))
for _ in 1 2 3 4 5 6; do xdotool click --window "$win" 4; sleep 0.05; done
sleep 1.5
kill -KILL "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
after=$(state_tool param "$settings" reduction)
python3 -c "import sys; sys.exit(0 if float('$after') > float('$before') + 0.5 else 1)" \
    || { echo "reduction was $before before the change and $after in the file after SIGKILL"; exit 1; }
start_app "$app" "$home"
wait_window VOQ-VELN
sleep 1
stop_app TERM
[ "$app_status" = 0 ] || { echo "exit status $app_status after the restart"; cat "$home/app.log"; exit 1; }
kept=$(state_tool param "$settings" reduction)
[ "$kept" = "$after" ] || { echo "reduction $after before the restart, $kept after it"; exit 1; }
echo "a change 1.5 s before SIGKILL is kept: reduction $before -> $after, $kept after a restart"

# 2. Named pipes with a writer at every file the application reads.
home="$work/pipes"; mkdir -p "$home/.VOQ-VELN"
settings="$home/.VOQ-VELN/VOQ-VELN.settings"
hold_pipe "$settings"
start_app "$app" "$home"
wait_window VOQ-VELN
stop_app TERM
[ "$app_status" = 0 ] || { echo "a pipe at the settings file: exit status $app_status"; cat "$home/app.log"; exit 1; }
[ -p "$settings.bad" ] && [ -f "$settings" ] \
    || { echo "the settings pipe was not moved aside, or no settings were written:"; ls -la "$home/.VOQ-VELN"; exit 1; }
grep -q "is a named pipe, not a file" "$home/app.log" || { echo "no word of the pipe:"; cat "$home/app.log"; exit 1; }
echo "a pipe at the settings file: the window opened, SIGTERM quit, the pipe kept as $(basename "$settings.bad")"

presets="$home/Documents/KESTRAM/VOQ-VELN/Presets"; kit="$home/Documents/KESTRAM/VOQ"
mkdir -p "$presets" "$kit"
rm -f "$settings" "$settings.bad"
state_tool naming "$settings" Pipe
hold_pipe "$presets/Pipe.voqp"
hold_pipe "$kit/theme.txt"
hold_pipe "$kit/window_VOQ-VELN.txt"
start_app "$app" "$home"
wait_window VOQ-VELN
stop_app TERM
[ "$app_status" = 0 ] || { echo "pipes at the preset, theme and width files: exit status $app_status"; cat "$home/app.log"; exit 1; }
restored=$(state_tool param "$settings" reduction)
{ [ "$restored" = 21 ] || [ "$restored" = 21.0 ]; } || { echo "the state naming the pipe preset was not restored (reduction $restored)"; cat "$home/app.log"; head -c 600 "$settings"; exit 1; }
echo "pipes at the preset the state names, the theme and the width file: the window opened, SIGTERM quit"

# 3. The settings cannot be written (a file where the settings folder goes; permissions would
#    not stop root): said once.
home="$work/unwritable"; mkdir -p "$home"
echo "not a folder" >"$home/.VOQ-VELN"
start_app "$app" "$home"
wait_window VOQ-VELN
wait_window "Settings not saved" || { echo "no message in a window"; cat "$home/app.log"; exit 1; }
win=$(window_of_app)
read -r w h < <(xdotool getwindowgeometry "$win" | sed -n 's/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p')
side=$(((w - 1100) / 2)); top=$((h - side - 700))
xdotool mousemove --window "$win" $((side + 918)) $((top + 230))
for _ in 1 2 3; do xdotool click --window "$win" 5; sleep 0.05; done
sleep 1.5
stop_app TERM
said=$(grep -c "The settings cannot be saved" "$home/app.log" || true)
[ "$said" = 1 ] || { echo "the failed save was said $said times on standard error:"; cat "$home/app.log"; exit 1; }
echo "a settings file that cannot be written: said once, in a window and on standard error"

# 4. A stored state whose print is cut short.
home="$work/cut-print"; mkdir -p "$home/.VOQ-VELN"
settings="$home/.VOQ-VELN/VOQ-VELN.settings"
state_tool cut-print "$settings" Mine
start_app "$app" "$home"
wait_window VOQ-VELN
wait_window "Saved state restored in part" || { echo "no word of the damaged print"; cat "$home/app.log"; exit 1; }
stop_app TERM
[ "$app_status" = 0 ] || { echo "a damaged print: exit status $app_status"; cat "$home/app.log"; exit 1; }
restored=$(state_tool param "$settings" reduction)
{ [ "$restored" = 21 ] || [ "$restored" = 21.0 ]; } || { echo "the rest of the state was not restored (reduction $restored)"; exit 1; }
echo "a stored state with a damaged print: restored without it, and a window says so"
