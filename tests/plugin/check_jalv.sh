#!/usr/bin/env bash
# check_jalv.sh <LV2 bundle> <LV2 URI>
# The LV2 bundle in jalv (console, no UI) on a dummy JACK server: jalv lists each of the ten
# parameters once, as a control with its default (no patch property besides), and takes a
# value set on one. Skipped (exit 77) without jalv; the server is tests/support/dummy_jack.sh's,
# so a full JACK registry or a leaked entry fails. (jalv hides the latency port, which is
# pprop:notOnGUI; the plug-in's side of the ports is checked by the lv2host tests and in Ardour.)
set -euo pipefail
bundle="$1"; uri="$2"
command -v jalv > /dev/null || { echo "SKIP: jalv is not installed (scripts/install-packages.sh installs it)"; exit 77; }
source "$(dirname "${BASH_SOURCE[0]}")/../support/dummy_jack.sh"

work=$(mktemp -d)
trap 'jack_stop; rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" LV2_PATH="$(dirname "$bundle")"
mkdir -p "$HOME"
fail() { echo "FAIL: $*"; [ -f "$work/jalv.txt" ] && tail -30 "$work/jalv.txt"; exit 1; }

jack_start "$work" 1024

# Its console lists the controls on start and on "controls"; its input ends after the commands.
# Under a loaded parallel run jalv now and then cannot reach a server that jack_wait has just
# seen (and then aborts on exit): that is the machine, not the plug-in, so it is tried again.
for attempt in 1 2 3; do
    if printf 'controls\nset quality 1\ncontrols\n' | timeout 60 jalv "$uri" > "$work/jalv.txt" 2>&1; then
        break
    fi
    grep -q "jack server is not running" "$work/jalv.txt" && [ "$attempt" -lt 3 ] || fail "jalv failed"
    sleep 1
done

# block <n>: the lines jalv printed after its n-th prompt (0: on start), sorted.
block() {
    awk -v want="$1" '/^MIDI buffers:/ { on = 1; next }
        on { if (sub(/^> /, "")) n++; if (n == want && $0 != "") print }' "$work/jalv.txt" | sort
}
expected() {
    printf '%s\n' "auto = 1.000000" "breath = 80.000000" "humCut = 1.000000" "keepBreaths = 1.000000" \
        "listen = 0.000000" "quality = $1.000000" "reduction = 18.000000" "sensitivity = 60.000000" \
        "smooth = 35.000000" "threshold = -52.000000" | sort
}
[ "$(block 0)" = "$(expected 0)" ] || fail "on start jalv does not list the ten parameters once each with their defaults"
[ "$(block 1)" = "$(expected 0)" ] || fail "jalv's controls are not the ten parameters once each"
[ "$(block 3)" = "$(expected 1)" ] || fail "after setting quality to 1 jalv's controls are not the parameters with STUDIO"
block 1
jack_stop
echo "PASS"
