#!/usr/bin/python3
"""A stand-in for a screen reader, for side_by_side.py --accessibility: listens on the accessibility bus for
every object, window and focus event, as Orca does, and tells each one on standard output, so that the
benchmark can count what the measured program sends and when.

Lines out: "ready" once listening; "event MONOTONIC PID TYPE" for each event (PID of the application that
sent it, 0 if unknown); "apps PID..." in answer to "apps" on standard input (the applications the registry
knows, i.e. the ones served on the bus). End of standard input stops it.
"""

import sys
import time

import pyatspi
from gi.repository import GLib

pids = {}  # sender application -> its process id, asked of the bus daemon once per application


def sender_pid(event):
    sender = event.sender
    if sender is None:
        return 0
    pid = pids.get(sender)
    if pid is None:
        try:
            pid = sender.get_process_id()
        except Exception:
            pid = 0
        pids[sender] = pid
    return pid


def heard(event):
    print(f"event {time.monotonic():.6f} {sender_pid(event)} {event.type}", flush=True)


def served():
    found = []
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        try:
            found.append(desktop.getChildAtIndex(i).get_process_id())
        except Exception:
            pass
    return found


def command(fd, condition):
    line = sys.stdin.readline() if condition & GLib.IO_IN else ""
    if not line:
        pyatspi.Registry.stop()
        return False
    if line.strip() == "apps":
        print("apps " + " ".join(str(p) for p in served()), flush=True)
    return True


def main():
    pyatspi.Registry.registerEventListener(heard, "object:", "window:", "focus:")
    GLib.io_add_watch(sys.stdin.fileno(), GLib.PRIORITY_DEFAULT, GLib.IO_IN | GLib.IO_HUP, command)
    print("ready", flush=True)
    # No threads here, so no GIL-releasing idle loop: its 10 ms sleeps would keep waking a core of the
    # machine that is being measured.
    pyatspi.Registry.start(gil=False)


if __name__ == "__main__":
    sys.exit(main())
