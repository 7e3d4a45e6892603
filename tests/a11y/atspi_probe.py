#!/usr/bin/python3
"""Reads the application through AT-SPI as a screen reader does (run by atspi_test.sh inside a
private session bus and display):
  atspi_probe.py APPLICATION AT-SPI-BUS-LAUNCHER
1. the application appears on the AT-SPI desktop with its window and at least 15 named controls;
2. the reduction knob has a value with the parameter's range (0 to 40, 18 at first);
3. a value set through AT-SPI takes effect, and the Up key moves the knob further;
4. a Tab sends a focus event for another control."""
import os, subprocess, sys, time

import pyatspi
from gi.repository import GLib

app_path, launcher = sys.argv[1], sys.argv[2]
failures = []


def check(ok, what):
    print(("ok: " if ok else "FAILED: ") + what, flush=True)
    if not ok:
        failures.append(what)


def spin(seconds):
    """Lets pyatspi's events arrive."""
    context, end = GLib.MainContext.default(), time.time() + seconds
    while time.time() < end:
        if not context.iteration(False):
            time.sleep(0.01)


def until(seconds, probe):
    end = time.time() + seconds
    while time.time() < end:
        try:
            found = probe()
        except Exception:  # a node that went away while it was read
            found = None
        if found:
            return found
        spin(0.1)
    return None


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def value_of(node):
    return node.queryValue().currentValue


bus = subprocess.Popen([launcher, "--launch-immediately"])
try:
    # The launcher owns org.a11y.Bus once it answers; then assistive technology is switched on,
    # as Orca does at its start.
    until(10, lambda: subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path",
                                      "/org/a11y/bus", "--method", "org.a11y.Bus.GetAddress"],
                                     capture_output=True).returncode == 0)
    subprocess.run(["gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
                    "--method", "org.freedesktop.DBus.Properties.Set", "org.a11y.Status", "IsEnabled", "<true>"],
                   check=True, capture_output=True)

    app = subprocess.Popen([app_path], stdout=open(os.path.join(os.environ["HOME"], "app.log"), "w"),
                           stderr=subprocess.STDOUT)
    try:
        desktop = pyatspi.Registry.getDesktop(0)
        found = until(30, lambda: next((desktop.getChildAtIndex(i) for i in range(desktop.childCount)
                                         if desktop.getChildAtIndex(i) is not None
                                         and desktop.getChildAtIndex(i).name == "VOQ-VELN"), None))
        check(found is not None, "the application VOQ-VELN is on the AT-SPI desktop")
        if found is None:
            print(open(os.path.join(os.environ["HOME"], "app.log")).read())
            sys.exit(1)
        check(found.getRole() == pyatspi.ROLE_APPLICATION, "it is an application")
        frame = until(10, lambda: found.childCount > 0 and found.getChildAtIndex(0))
        check(frame is not None and frame.getRole() == pyatspi.ROLE_FRAME and frame.name == "VOQ-VELN",
              "its window is a frame named VOQ-VELN")

        controls = {pyatspi.ROLE_SLIDER, pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
                    pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_LABEL, pyatspi.ROLE_STATIC,
                    pyatspi.ROLE_PROGRESS_BAR}
        # The tree is read once it is whole: the window builds it while it opens, and on a loaded
        # machine a first look finds only part of it.
        def named_controls():
            found_nodes = [n for n, _ in walk(frame) if n.getRole() in controls and n.name.strip()]
            meters = sum(1 for n in found_nodes if n.getRole() == pyatspi.ROLE_PROGRESS_BAR)
            return found_nodes if len(found_nodes) >= 15 and meters == 3 else None

        nodes = until(30, named_controls) or [n for n, _ in walk(frame) if n.getRole() in controls and n.name.strip()]
        for n, depth in walk(frame):
            print("  " * depth + "%s %r" % (n.getRoleName(), n.name))
        check(nodes is not None and len(nodes) >= 15, "at least 15 named controls (%d)" % len(nodes or []))

        check(any(n.name.startswith("NOISE REMOVED") for n in nodes or []), "the noise-removed readout is read as text")
        check(sum(1 for n in nodes or [] if n.getRole() == pyatspi.ROLE_PROGRESS_BAR) == 3, "the three meters")

        knob = next((n for n in nodes or [] if n.getRole() == pyatspi.ROLE_SLIDER
                     and n.name.strip().lower().startswith("reduction")), None)
        check(knob is not None, "a slider named Reduction")
        if knob is None:
            sys.exit(1)
        value = knob.queryValue()
        check((value.minimumValue, value.maximumValue) == (0.0, 40.0), "its range is 0 to 40 (%g to %g)"
              % (value.minimumValue, value.maximumValue))
        check(abs(value.currentValue - 18.0) < 1e-3, "its value is 18 at first (%g)" % value.currentValue)

        value.currentValue = 25.0
        check(until(5, lambda: abs(value_of(knob) - 25.0) < 1e-3) is not None,
              "a value set through AT-SPI takes effect (%g)" % value_of(knob))

        # The window has the display's keyboard focus first, as it has when a user works in it;
        # then the screen reader moves the focus to the knob.
        window = subprocess.run(["xdotool", "search", "--all", "--pid", str(app.pid), "--name", "^VOQ-VELN$"],
                                capture_output=True, text=True).stdout.split()
        check(bool(window), "the application's X window is found")
        subprocess.run(["xdotool", "windowfocus", "--sync", window[0]], check=False)
        # The registry tells the application about a new listener on its own time, and the
        # window's focus-in reaches JUCE after the X server's: the focus is moved from another
        # control to the knob until its event arrives (not a fixed wait, which a loaded machine
        # outlasts).
        events = []
        pyatspi.Registry.registerEventListener(lambda e: events.append(e), "object:state-changed:focused")
        other = next((n for n in nodes if n.getRole() == pyatspi.ROLE_SLIDER and n != knob), None)
        check(other is not None, "a second slider")
        grabbed = []

        def focus_reaches_the_knob():
            if other is not None:
                other.queryComponent().grabFocus()
                spin(0.2)
            grabbed.append(knob.queryComponent().grabFocus())
            spin(0.3)
            return any(e.source == knob and e.detail1 == 1 for e in events)

        check(until(30, focus_reaches_the_knob) is not None, "a focus event for the knob")
        check(any(grabbed), "the knob takes the focus when asked")
        check(until(5, lambda: knob.getState().contains(pyatspi.STATE_FOCUSED)) is not None,
              "the knob reads as focused")
        subprocess.run(["xdotool", "key", "--window", window[0], "Up"], check=True)
        check(until(10, lambda: value_of(knob) > 25.0 + 1e-3) is not None,
              "the Up key moves the knob on (%g)" % value_of(knob))

        before = len(events)
        subprocess.run(["xdotool", "key", "--window", window[0], "Tab"], check=True)
        moved = until(10, lambda: next((e for e in events[before:] if e.detail1 == 1 and e.source != knob), None))
        check(moved is not None, "a Tab sends a focus event for the next control (%s)"
              % (moved.source.name if moved is not None else "none"))
    finally:
        app.terminate()
        try:
            app.wait(10)
        except subprocess.TimeoutExpired:
            app.kill()
finally:
    bus.terminate()
    bus.wait(10)

print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
sys.exit(1 if failures else 0)
