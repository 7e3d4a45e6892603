# shellcheck shell=bash
# An Xvfb of the caller's own, for the tests that need a display no other test uses. Sourced:
#   xvfb_start <work folder> <screen, e.g. 1920x1080x24>
# starts it on a random display number above 1000 (never :0, which Xlib takes when DISPLAY is
# unset), tried again when another server holds the number; Xvfb writes the number to -displayfd
# once it accepts connections. Sets xvfb_number and xvfb_pid; returns 1 with Xvfb's log printed
# when none started. The caller stops xvfb_pid.
xvfb_pid=""
xvfb_number=""

xvfb_start() {
    local work="$1" screen="$2"
    command -v Xvfb >/dev/null || { echo "FAIL: Xvfb is missing (scripts/install-packages.sh installs xvfb)"; return 1; }
    xvfb_number=""
    for _ in $(seq 10); do
        rm -f "$work/display"; mkfifo "$work/display"
        Xvfb ":$((1000 + RANDOM % 30000))" -displayfd 3 -screen 0 "$screen" -nolisten tcp \
            3>"$work/display" >"$work/xvfb.log" 2>&1 &
        xvfb_pid=$!
        read -r -t 20 xvfb_number <"$work/display" || true
        [ -z "$xvfb_number" ] || return 0
        wait "$xvfb_pid" 2>/dev/null || true
        xvfb_pid=""
    done
    echo "FAIL: no Xvfb started:"
    cat "$work/xvfb.log"
    return 1
}
