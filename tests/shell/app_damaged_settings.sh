#!/usr/bin/env bash
# A damaged settings file (a crash or power cut while it was written, disk damage) must not keep
# the application from starting: for each kind of damage, the main window opens, one message
# names the file, the damaged file is kept as VOQ-VELN.settings.bad byte for byte, and quitting
# writes a fresh settings file with the state. The next start says nothing.
set -euo pipefail
app="$1"
source "$(dirname "${BASH_SOURCE[0]}")/app_support.sh"

home=$(mktemp -d)
trap 'kill_app; rm -rf "$home"' EXIT
folder="$home/.VOQ-VELN"
settings="$folder/VOQ-VELN.settings"
header='<?xml version="1.0" encoding="UTF-8"?>'

nested() { local open="" close=""; open=$(printf '<a>%.0s' $(seq 1 "$1")); close=$(printf '</a>%.0s' $(seq 1 "$1")); echo "$open$close"; }

write_case() {
    case "$1" in
        negative-state-size)  printf '%s\n<PROPERTIES><VALUE name="filterState" val="-1.AAAA"/></PROPERTIES>\n' "$header" ;;
        huge-state-size)      printf '%s\n<PROPERTIES><VALUE name="filterState" val="2000000000.AAAA"/></PROPERTIES>\n' "$header" ;;
        deep-nesting)         printf '%s\n<PROPERTIES><VALUE name="audioSetup">%s</VALUE></PROPERTIES>\n' "$header" "$(nested 100000)" ;;
        instruction-in-text)  printf '%s\n<PROPERTIES><VALUE name="x" val="1"/><?x y?>text</PROPERTIES>\n' "$header" ;;
        instruction-in-value) printf '%s\n<PROPERTIES><VALUE name="audioSetup" val="&lt;a&gt;&lt;?x y?&gt;t&lt;/a&gt;"/></PROPERTIES>\n' "$header" ;;
        cut-off)              printf '%s\n<PROPERTIES><VALUE name="filterState" val="12.AB' "$header" ;;
        binary-count)         printf 'PROP\xff\xff\xff\x7f' ;;
        empty)                : ;;
    esac >"$settings"
}

for damage in negative-state-size huge-state-size deep-nesting instruction-in-text instruction-in-value cut-off binary-count empty; do
    rm -rf "$folder"; mkdir -p "$folder"
    write_case "$damage"
    cp "$settings" "$home/original"

    start_app "$app" "$home"
    wait_window "VOQ-VELN" || { echo "$damage: the application did not start"; exit 1; }
    wait_window "Settings file damaged" || { echo "$damage: no message about the settings file"; exit 1; }
    stop_app INT
    [ "$app_status" = 0 ] || { echo "$damage: exit status $app_status"; cat "$home/app.log"; exit 1; }

    cmp -s "$home/original" "$settings.bad" || { echo "$damage: $settings.bad is not the damaged file"; exit 1; }
    grep -q 'name="filterState"' "$settings" || { echo "$damage: no fresh settings file with the state"; exit 1; }
    grep -qF "is damaged" "$home/app.log" || { echo "$damage: nothing said on stderr"; cat "$home/app.log"; exit 1; }
    echo "$damage: moved aside, window shown, fresh settings saved"
done

# The fresh file is read without a word.
start_app "$app" "$home"
wait_window "VOQ-VELN"
sleep 1
if [ -n "$(find_window "$app_pid" "Settings file damaged")" ]; then
    echo "a sound settings file was reported damaged"; exit 1
fi
stop_app INT
[ "$app_status" = 0 ] || { echo "second start: exit status $app_status"; exit 1; }
echo "second start: no message"
