#!/usr/bin/env bash
# The application as a screen reader meets it on Linux: a session bus of its own
# (dbus-run-session) with the AT-SPI bus launcher on it and assistive technology switched on, a
# virtual display of its own (xvfb-run -a), and atspi_probe.py, which reads the desktop with
# pyatspi: the application and its controls, a knob's value set through AT-SPI and by a key,
# and the focus event of a Tab.
#   atspi_test.sh APPLICATION
set -euo pipefail
app="${1:?usage: atspi_test.sh APPLICATION}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
launcher=/usr/libexec/at-spi-bus-launcher
for tool in dbus-run-session xvfb-run xdotool gdbus; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (scripts/install-packages.sh installs it)"; exit 1; }
done
[ -x "$launcher" ] || { echo "$launcher is missing (package at-spi2-core)"; exit 1; }
/usr/bin/python3 -c 'import pyatspi' || { echo "pyatspi is missing (package python3-pyatspi)"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home"
# No user's settings and no gsettings daemon: the launcher stores IsEnabled in memory.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" GSETTINGS_BACKEND=memory
unset DBUS_SESSION_BUS_ADDRESS AT_SPI_BUS_ADDRESS

# Everything below runs inside the private session bus, in a process session of its own: the
# daemons the bus launcher starts (the accessibility bus, the registry) can outlive it by a
# moment, and are ended with that session rather than left behind holding the test's output.
status=0
setsid dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24" \
    /usr/bin/python3 "$here/atspi_probe.py" "$app" "$launcher" >"$work/probe.log" 2>&1 &
session=$!
wait "$session" || status=$?
pkill -KILL -s "$session" 2>/dev/null || true
cat "$work/probe.log"
exit "$status"
