# SPDX-FileCopyrightText: 2026 The libkycpuusage developers
#
# SPDX-License-Identifier: MIT

"""What a screen reader gets from a meter over the AT-SPI bus.

atspi_listen.py APP MODE starts APP MODE (ky_atspi_app), finds its meter on
the bus as a screen reader would, and checks, as a client registered for
value-change events:
  - while the user is elsewhere, and then on the panel itself, no cell sends
    a value change, although the cells' values move;
  - on the panel, the user hears its name and the total as its description;
  - on a cell (focus given through the Component interface, as a screen
    reader's "go to" does), the user hears "CPU 5" and 46, and value changes
    come from that cell only.
Prints "SKIP: ..." and exits 0 when the AT-SPI client library is missing.
"""

import os
import subprocess
import sys
import threading
import time

try:
    import gi

    gi.require_version("Atspi", "2.0")
    from gi.repository import Atspi, Gio, GLib
except (ImportError, ValueError) as missing:
    print(f"SKIP: the AT-SPI client library is missing ({missing})")
    sys.exit(0)

VALUE_EVENTS = ("object:property-change:accessible-value", "object:value-changed")
QUIET_SECONDS = 3.0
FIND_SECONDS = 30.0
FOCUS_SECONDS = 15.0

failures = []


def check(ok, what):
    print(("ok:   " if ok else "FAIL: ") + what)
    if not ok:
        failures.append(what)


def spin(seconds, until=None):
    """Runs the client's main loop for seconds, or until until() holds."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        context.iteration(False)
        if until and until():
            return True
        time.sleep(0.01)
    return bool(until and until())


def announce_screen_reader():
    """Says on the session bus that a screen reader runs, as Orca does when
    it starts; toolkits that wait for it (Qt 5) then join the bus."""
    Gio.bus_get_sync(Gio.BusType.SESSION, None).call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
        None, Gio.DBusCallFlags.NONE, 10000, None)


def find_app(pid):
    try:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app and app.get_process_id() == pid:
                return app
    except GLib.Error:
        pass  # the registry or the program is still starting
    return None


def find(node, name, depth=0):
    if node is None or depth > 12:
        return None
    try:
        if node.get_name() == name:
            return node
        for i in range(node.get_child_count()):
            hit = find(node.get_child_at_index(i), name, depth + 1)
            if hit:
                return hit
    except GLib.Error:
        pass
    return None


def focused(obj):
    return obj.get_state_set().contains(Atspi.StateType.FOCUSED)


def value(obj):
    return Atspi.Value.get_current_value(obj)


def main():
    app_path, mode = sys.argv[1], sys.argv[2]
    announce_screen_reader()
    Atspi.init()
    # Calls wait longer than the default on a loaded machine.
    Atspi.set_timeout(10000, 30000)
    events = []

    def on_event(event):
        try:
            events.append((event.type, event.source.get_name()))
        except GLib.Error:
            events.append((event.type, None))

    listener = Atspi.EventListener.new(on_event)
    for kind in VALUE_EVENTS:
        listener.register(kind)

    # The program joins the bus because a screen reader is said to run, as
    # in a user's session, not because it is forced to (which Qt 5 does
    # before it has the accessibility bus, and then never joins).
    env = dict(os.environ)
    env.pop("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", None)
    proc = subprocess.Popen([app_path, mode], stdout=subprocess.PIPE, text=True, env=env)
    try:
        # The program's own output (the library logs to it) until "ready",
        # then drained so that it never blocks on a full pipe.
        for line in proc.stdout:
            if line.strip() == "ready":
                break
        else:
            check(False, f"{mode}: the program started")
            return
        threading.Thread(target=proc.stdout.read, daemon=True).start()
        found = {}

        def meter_on_bus():
            app = find_app(proc.pid)
            found["panel"] = find(app, "CPU usage")
            return found["panel"] is not None and found["panel"].get_child_count() == 8

        check(spin(FIND_SECONDS, meter_on_bus), f"{mode}: the meter and its 8 cells are on the bus")
        if failures:
            return
        panel = found["panel"]
        cells = [panel.get_child_at_index(i) for i in range(8)]
        names = [c.get_name() for c in cells]
        check(names == [f"CPU {i}" for i in range(8)], f"{mode}: cells named after their processors: {names}")
        # Qt Quick gives an item a value only in a slider's (or a spin
        # box's, dial's, scroll bar's) role: the QML cells are read-only
        # sliders.
        role = Atspi.Role.PROGRESS_BAR if mode == "widget" else Atspi.Role.SLIDER
        check(all(c.get_role() == role for c in cells), f"{mode}: cells are {role.value_nick}s")
        check(all(c.get_state_set().contains(Atspi.StateType.READ_ONLY) for c in cells), f"{mode}: cells are read-only")

        # Nobody on the meter: its figures move, it says nothing.
        spin(1.0)
        before = [value(c) for c in cells]
        del events[:]
        spin(QUIET_SECONDS)
        after = [value(c) for c in cells]
        moved = sum(1 for a, b in zip(before, after) if a != b)
        check(moved > 0, f"{mode}: the cells' values moved ({before} -> {after})")
        check(not events, f"{mode}: no value events while the user is elsewhere: {len(events)} seen")

        # The user reaches the panel: its name and the total.
        check(Atspi.Component.grab_focus(panel), f"{mode}: the panel takes the focus")
        check(spin(FOCUS_SECONDS, lambda: focused(panel)), f"{mode}: the panel is focused")
        total = panel.get_description()
        print(f"heard: {panel.get_name()}, {total}")
        check(panel.get_name() == "CPU usage" and total.startswith("CPU:") and total.endswith("%"),
              f"{mode}: the panel says its total: {total!r}")
        del events[:]
        spin(QUIET_SECONDS / 2)
        check(not events, f"{mode}: no value events with the user on the panel: {len(events)} seen")

        # The user goes to cell 5.
        cell = cells[5]
        check(Atspi.Component.grab_focus(cell), f"{mode}: cell 5 takes the focus")
        check(spin(FOCUS_SECONDS, lambda: focused(cell)), f"{mode}: cell 5 is focused")
        heard = f"{cell.get_name()}, {value(cell):g} percent"
        print(f"heard: {heard}")
        check(heard == "CPU 5, 46 percent", f"{mode}: cell 5 says {heard!r}")
        del events[:]
        spin(QUIET_SECONDS)
        others = [e for e in events if e[1] != "CPU 5"]
        check(len(events) > len(others), f"{mode}: cell 5 sends its value changes: {len(events) - len(others)} seen")
        check(not others, f"{mode}: no other cell sends any: {others[:5]}")
    finally:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()
        for kind in VALUE_EVENTS:
            try:
                listener.deregister(kind)
            except GLib.Error:
                pass


if __name__ == "__main__":
    main()
    sys.exit(1 if failures else 0)
