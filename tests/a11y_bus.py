#!/usr/bin/python3
"""Sets the session's accessibility bus enabled, as a screen reader's start does, for every test that reads
the program through AT-SPI: the program reads the setting as it starts and serves its tree only when it is on.

Imported by the tests' Python scripts (enable(), and pump() to take AT-SPI's events in); shell scripts run it
as `a11y_bus.py enable`. enable() needs only dbus-send on PATH and a session bus in DBUS_SESSION_BUS_ADDRESS.
"""

import subprocess
import sys
import time


def _bus_call(*arguments, literal=False):
    """One call to the accessibility bus's launcher on the session bus; its reply's text. dbus-send's own
    complaint goes to stderr."""
    command = ["dbus-send", "--session", "--print-reply=literal" if literal else "--print-reply",
               "--reply-timeout=60000", "--dest=org.a11y.Bus", "/org/a11y/bus", *arguments]
    return subprocess.run(command, check=True, timeout=90, stdout=subprocess.PIPE, text=True).stdout


def enable():
    """Sets org.a11y.Status IsEnabled, reads it back and waits until the accessibility bus answers: AT-SPI
    ends a program outright when it cannot register there in time, which a busy machine's slow start of the
    bus once made it do."""
    _bus_call("org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled",
              "variant:boolean:true")
    # Read back: a bus that cannot keep the setting (its settings' store unwritable) reads false, and the
    # program, which reads it as it starts, then serves nothing.
    read = _bus_call("org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status", "string:IsEnabled")
    if "boolean true" not in read:
        raise RuntimeError(f"the accessibility bus does not keep IsEnabled: it reads {read.strip()!r}")
    address = _bus_call("org.a11y.Bus.GetAddress", literal=True).strip()
    deadline = time.monotonic() + 60
    while subprocess.run(["dbus-send", f"--bus={address}", "--print-reply", "--reply-timeout=10000",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"],
                         timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        if time.monotonic() >= deadline:
            raise RuntimeError(f"the accessibility bus at {address} does not answer")
        time.sleep(0.5)


def pump(seconds=0.0):
    """Turns GLib's main loop, which delivers AT-SPI's events, for a while. GObject introspection is imported
    here, by the Python checks that have it, so that enable() runs without it."""
    from gi.repository import GLib

    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(min(0.02, max(0.0, end - time.monotonic())))


def main(arguments):
    if arguments != ["enable"]:
        print("usage: a11y_bus.py enable", file=sys.stderr)
        return 2
    try:
        enable()
    except (RuntimeError, subprocess.SubprocessError) as e:
        print(f"a11y_bus.py: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
