#!/usr/bin/env bash
# voq-veln-mic's own files, no PipeWire needed: its settings reader takes a file whole or sets it
# aside (kept as .bad, .bad.1, ...) and uses the defaults; `set`, `preset` and `print` refuse
# what is not valid with a message and change nothing; every write leaves a whole file.
#   tool_settings_test.sh <build folder>
set -euo pipefail
BUILD="$1"
WORK="$(mktemp -d "${TMPDIR:-/tmp}/veln-mictool-XXXXXX")"
trap 'rm -rf "$WORK"' EXIT
cmake --install "$BUILD" --prefix "$WORK/prefix" --component plugins > "$WORK/install.log"
MIC="$WORK/prefix/bin/voq-veln-mic"
export HOME="$WORK/home" XDG_CONFIG_HOME="$WORK/home/.config" XDG_DATA_HOME="$WORK/home/.local/share"
export XDG_RUNTIME_DIR="$WORK/run" VOQ_VELN_MIC_SUPERVISOR=self
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"
SETTINGS="$XDG_CONFIG_HOME/voq-veln/mic/microphone.settings"
failures=0
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }

reduction_now() { "$MIC" parameters 2> /dev/null | awk '$1 == "reduction" { print $3 }'; }

# Files the reader must take whole: reduction in use afterwards.
while IFS='|' read -r what text expected; do
    rm -rf "$XDG_CONFIG_HOME"
    mkdir -p "$(dirname "$SETTINGS")"
    printf "$text" > "$SETTINGS"
    [ "$(reduction_now)" = "$expected" ] || fail "$what: reduction $(reduction_now), not $expected"
    [ ! -e "$SETTINGS.bad" ] || fail "$what: a good file was set aside"
done << 'TABLE'
one value|reduction=25\n|25
comments and blank lines|# mine\n\nreduction=12.5\n|12.5
every key|enabled=0\nsource=alsa_input.usb-Mic_1234-00.mono-fallback\nlv2path=/opt/lv2\nreduction=0\nquality=1\n|0
the range's ends|reduction=40\nthreshold=-80\n|40
TABLE

# Files it must refuse: set aside whole, defaults used, a warning that names the file.
i=0
while IFS='|' read -r what text; do
    rm -rf "$XDG_CONFIG_HOME"
    mkdir -p "$(dirname "$SETTINGS")"
    printf "$text" > "$SETTINGS"
    cp "$SETTINGS" "$WORK/original"
    out=$("$MIC" parameters 2>&1 > /dev/null || true)
    [ "$(reduction_now)" = 18 ] || fail "$what: not the defaults"
    cmp -s "$SETTINGS.bad" "$WORK/original" || fail "$what: not kept as .bad"
    printf '%s' "$out" | grep -q "microphone.settings" || fail "$what: no warning naming the file ($out)"
    i=$((i + 1))
done << 'TABLE'
out of range|reduction=41\n
below the range|threshold=-81\n
not a number|reduction=loud\n
a number with a unit|reduction=20dB\n
an exponent|reduction=1e1\n
a toggle with a fraction|humCut=0.5\n
an unknown key|volume=3\n
no equals sign|reduction 20\n
a quote in the source|source=a"b\n
a relative lv2path|lv2path=lib/lv2\n
binary bytes|reduction=2\\000\\377\n
a tab|reduction=\t20\n
a carriage return|reduction=20\r\n
TABLE
[ "$i" = 13 ] || fail "the refusal table ran $i cases"

# Too large (8 KiB and more) and not a regular file.
rm -rf "$XDG_CONFIG_HOME"; mkdir -p "$(dirname "$SETTINGS")"
for n in $(seq 1000); do echo "reduction=20"; done > "$SETTINGS"
[ "$(reduction_now)" = 18 ] && [ -e "$SETTINGS.bad" ] || fail "a 13 KB file was taken"
rm -rf "$XDG_CONFIG_HOME"; mkdir -p "$SETTINGS"
[ "$(reduction_now)" = 18 ] || fail "a folder in the settings' place was not refused"

# A second refusal keeps the first one's copy.
rm -rf "$XDG_CONFIG_HOME"; mkdir -p "$(dirname "$SETTINGS")"
echo "reduction=99" > "$SETTINGS"; reduction_now > /dev/null
echo "reduction=98" > "$SETTINGS"; reduction_now > /dev/null
grep -q 99 "$SETTINGS.bad" && grep -q 98 "$SETTINGS.bad.1" || fail "a second refusal overwrote the first copy"

# set: good values are kept (names and words too), bad ones change nothing.
rm -rf "$XDG_CONFIG_HOME"
"$MIC" set reduction=30 humCut=off quality=studio > /dev/null || fail "set with good values failed"
grep -qx 'reduction=30' "$SETTINGS" && grep -qx 'humCut=0' "$SETTINGS" && grep -qx 'quality=1' "$SETTINGS" || fail "set did not keep its values"
cp "$SETTINGS" "$WORK/kept"
for bad in reduction=50 reduction= humCut=maybe quality=FAST volume=3 reduction; do
    status=0
    out=$("$MIC" set "$bad" 2>&1) || status=$?
    [ "$status" = 2 ] || fail "set $bad exited $status, not 2"
    [ -n "$out" ] || fail "set $bad said nothing"
    cmp -s "$SETTINGS" "$WORK/kept" || fail "set $bad changed the settings"
done
ls "$(dirname "$SETTINGS")" | grep -q '\.new\.' && fail "a temporary file was left"

# preset: the table's values, in any case; an unknown name refused.
"$MIC" preset "noisy room" > /dev/null || fail "preset Noisy Room failed"
grep -qx 'reduction=26' "$SETTINGS" && grep -qx 'threshold=-48' "$SETTINGS" || fail "preset did not set Noisy Room's values"
status=0; "$MIC" preset "No Such Preset" > /dev/null 2>&1 || status=$?
[ "$status" = 2 ] || fail "an unknown preset exited $status, not 2"

# print: a print file is handed over whole, anything else refused; clear removes it.
PRINT="$XDG_DATA_HOME/voq-veln/microphone-print.txt"
{ echo "VOQ-VELN noise print 1"; echo "name=Office"; for n in $(seq 128); do echo "0.000002"; done; } > "$WORK/good.txt"
"$MIC" print "$WORK/good.txt" > /dev/null && cmp -s "$WORK/good.txt" "$PRINT" || fail "a good print was not handed over"
head -n 100 "$WORK/good.txt" > "$WORK/short.txt"
{ cat "$WORK/good.txt"; echo "-1"; } > "$WORK/long.txt"
sed 's/^0.000002$/nan/' "$WORK/good.txt" > "$WORK/nan.txt"
for bad in short long nan; do
    status=0; "$MIC" print "$WORK/$bad.txt" > /dev/null 2>&1 || status=$?
    [ "$status" = 1 ] || fail "print of a $bad file exited $status"
    cmp -s "$WORK/good.txt" "$PRINT" || fail "print of a $bad file changed the print in use"
done
"$MIC" print clear > /dev/null && [ ! -e "$PRINT" ] || fail "print clear left the print"

# set on a running microphone: "live" only when pw-cli got to send the change. The stand-in
# pw-cli prints its answer line by line as the real one does (line-buffered), with the change
# sent after the printing: a reader that stops at the first line ends it with SIGPIPE first.
mkdir -p "$WORK/fakebin"
cat > "$WORK/fakebin/pw-cli" << FAKE
#!/usr/bin/env bash
[ "\$1" = set-param ] || exit 0
echo "Object: size 120, type Spa:Pod:Object:Param:Props (262146), id Spa:Enum:ParamId:Props (2)"
for n in \$(seq 40); do echo "  Prop: key Spa:Pod:Object:Param:Props:params (524289), flags 00000000"; sleep 0.005; done
echo "\$*" > "$WORK/sent"
FAKE
chmod +x "$WORK/fakebin/pw-cli"
sed -i 's/^enabled=.*//' "$SETTINGS"
echo "enabled=1" >> "$SETTINGS"
rm -f "$WORK/sent"
answer=$(PATH="$WORK/fakebin:$PATH" "$MIC" set reduction=7 2>&1) || fail "set on a running microphone failed: $answer"
case "$answer" in
    *"live"*) [ -s "$WORK/sent" ] || fail "set said \"$answer\" but the change was never sent" ;;
    *) fail "set on a running microphone did not go live: $answer" ;;
esac
grep -q 'veln:reduction" 7' "$WORK/sent" 2> /dev/null || fail "the change sent was not reduction 7: $(cat "$WORK/sent" 2> /dev/null)"

[ "$failures" = 0 ] || exit 1
echo "every case held"
