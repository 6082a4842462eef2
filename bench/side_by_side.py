#!/usr/bin/env python3
"""Runs the Tapsola program and the floor program side by side under Xvfb and compares what they cost.

For each program and round: time from launch to the window being mapped; over three fixed spans (idle in
Setup, idle with the board open, spinning) the CPU of the program and of the X server, wakeups (voluntary
context switches per second, all threads; all context switches are shown beside them), repaints per second
(calls of QBackingStore::flush, one per painted batch of a top-level window, all the process's windows
together) and the achieved tick rates of Tmr1 and Tmr2; resident memory (VmRSS, VmHWM); and the latency
from a key press or click to the changed screen for a slot click, Alt+A and Alt+P. Calls are counted with
uprobes, so the measured binaries are the ordinary ones, unchanged.

The programs run one after the other, never at once, alternating which goes first in each round. Keys
and clicks are real X input events (XTEST), as an operator's would be; a latency is the time from sending
the event to the first change of the pixels of the control that the event changes, read back from the X
server every fraction of a millisecond.

With --long-idle SECONDS only the program runs: it idles that long with the board open, then the latency
of the first click shows the catch-up on the ticks of the idle time.

With --accessibility a third program joins the rounds: ours with a screen reader listening ("ours_at"),
beside ours as it runs without one and the floor. The whole run then sits in a private D-Bus session
(dbus-run-session, started with no DISPLAY, a private XDG_RUNTIME_DIR and the memory GSettings backend, so
nothing of a desktop is touched), whose accessibility bus at-spi2-core's launcher starts on demand. A
stand-in for a screen reader (bench/atspi_listener.py, pyatspi) listens for every object, window and focus
event throughout. Before ours_at starts, org.a11y.Status IsEnabled is set true, as a screen reader sets it,
and ours_at gets QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. Before ours and the floor start, IsEnabled is set
false and they get no such variable: a desktop with no screen reader, where Qt stays off the accessibility
bus. (Qt would also serve if it found the bus address on the X root window, where a launcher that has a
display puts it; this one has none.) Per launch it reports the events the listener heard from that
program in each span, between them and in all, whether the program was served at all (listed by the
registry), and the CPU and wakeups of the screen reader's side (listener, registry, both buses and the
launcher). A plain program found served, or events in a span, are reported, not hidden.

With --before PATH a third program joins the rounds: another build of ours ("before"), say the build of an
earlier commit, measured with the same probes as ours (--ours-ticks, --ours-tmr2) and in the same way.
The three run one after the other in each round, ours first and before last in one round and the other
way round in the next, so neither gains from its place. Besides ours/floor the report then gives the
ratio of the medians ours/before for every figure, and the ratios ours/before of single rounds (min,
median, max); their spread, and that of each program's own rounds, is the noise the ratio of the
medians must be read against. Not with --floor-only, --long-idle or --accessibility.

With --audience a further program joins the rounds: ours started with --audience ("ours_audience"), the
same binary with the same probes, which opens its audience window at start beside the operator's window.
The display then has two screens, as a laptop with a projector: Xvfb runs one X screen of 3286x1080
(with -noreset, which keeps the monitors when the last client leaves), on which two RandR monitors are set
with xrandr --setmonitor before any program starts: a laptop's 1366x768 at +0+0 (the primary one) and a
projector's 1920x1080 at +1366+0; Qt makes a screen of each. Every program of the run uses this display.
ours_audience runs next to ours in the round order (ours, ours_audience, floor, before, and the other way
round in the next round). Per launch of ours_audience the times to its operator's window and to its audience
window being mapped, whichever comes first, and the audience window's geometry (the projector's, when it went
full screen there) are recorded; every launch records
whether the X input focus was still on the operator's window ("Tapsola") after the keys, which go there.
The repaints are also counted per window: QBackingStore::flush, which the repaints count, is called once
per painted batch of each top-level window of the process, all windows together; two further uprobes on it
read the size of the backing store it flushes (QBackingStore's private size, the window's size) and are
filtered by it, so that flushes of a 1920x1080 store count as the audience window's and all others as the
operator's. Besides ours/floor (and ours/before) the report gives the ratio of the medians
ours_audience/ours for every figure and the ratios of single rounds; a median of ours_audience/ours of at
most 1.6 is the target for the CPU of program and X server while spinning, and at most one repaint per
display frame (60/s, with 5 % to spare) in each window. Without --audience the display is one screen of
1280x1024 as before. Not with --floor-only, --long-idle or --accessibility.

Needs: Xvfb, xdotool, perf (linux-perf) and root for the uprobes (tracefs); for --accessibility also
dbus-run-session, at-spi2-core and python3-pyatspi; for --audience also xrandr. Without root or perf the
tick rates and repaints are left out and everything else is still measured. Prints min/median/max for each
program and each figure, and the ratio of the medians ours/floor, with the targets for the figures that
have one; with --accessibility also the ratio ours_at/ours; with --before also the ratio ours/before; with
--audience also the ratio ours_audience/ours.
"""

import argparse
import contextlib
import ctypes
import ctypes.util
import json
import os
import queue
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import uuid
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
CLK_TCK = os.sysconf("SC_CLK_TCK")
TRACEFS = Path("/sys/kernel/tracing")
PROBE_GROUP = "tapsola_bench"

# One display frame: Xvfb reports no refresh rate, so Qt and the program take 60 Hz.
FRAME_MS = 1000.0 / 60


# ---------------------------------------------------------------- X11: wait for a window to be mapped

class MapWatcher:
    """Watches the root window for MapNotify of top-level windows, through libX11 with ctypes."""

    MAP_NOTIFY = 19
    SUBSTRUCTURE_NOTIFY_MASK = 1 << 19

    def __init__(self, display_name):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        self.x.XDefaultRootWindow.restype = ctypes.c_ulong
        self.x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        self.x.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        self.x.XPending.argtypes = [ctypes.c_void_p]
        self.x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        self.x.XConnectionNumber.argtypes = [ctypes.c_void_p]
        self.x.XFlush.argtypes = [ctypes.c_void_p]
        self.x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.display = self.x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        root = self.x.XDefaultRootWindow(self.display)
        self.x.XSelectInput(self.display, root, self.SUBSTRUCTURE_NOTIFY_MASK)
        self.x.XFlush(self.display)
        self.fd = self.x.XConnectionNumber(self.display)
        self.event = (ctypes.c_long * 24)()  # sizeof(XEvent)

    def drain(self):
        while self.x.XPending(self.display):
            self.x.XNextEvent(self.display, self.event)

    def wait_map(self, deadline):
        """Monotonic time at which the next non-override-redirect top-level window was mapped, and its id."""
        while True:
            while self.x.XPending(self.display):
                self.x.XNextEvent(self.display, self.event)
                now = time.monotonic()
                # XMapEvent on LP64: type@0, serial@8, send_event@16, display@24, event@32, window@40,
                # override_redirect@48.
                base = ctypes.addressof(self.event)
                if ctypes.c_int.from_address(base).value != self.MAP_NOTIFY:
                    continue
                window = ctypes.c_ulong.from_address(base + 40).value
                override = ctypes.c_int.from_address(base + 48).value
                if not override:
                    return now, window
            left = deadline - time.monotonic()
            if left <= 0:
                return None, None
            select.select([self.fd], [], [], left)

    def close(self):
        self.x.XCloseDisplay(self.display)


# ---------------------------------------------------------------- X11: input events and pixels

class XInput:
    """Keys and clicks through XTEST, and pixels of a window's rectangle, on one display connection."""

    Z_PIXMAP = 2

    def __init__(self, display_name):
        self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        self.xtst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        x = self.x
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XStringToKeysym.restype = ctypes.c_ulong
        x.XStringToKeysym.argtypes = [ctypes.c_char_p]
        x.XKeysymToKeycode.restype = ctypes.c_ubyte
        x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        x.XFlush.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XGetImage.restype = ctypes.c_void_p
        x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XTranslateCoordinates.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                            ctypes.c_int, ctypes.POINTER(ctypes.c_int),
                                            ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong)]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self.xtst.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
        self.xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int, ctypes.c_int,
                                                   ctypes.c_ulong]
        self.display = x.XOpenDisplay(display_name.encode())
        if not self.display:
            raise RuntimeError(f"cannot open display {display_name}")
        self.root = x.XDefaultRootWindow(self.display)

    def keycode(self, name):
        return self.x.XKeysymToKeycode(self.display, self.x.XStringToKeysym(name.encode()))

    def alt_key(self, letter):
        """Alt with the letter, pressed and released; returns the monotonic time of the letter's press."""
        alt, key = self.keycode("Alt_L"), self.keycode(letter)
        fake = self.xtst.XTestFakeKeyEvent
        fake(self.display, alt, 1, 0)
        self.x.XSync(self.display, 0)
        fake(self.display, key, 1, 0)
        self.x.XFlush(self.display)
        sent = time.monotonic()
        fake(self.display, key, 0, 0)
        fake(self.display, alt, 0, 0)
        self.x.XFlush(self.display)
        return sent

    def click(self, window, x, y):
        """A left click at a point of the window; returns the monotonic time of the release."""
        rx, ry, child = ctypes.c_int(), ctypes.c_int(), ctypes.c_ulong()
        self.x.XTranslateCoordinates(self.display, window, self.root, x, y, ctypes.byref(rx), ctypes.byref(ry),
                                     ctypes.byref(child))
        self.xtst.XTestFakeMotionEvent(self.display, -1, rx.value, ry.value, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 1, 0)
        self.x.XSync(self.display, 0)
        self.xtst.XTestFakeButtonEvent(self.display, 1, 0, 0)
        self.x.XFlush(self.display)
        return time.monotonic()

    def pixels(self, window, rect):
        """The bytes of a rectangle (x, y, width, height) of the window as the X server holds it."""
        x, y, w, h = rect
        image = self.x.XGetImage(self.display, window, x, y, w, h, 0xFFFFFFFF, self.Z_PIXMAP)
        if not image:
            return b""
        # XImage on LP64: width@0, height@4, xoffset@8, format@12, data@16, ..., bytes_per_line@44.
        data = ctypes.c_void_p.from_address(image + 16).value
        bytes_per_line = ctypes.c_int.from_address(image + 44).value
        content = ctypes.string_at(data, bytes_per_line * h)
        self.x.XFree(data)
        self.x.XFree(image)
        return content

    def latency_ms(self, window, rect, act, shows=None, timeout=1.0):
        """Runs act() (which sends the input and returns when it was sent) and waits until the rectangle
        shows `shows`, or by default anything other than before; the time from sending to that read, in
        ms, or None if it never came. Waiting for the effect itself, not any change, keeps a button's
        pressed look from counting as the answer."""
        before = self.pixels(window, rect)
        sent = act()
        while time.monotonic() - sent < timeout:
            now = self.pixels(window, rect)
            if (now == shows) if shows is not None else (now != before):
                return 1000.0 * (time.monotonic() - sent)
            time.sleep(0.0002)
        return None

    def close(self):
        self.x.XCloseDisplay(self.display)


# The titles of the operator's window and of the audience window.
OPERATOR_TITLE = "Tapsola"
AUDIENCE_TITLE = "Tapsola – yleisönäkymä"
# With --audience, the two RandR monitors of the one X screen (WIDTH, HEIGHT, X, Y), and the screen's size.
LAPTOP = (1366, 768, 0, 0)
PROJECTOR = (1920, 1080, 1366, 0)
TWO_SCREENS_SIZE = "3286x1080"
# Flushes of a backing store of the projector's size are the audience window's (full screen there); the
# operator's window is smaller than the laptop's screen. QBackingStore::flush(this, ...): this is in %di;
# its d_ptr is the first member, and QBackingStorePrivate's size (QSize: width, height) is at 32 in Qt 6
# (as QBackingStore::size() reads it).
STORE_SIZE = "w=+32(+0(%di)):s32 h=+36(+0(%di)):s32"
IS_AUDIENCE_STORE = f"w == {PROJECTOR[0]} && h == {PROJECTOR[1]}"
IS_OPERATOR_STORE = f"w != {PROJECTOR[0]} || h != {PROJECTOR[1]}"

# Places in the window, in pixels: the controls whose look a measured input changes.
LBLNRO_0 = (8, 48, 33, 17)       # the number " 1." of the first slot; turns yellow when clicked
CMDSTOP = (176, 16, 161, 25)     # shown by Alt+A, hidden by Alt+P


# ---------------------------------------------------------------- /proc readings

def cpu_ticks(pid):
    """utime + stime of the whole process, in clock ticks."""
    text = Path(f"/proc/{pid}/stat").read_text()
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[11]) + int(fields[12])


def tasks(pid):
    return [t for t in os.listdir(f"/proc/{pid}/task")]


def run_ns(pid):
    """Time on CPU of every thread, in ns (schedstat: precise, unlike the tick-based stat)."""
    total = 0
    for tid in tasks(pid):
        try:
            total += int(Path(f"/proc/{pid}/task/{tid}/schedstat").read_text().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            pass
    return total


def context_switches(pid):
    """Voluntary and involuntary context switches, each summed over every thread. A voluntary switch is a
    thread going to sleep until something wakes it: a wakeup. An involuntary one is the scheduler giving
    the core to another process, which depends on what else the machine runs."""
    counts = {"voluntary_ctxt_switches": 0, "nonvoluntary_ctxt_switches": 0}
    for tid in tasks(pid):
        try:
            text = Path(f"/proc/{pid}/task/{tid}/status").read_text()
        except (FileNotFoundError, ProcessLookupError):
            continue
        for key in counts:
            counts[key] += int(re.search(rf"^{key}:\s*(\d+)", text, re.M).group(1))
    return counts["voluntary_ctxt_switches"], counts["nonvoluntary_ctxt_switches"]


def memory_kib(pid):
    text = Path(f"/proc/{pid}/status").read_text()
    return {key: int(re.search(rf"^{key}:\s*(\d+) kB", text, re.M).group(1)) for key in ("VmRSS", "VmHWM")}


def snapshot(pid, xserver_pid, side=()):
    taken = {
        "t": time.monotonic(),
        "ticks": cpu_ticks(pid),
        "ns": run_ns(pid),
        "csw": context_switches(pid),
        "xticks": cpu_ticks(xserver_pid),
    }
    if side:
        # A process of the side that ends within the span takes its time with it; none is expected to.
        taken["side_ns"] = {p: run_ns_if_alive(p) for p in side}
        taken["side_csw"] = {p: context_switches_if_alive(p)[0] for p in side}
    return taken


def run_ns_if_alive(pid):
    try:
        return run_ns(pid)
    except (FileNotFoundError, ProcessLookupError):
        return 0


def context_switches_if_alive(pid):
    try:
        return context_switches(pid)
    except (FileNotFoundError, ProcessLookupError):
        return 0, 0


def span_figures(before, after, prefix):
    dt = after["t"] - before["t"]
    cpu = 100.0 * (after["ticks"] - before["ticks"]) / CLK_TCK / dt
    xserver = 100.0 * (after["xticks"] - before["xticks"]) / CLK_TCK / dt
    return {
        f"{prefix}_cpu_pct": cpu,
        f"{prefix}_cpu_sched_pct": 100.0 * (after["ns"] - before["ns"]) / 1e9 / dt,
        f"{prefix}_wakeups_per_s": (after["csw"][0] - before["csw"][0]) / dt,
        f"{prefix}_switches_per_s": (sum(after["csw"]) - sum(before["csw"])) / dt,
        f"{prefix}_xserver_cpu_pct": xserver,
        f"{prefix}_total_cpu_pct": cpu + xserver,
        **side_figures(before, after, prefix, dt),
    }


def side_figures(before, after, prefix, dt):
    """CPU and wakeups of the screen reader's side over the span, when it was measured."""
    if "side_ns" not in before:
        return {}
    pids = before["side_ns"].keys() & after["side_ns"].keys()
    ns = sum(max(0, after["side_ns"][p] - before["side_ns"][p]) for p in pids)
    csw = sum(max(0, after["side_csw"][p] - before["side_csw"][p]) for p in pids)
    return {f"{prefix}_at_cpu_pct": 100.0 * ns / 1e9 / dt, f"{prefix}_at_wakeups_per_s": csw / dt}


# ---------------------------------------------------------------- uprobes on the tick functions

def symbol_offset(binary, demangled):
    """File offset of a function, for a uprobe, found by its demangled name (exact, arguments ignored)."""
    address = None
    # A program's own symbols, then a shared library's exported ones.
    for table in (["--defined-only"], ["-D", "--defined-only"]):
        out = subprocess.run(["nm", "-C", *table, binary], capture_output=True, text=True).stdout
        for line in out.splitlines():
            parts = line.split(" ", 2)
            if len(parts) == 3 and parts[1] in "Tt" and parts[2].split("(")[0] == demangled:
                address = int(parts[0], 16)
                break
        if address is not None:
            break
    if address is None:
        return None
    headers = subprocess.run(["readelf", "-lW", binary], capture_output=True, text=True, check=True).stdout
    for line in headers.splitlines():
        f = line.split()
        if f and f[0] == "LOAD":
            offset, vaddr, filesz = int(f[1], 16), int(f[2], 16), int(f[4], 16)
            if vaddr <= address < vaddr + filesz:
                return address - vaddr + offset
    return None


def write_probe(line):
    # One unbuffered append: tracefs refuses the seek that Python's append mode makes.
    fd = os.open(TRACEFS / "uprobe_events", os.O_WRONLY | os.O_APPEND)
    try:
        os.write(fd, line.encode())
    finally:
        os.close(fd)


class Uprobes:
    def __init__(self):
        self.names = []
        self.usable = os.geteuid() == 0 and shutil.which("perf") is not None
        if self.usable and not (TRACEFS / "uprobe_events").exists():
            subprocess.run(["mount", "-t", "tracefs", "nodev", str(TRACEFS)], capture_output=True)
        self.usable = self.usable and (TRACEFS / "uprobe_events").exists()

    def add(self, name, binary, function, fetch=""):
        """Event name for perf, or None when the function is not there to probe. fetch: the values the
        probe records at each call, in uprobe_events' syntax (name=FETCHARG:TYPE ...), to filter on."""
        if not self.usable or binary is None:
            return None
        offset = symbol_offset(binary, function)
        if offset is None:
            return None
        self.names.append(name)
        self.remove(name)  # left over from an interrupted run
        write_probe(f"p:{PROBE_GROUP}/{name} {Path(binary).resolve()}:{offset:#x}{' ' + fetch if fetch else ''}\n")
        return f"{PROBE_GROUP}:{name}"

    @staticmethod
    def remove(name):
        try:
            write_probe(f"-:{PROBE_GROUP}/{name}\n")
        except OSError:
            pass

    def remove_all(self):
        for name in self.names:
            self.remove(name)
        self.names = []

    @staticmethod
    def count(pid, events, seconds, filters=None):
        """Calls per second of each event in the process over the span; filters: for some events, a filter
        on the values their probe records (perf's --filter), so that only the calls it passes count."""
        if not events:
            return {}
        selection = ["-e", ",".join(events)]
        if filters:
            selection = []
            for event in events:
                selection += ["-e", event] + (["--filter", filters[event]] if event in filters else [])
        cmd = ["perf", "stat", "-x", ",", *selection, "-p", str(pid), "--", "sleep", str(seconds)]
        result = subprocess.run(cmd, capture_output=True, text=True)
        rates = {}
        for line in result.stderr.splitlines():
            f = line.split(",")
            if len(f) > 2 and f[2] in events and f[0].strip().isdigit():
                rates[f[2]] = int(f[0]) / seconds
        return rates


# ---------------------------------------------------------------- one round of one program

def xdotool(env, *args):
    subprocess.run(["xdotool", *args], env=env, check=True, capture_output=True)


def probe_events(program):
    per_window = [e for e, _ in program.get("per_window", {}).values()]
    return [e for e in (program["tmr1"], program["tmr2"], program.get("flush"), *per_window) if e]


def probe_filters(program):
    return {e: f for e, f in program.get("per_window", {}).values() if e}


def tick_rates(program, counted):
    """Ticks per second by timer. With "tmr1_is_all" the first probe counts every delivered tick, because
    an optimised build inlines the one-line Tmr1 operation into the dispatcher; Tmr1 is then the rest once
    the Tmr2 ticks are taken away (Tmr3 is off during every span)."""
    rates = {}
    if program["tmr2"] in counted:
        rates["tmr2"] = counted[program["tmr2"]]
    if program["tmr1"] in counted:
        rates["tmr1"] = counted[program["tmr1"]]
        if program.get("tmr1_is_all"):
            rates["tmr1"] -= rates.get("tmr2", 0.0)
    if program.get("flush") in counted:
        rates["repaints"] = counted[program["flush"]]
    for what, (event, _) in program.get("per_window", {}).items():
        if event in counted:
            rates[what] = counted[event]
    return rates


def measure_span(figures, prefix, program, pid, xserver_pid, args, listening=None):
    """CPU, wakeups and X server CPU over one span, then the tick rates over a second, shorter one. With a
    screen reader listening, also its side's CPU, and when the span began and ended, to count its events."""
    side = listening.side_pids() if listening else ()
    before = snapshot(pid, xserver_pid, side)
    time.sleep(args.span)
    figures.update(span_figures(before, snapshot(pid, xserver_pid, side), prefix))
    rates = tick_rates(program, Uprobes.count(pid, probe_events(program), args.rate_span, probe_filters(program)))
    for what, rate in rates.items():
        figures[f"{prefix}_{what}_hz"] = rate
    if listening:
        figures.setdefault("span_times", {})[prefix] = (before["t"], time.monotonic())


def launch(program, env, watcher, audience=None):
    """The process, the time to its operator's window being mapped (ms) and that window. With the
    audience window ("audience" in the program), the time to the audience window being mapped and its id
    go into the dict `audience`."""
    watcher.drain()
    start = time.monotonic()
    proc = subprocess.Popen([program["path"], *program.get("args", [])], env={**env, **program.get("env", {})},
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    mapped, window = watcher.wait_map(start + 20)
    if program.get("audience") and mapped is not None:
        # The second window; the operator's is the one titled "Tapsola", whichever was mapped first (the
        # program maps the audience window first), and each time goes with its own window.
        second, other = watcher.wait_map(start + 20)
        if other is not None and window_name(env, window) != OPERATOR_TITLE:
            window, other = other, window
            mapped, second = second, mapped
        audience = {} if audience is None else audience
        audience["map_ms"] = None if second is None else 1000.0 * (second - start)
        audience["window"] = other
    return proc, (None if mapped is None else 1000.0 * (mapped - start)), window


def window_name(env, window):
    result = subprocess.run(["xdotool", "getwindowname", str(window)], env=env, capture_output=True, text=True)
    return result.stdout.rstrip("\n")


def window_geometry(env, window):
    """WIDTHxHEIGHT+X+Y of a window, in root coordinates (there is no window manager to frame it)."""
    result = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(window)], env=env, capture_output=True,
                            text=True)
    g = dict(line.split("=", 1) for line in result.stdout.split() if "=" in line)
    return f"{g.get('WIDTH')}x{g.get('HEIGHT')}+{g.get('X')}+{g.get('Y')}"


def focused_window(env):
    result = subprocess.run(["xdotool", "getwindowfocus"], env=env, capture_output=True, text=True)
    return int(result.stdout) if result.stdout.strip().isdigit() else None


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(5)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def slot_click_latency(xin, window):
    """A click on the first slot's number with the board open, then Alt+E, which answers the prompt."""
    latency = xin.latency_ms(window, LBLNRO_0, lambda: xin.click(window, 24, 56))
    time.sleep(0.3)
    xin.alt_key("e")
    time.sleep(0.3)
    return latency


def measure(program, env, watcher, xin, xserver_pid, args, listening=None):
    """One launch of one program: every figure, or an error text."""
    figures = {}
    if listening:
        listening.set_enabled(program.get("at", False))
    audience = {}
    proc, map_ms, window = launch(program, env, watcher, audience)
    try:
        if map_ms is None:
            return {"error": "window never mapped"}
        figures["map_ms"] = map_ms
        if program.get("audience"):
            if audience["map_ms"] is None:
                return {"error": "the audience window never mapped"}
            figures["audience_map_ms"] = audience["map_ms"]
            geometry = window_geometry(env, audience["window"])
            name = window_name(env, audience["window"])
            figures["audience_on_projector"] = int(geometry == "{}x{}+{}+{}".format(*PROJECTOR)
                                                   and name == AUDIENCE_TITLE)
            figures["audience_geometry"] = geometry
            if not figures["audience_on_projector"]:
                print(f"WARNING: {program['name']}'s second window is {name!r} at {geometry}, not the audience "
                      "window full screen on the projector", flush=True)
        if args.audience:
            figures["operator_geometry"] = window_geometry(env, window)

        time.sleep(args.settle)
        measure_span(figures, "setup", program, proc.pid, xserver_pid, args, listening)

        # Open the board with its access key, as an operator would, and rest there.
        xdotool(env, "windowfocus", "--sync", str(window))
        xin.alt_key("j")
        time.sleep(args.settle)
        # Where the keys go: the operator's window must still have the input focus after them.
        focus = [focused_window(env)] if args.audience else []
        measure_span(figures, "board", program, proc.pid, xserver_pid, args, listening)

        latency = slot_click_latency(xin, window)
        if latency is not None:
            figures["slot_click_ms"] = latency
        stop_hidden = xin.pixels(window, CMDSTOP)
        latency = xin.latency_ms(window, CMDSTOP, lambda: xin.alt_key("a"))
        if latency is not None:
            figures["alt_a_ms"] = latency
        time.sleep(args.settle)
        measure_span(figures, "spin", program, proc.pid, xserver_pid, args, listening)
        if args.audience:
            focus.append(focused_window(env))
            figures["keys_to_operator"] = int(all(f == window for f in focus))
        latency = xin.latency_ms(window, CMDSTOP, lambda: xin.alt_key("p"), shows=stop_hidden)
        if latency is not None:
            figures["alt_p_ms"] = latency

        mem = memory_kib(proc.pid)
        figures["rss_kib"] = mem["VmRSS"]
        figures["hwm_kib"] = mem["VmHWM"]
        if listening:
            # The name box opens 20 ms after the stop: its events belong to the stop, not to nothing.
            time.sleep(0.5)
            heard_figures(figures, listening, proc.pid)
        if proc.poll() is not None:
            return {"error": f"exited with {proc.returncode} during the round"}
        return figures
    finally:
        stop(proc)


def heard_figures(figures, listening, pid):
    """Whether the registry lists the program, and the events heard from it in each span and in all."""
    # The registry's answer comes through the listener after every event it had already heard.
    figures["served"] = int(pid in listening.served())
    heard = listening.heard_from(pid)
    figures["events_total"] = len(heard)
    spans = figures.pop("span_times")
    # Between the spans: the launch, opening the board (Alt+J), a slot click with its prompt answered and
    # the start (Alt+A), and the stop (Alt+P) with the name box it opens.
    bounds = [(prefix, start, end) for prefix, (start, end) in spans.items()]
    edges = [float("-inf")] + [t for _, start, end in bounds for t in (start, end)] + [float("inf")]
    moments = ["launch", "opening", "starting", "stopping"]
    windows = bounds + [(moments[i], edges[2 * i], edges[2 * i + 1]) for i in range(len(bounds) + 1)]
    for name, start, end in windows:
        during = [kind for t, kind in heard if start <= t <= end]
        figures[f"{name}_events"] = len(during)
        if during:
            figures[f"{name}_event_kinds"] = {k: during.count(k) for k in sorted(set(during))}


def long_idle(program, env, watcher, xin, seconds):
    """The program idles with the board open for the given time; then the first click's latency."""
    proc, map_ms, window = launch(program, env, watcher)
    try:
        if map_ms is None:
            return {"error": "window never mapped"}
        xdotool(env, "windowfocus", "--sync", str(window))
        xin.alt_key("j")
        before = cpu_ticks(proc.pid)
        time.sleep(seconds)
        idle_cpu = 100.0 * (cpu_ticks(proc.pid) - before) / CLK_TCK / seconds
        figures = {"idle_s": seconds, "idle_cpu_pct": idle_cpu,
                   "first_click_ms": xin.latency_ms(window, LBLNRO_0, lambda: xin.click(window, 24, 56))}
        time.sleep(0.3)
        xin.alt_key("e")
        time.sleep(0.3)
        figures["then_alt_a_ms"] = xin.latency_ms(window, CMDSTOP, lambda: xin.alt_key("a"))
        return figures
    finally:
        stop(proc)


# ---------------------------------------------------------------- report

# (key, label, target): a target ("ratio", x) holds when the median of ours over the median of the
# floor is at most x; ("value", x) when the median of ours is at most x; None: reported only.
LATENCY_TARGET = ("value", FRAME_MS + 5)
ROWS = [
    ("map_ms", "time to window mapped (ms)", ("ratio", 1.05)),
    ("rss_kib", "VmRSS after the spin (KiB)", ("ratio", 1.05)),
    ("hwm_kib", "VmHWM peak (KiB)", ("ratio", 1.05)),
    ("setup_wakeups_per_s", "Setup: wakeups (voluntary switches/s)", ("ratio", 0.02)),
    ("setup_switches_per_s", "Setup: all context switches/s", None),
    ("setup_total_cpu_pct", "Setup: CPU program + X (% core)", ("ratio", 0.1)),
    ("setup_cpu_pct", "Setup: CPU program, stat (% core)", None),
    ("setup_cpu_sched_pct", "Setup: CPU program, schedstat (% core)", None),
    ("setup_xserver_cpu_pct", "Setup: CPU X server (% core)", None),
    ("setup_repaints_hz", "Setup: repaints/s", None),
    ("setup_tmr1_hz", "Setup: Tmr1 ticks/s", None),
    ("board_wakeups_per_s", "board open: wakeups (voluntary switches/s)", ("ratio", 0.02)),
    ("board_switches_per_s", "board open: all context switches/s", None),
    ("board_total_cpu_pct", "board open: CPU program + X (% core)", ("ratio", 0.1)),
    ("board_cpu_sched_pct", "board open: CPU program, schedstat (% core)", None),
    ("board_xserver_cpu_pct", "board open: CPU X server (% core)", None),
    ("board_repaints_hz", "board open: repaints/s", None),
    ("board_tmr1_hz", "board open: Tmr1 ticks/s", None),
    ("spin_wakeups_per_s", "spinning: wakeups (voluntary switches/s)", ("ratio", 0.1)),
    ("spin_switches_per_s", "spinning: all context switches/s", None),
    ("spin_total_cpu_pct", "spinning: CPU program + X (% core)", ("ratio", 0.25)),
    ("spin_cpu_pct", "spinning: CPU program, stat (% core)", None),
    ("spin_cpu_sched_pct", "spinning: CPU program, schedstat (% core)", None),
    ("spin_xserver_cpu_pct", "spinning: CPU X server (% core)", None),
    ("spin_repaints_hz", "spinning: repaints/s", ("value", 60 * 1.05)),
    ("spin_tmr1_hz", "spinning: Tmr1 ticks/s", None),
    ("spin_tmr2_hz", "spinning: Tmr2 ticks/s", None),
    ("slot_click_ms", "latency slot click to screen (ms)", LATENCY_TARGET),
    ("alt_a_ms", "latency Alt+A to screen (ms)", LATENCY_TARGET),
    ("alt_p_ms", "latency Alt+P to screen (ms)", LATENCY_TARGET),
]


# Only with --accessibility: what the screen reader heard, and what its side cost.
HEARD_ROWS = [
    ("served", "served on the accessibility bus (1 = yes)", None),
    ("setup_events", "Setup: events heard", None),
    ("board_events", "board open: events heard", None),
    ("spin_events", "spinning: events heard", None),
    ("launch_events", "events heard: launch to Setup span", None),
    ("opening_events", "events heard: opening the board (Alt+J)", None),
    ("starting_events", "events heard: slot click, prompt, Alt+A", None),
    ("stopping_events", "events heard: Alt+P, the name box opening", None),
    ("events_total", "events heard, whole launch", None),
    ("setup_at_cpu_pct", "Setup: CPU screen reader's side (% core)", None),
    ("board_at_cpu_pct", "board open: CPU screen reader's side (% core)", None),
    ("spin_at_cpu_pct", "spinning: CPU screen reader's side (% core)", None),
    ("spin_at_wakeups_per_s", "spinning: wakeups screen reader's side/s", None),
]


# Only with --audience: the audience window's own figures, repaints by window, and where the keys went.
AUDIENCE_ROWS = [
    ("audience_map_ms", "time to audience window mapped (ms)", None),
    ("audience_on_projector", "audience window full screen on projector (1 = yes)", None),
    ("keys_to_operator", "operator's window kept the input focus (1 = yes)", None),
    ("setup_repaints_operator_hz", "Setup: repaints/s, operator's window", None),
    ("setup_repaints_audience_hz", "Setup: repaints/s, audience window", None),
    ("board_repaints_operator_hz", "board open: repaints/s, operator's window", None),
    ("board_repaints_audience_hz", "board open: repaints/s, audience window", None),
    ("spin_repaints_operator_hz", "spinning: repaints/s, operator's window", ("value", 60 * 1.05)),
    ("spin_repaints_audience_hz", "spinning: repaints/s, audience window", ("value", 60 * 1.05)),
]
# The targets of ours_audience: against ours ("ratio"), or its own median ("value").
AUDIENCE_TARGETS = {"spin_total_cpu_pct": ("ratio", 1.6)}


def verdict(target, ratio, ours):
    if target is None:
        return ""
    kind, limit = target
    value = ratio if kind == "ratio" else (statistics.median(ours) if ours else None)
    if value is None:
        return ""
    what = "ours/floor" if kind == "ratio" else "ours"
    return f"{what} <= {limit:.3g}: {'met' if value <= limit else 'MISSED'}"


def markdown(results, names):
    """The same figures as a Markdown table body, for docs/benchmarks.md."""
    lines = []
    for key, label, target in ROWS:
        ours = [r[key] for r in results[names[0]] if key in r]
        floor = [r[key] for r in results[names[1]] if key in r] if len(names) == 2 else []
        if not ours:
            continue
        ratio = statistics.median(ours) / statistics.median(floor) if floor and statistics.median(floor) > 0 else None
        verdict_text = verdict(target, ratio, ours)
        goal = verdict_text.split(":")[0] if verdict_text else ""
        met = verdict_text.split(": ")[1] if verdict_text else ""
        lines.append(f"| {label} | {fmt(summary(ours)).replace('/', ' / ')} | "
                     f"{fmt(summary(floor)).replace('/', ' / ') if floor else '-'} | "
                     f"{f'{ratio:.3f}' if ratio is not None else '-'} | {goal} | {met} |")
    return "\n".join(lines)


def markdown_before(results):
    """The figures of a run with --before as a Markdown table body: before, ours, ours/before by the medians
    and by single rounds, then the floor's median and ours/floor."""
    lines = []
    for key, label, _ in ROWS:
        per = {n: [r[key] for r in results[n] if key in r] for n in ("before", "ours", "floor")}
        if not per["ours"] and not per["before"]:
            continue
        ratio, per_round = medians_ratio(results, "ours", "before", key)
        floor_ratio, _ = medians_ratio(results, "ours", "floor", key)
        floor = fmt((statistics.median(per["floor"]),)) if per["floor"] else "-"
        lines.append(f"| {label} | {fmt(summary(per['before'])).replace('/', ' / ')} | "
                     f"{fmt(summary(per['ours'])).replace('/', ' / ')} | "
                     f"{f'{ratio:.3f}' if ratio is not None else '-'} | "
                     f"{fmt(per_round).replace('/', ' / ')} | {floor} | "
                     f"{f'{floor_ratio:.3f}' if floor_ratio is not None else '-'} |")
    return "\n".join(lines)


def summary(values):
    return (min(values), statistics.median(values), max(values)) if values else None


def fmt(triple):
    if triple is None:
        return "-"
    return "/".join(f"{v:.3g}" if abs(v) < 1000 else f"{v:.0f}" for v in triple)


def medians_ratio(results, a, b, key):
    """Median of a over median of b for a figure, and the ratios a/b of the rounds in which both ran."""
    va, vb = [r[key] for r in results[a] if key in r], [r[key] for r in results[b] if key in r]
    if not va or not vb or statistics.median(vb) <= 0:
        return None, None
    return statistics.median(va) / statistics.median(vb), summary([x / y for x, y in zip(va, vb) if y > 0])


def report_accessibility(results, names):
    """ours, ours with a screen reader listening, their ratio, and the floor with ours/floor."""
    out = [f"{'figure':44} {'ours min/med/max':>22} {'ours_at min/med/max':>22} {'at/ours med':>11} "
           f"{'at/ours per round':>20} {'floor min/med/max':>22} {'ours/floor':>10}"]
    table = {}
    for key, label, _ in ROWS + HEARD_ROWS:
        per = {n: [r[key] for r in results[n] if key in r] for n in names}
        if not any(per.values()):
            continue
        at_ratio, at_rounds = medians_ratio(results, "ours_at", "ours", key)
        floor_ratio, _ = medians_ratio(results, "ours", "floor", key) if "floor" in names else (None, None)
        out.append(f"{label:44} {fmt(summary(per['ours'])):>22} {fmt(summary(per['ours_at'])):>22} "
                   + (f"{at_ratio:11.3f}" if at_ratio is not None else f"{'-':>11}")
                   + f" {fmt(at_rounds):>20} {fmt(summary(per.get('floor', []))):>22} "
                   + (f"{floor_ratio:10.3f}" if floor_ratio is not None else f"{'-':>10}"))
        table[key] = {**{n: summary(per[n]) for n in names}, "ratio_at": at_ratio,
                      "ratio_at_per_round": at_rounds, "ratio_floor": floor_ratio}
    return "\n".join(out), table


def markdown_accessibility(results):
    """The figures of ours and ours with a screen reader listening as a Markdown table body."""
    lines = []
    for key, label, _ in ROWS + HEARD_ROWS:
        ours = [r[key] for r in results["ours"] if key in r]
        at = [r[key] for r in results["ours_at"] if key in r]
        if not ours and not at:
            continue
        ratio, _ = medians_ratio(results, "ours_at", "ours", key)
        lines.append(f"| {label} | {fmt(summary(ours)).replace('/', ' / ')} | "
                     f"{fmt(summary(at)).replace('/', ' / ')} | {f'{ratio:.3f}' if ratio is not None else '-'} |")
    return "\n".join(lines)


def report_audience(results, text, table):
    """After the report of ours, the floor and before: ours against ours_audience for every figure, with
    the medians' ratio ours_audience/ours, the ratios of single rounds and the targets of ours_audience."""
    names = [n for n in ("ours", "ours_audience", "before") if n in results]
    out = [text, "", "# ours with its audience window (ours_audience) against ours"]
    out.append(f"{'figure':50} {'ours min/med/max':>26} {'ours_audience min/med/max':>26} {'aud/ours med':>12} "
               f"{'aud/ours per round':>24} {'before med':>10}  target")
    for key, label, target in ROWS + AUDIENCE_ROWS:
        per = {n: [r[key] for r in results[n] if key in r] for n in names}
        if not any(per.values()):
            continue
        ratio, per_round = medians_ratio(results, "ours_audience", "ours", key)
        target = AUDIENCE_TARGETS.get(key, target if (key, label, target) in AUDIENCE_ROWS else None)
        check = ""
        if target is not None:
            kind, limit = target
            value = ratio if kind == "ratio" else (statistics.median(per["ours_audience"])
                                                   if per["ours_audience"] else None)
            if value is not None:
                what = "ours_audience/ours" if kind == "ratio" else "ours_audience"
                check = f"{what} <= {limit:.3g}: {'met' if value <= limit else 'MISSED'}"
        before = fmt((statistics.median(per["before"]),)) if per.get("before") else "-"
        out.append(f"{label:50} {fmt(summary(per['ours'])):>26} {fmt(summary(per['ours_audience'])):>26} "
                   + (f"{ratio:12.3f}" if ratio is not None else f"{'-':>12}")
                   + f" {fmt(per_round):>24} {before:>10}  {check}")
        row = table.setdefault(key, {})
        row.update({n: summary(per[n]) for n in names})
        row["ratio_audience"] = ratio
        row["ratio_audience_per_round"] = per_round
    return "\n".join(out), table


def markdown_audience(results):
    """The figures of a run with --audience as a Markdown table body: ours, ours_audience, before (min /
    median / max), ours_audience/ours and ours/before by the medians, with the ratios of single rounds."""
    lines = []
    for key, label, _ in ROWS + AUDIENCE_ROWS:
        per = {n: [r[key] for r in results.get(n, []) if key in r] for n in ("ours", "ours_audience", "before")}
        if not any(per.values()):
            continue
        cells = [label] + [fmt(summary(per[n])).replace("/", " / ") if per[n] else "-" for n in per]
        for a, b in (("ours_audience", "ours"), ("ours", "before")):
            ratio, per_round = medians_ratio(results, a, b, key) if b in results else (None, None)
            cells.append(f"{ratio:.3f} ({per_round[0]:.2f}–{per_round[2]:.2f})" if ratio is not None else "-")
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines)


# Where the columns of ours/before begin: after the longest verdict of ours/floor.
VERDICT_END = 44 + 2 * 27 + 10 + 25 + 1 + 26


def report(results, names):
    """Each program's min/median/max; with the floor, ours/floor and its target; with "before" (always
    last in names, after ours and the floor), also ours/before."""
    before = "before" in names
    if before:
        names = [n for n in names if n != "before"]
    out = []
    header = f"{'figure':44} {names[0] + ' min/med/max':>26}"
    if len(names) == 2:
        header += f" {names[1] + ' min/med/max':>26} {'ratio med':>9} {'ratio/round min/med/max':>24} target"
    if before:
        header = (f"{header:{VERDICT_END}} {'before min/med/max':>26} {'ours/before med':>15} "
                  f"{'ours/before per round':>24}")
    out.append(header)
    table = {}
    for key, label, target in ROWS:
        per = {n: [r[key] for r in results[n] if key in r] for n in names}
        line = f"{label:44} {fmt(summary(per[names[0]])):>26}"
        row = {n: summary(per[n]) for n in names}
        if len(names) == 2:
            line += f" {fmt(summary(per[names[1]])):>26}"
            ours, floor = per[names[0]], per[names[1]]
            ratio = per_round = None
            if ours and floor and statistics.median(floor) > 0:
                ratio = statistics.median(ours) / statistics.median(floor)
                pairs = [o / f for o, f in zip(ours, floor) if f > 0]
                per_round = summary(pairs)
            line += f" {ratio:9.3f}" if ratio is not None else f" {'-':>9}"
            line += f" {fmt(per_round):>24} {verdict(target, ratio, ours)}"
            row["ratio"] = ratio
            row["ratio_per_round"] = per_round
        if before:
            row["before"] = summary([r[key] for r in results["before"] if key in r])
            ratio, per_round = medians_ratio(results, names[0], "before", key)
            line = f"{line:{VERDICT_END}} {fmt(row['before']):>26}"
            line += f" {ratio:15.3f}" if ratio is not None else f" {'-':>15}"
            line += f" {fmt(per_round):>24}"
            row["ratio_before"] = ratio
            row["ratio_before_per_round"] = per_round
        out.append(line)
        table[key] = row
    return "\n".join(out), table


# ---------------------------------------------------------------- main

def qt_gui_library(program):
    """The QtGui library that the program loads."""
    out = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    match = re.search(r"libQt6Gui\.so\.6 => (\S+)", out)
    return match.group(1) if match else None


def free_display():
    for n in range(90, 200):
        if not Path(f"/tmp/.X11-unix/X{n}").exists() and not Path(f"/tmp/.X{n}-lock").exists():
            return f":{n}"
    raise RuntimeError("no free X display number")


class VirtualDisplay:
    """A private Xvfb and runtime folder for one run: its name, the environment for the programs, a map
    watcher and an input connection; everything is stopped and removed on leaving. With two_screens, one
    X screen with two RandR monitors, a laptop's and a projector's (LAPTOP, PROJECTOR)."""

    def __init__(self, two_screens=False):
        self.two_screens = two_screens

    def __enter__(self):
        self.name = free_display()
        self.runtime = tempfile.mkdtemp(prefix="tapsola-bench-")
        os.chmod(self.runtime, 0o700)
        size, more = (TWO_SCREENS_SIZE, ["-noreset"]) if self.two_screens else ("1280x1024", [])
        self.xvfb = subprocess.Popen(["Xvfb", self.name, "-screen", "0", f"{size}x24", "-nolisten", "tcp", *more],
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.watcher = self.xin = None
        try:
            for _ in range(100):
                if Path(f"/tmp/.X11-unix/X{self.name[1:]}").exists():
                    break
                time.sleep(0.05)
            self.env = {k: v for k, v in os.environ.items() if not k.startswith("QT_")}
            self.env.update(DISPLAY=self.name, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=self.runtime)
            if self.two_screens:
                self.set_monitors()
            self.watcher = MapWatcher(self.name)
            self.xin = XInput(self.name)
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def set_monitors(self):
        """The laptop's monitor (primary: the name's leading *) takes Xvfb's one output, the projector's
        none; their sizes in mm give 96 dpi. Without -noreset Xvfb would drop them as xrandr leaves."""
        def xrandr(*a):
            return subprocess.run(["xrandr", *a], env=self.env, capture_output=True, text=True, check=True).stdout
        outputs = [line.split()[0] for line in xrandr().splitlines() if " connected" in line]
        mm = lambda pixels: round(pixels * 25.4 / 96)  # noqa: E731
        for name, (w, h, x, y), output in (("*laptop", LAPTOP, outputs[0] if outputs else "none"),
                                           ("projector", PROJECTOR, "none")):
            xrandr("--setmonitor", name, f"{w}/{mm(w)}x{h}/{mm(h)}+{x}+{y}", output)
        listed = xrandr("--listmonitors")
        found = sorted(re.findall(r"(\d+)/\d+x(\d+)/\d+\+(\d+)\+(\d+)", listed))
        expected = sorted(tuple(str(v) for v in m) for m in (LAPTOP, PROJECTOR))
        if found != expected:
            raise RuntimeError(f"the two monitors are not as set: {listed}")

    def __exit__(self, *_):
        if self.watcher:
            self.watcher.close()
        if self.xin:
            self.xin.close()
        self.xvfb.terminate()
        self.xvfb.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)


# ---------------------------------------------------------------- a screen reader listening

IN_BUS = "TAPSOLA_BENCH_IN_BUS"   # set inside the private D-Bus session; its value marks that session's processes
A11Y_STATUS = ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
               "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status", "string:IsEnabled"]
# The screen reader's side, besides the listener: the session bus, the accessibility bus launcher, the
# accessibility bus and the registry (as /proc/PID/comm shortens them).
SIDE_COMMANDS = {"dbus-daemon", "at-spi-bus-laun", "at-spi2-registr"}


def run_in_private_bus():
    """Runs this script again, with the same arguments, inside a private D-Bus session; its exit status.
    No DISPLAY reaches the session, so the bus launcher cannot put the bus address on any X root window
    (where Qt would find it and serve whatever IsEnabled says), and a private runtime folder and the memory
    GSettings backend keep the launcher from writing anything of the user's."""
    if shutil.which("dbus-run-session") is None:
        sys.exit("missing tool: dbus-run-session (package dbus-daemon)")
    runtime = tempfile.mkdtemp(prefix="tapsola-bench-bus-")
    os.chmod(runtime, 0o700)
    env = {k: v for k, v in os.environ.items()
           if k not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "AT_SPI_BUS_ADDRESS")}
    env.update({IN_BUS: uuid.uuid4().hex, "XDG_RUNTIME_DIR": runtime, "GSETTINGS_BACKEND": "memory"})
    try:
        return subprocess.run(["dbus-run-session", "--", sys.executable, str(Path(__file__).resolve()),
                               *sys.argv[1:]], env=env).returncode
    finally:
        shutil.rmtree(runtime, ignore_errors=True)


def pyatspi_python():
    """A Python that has pyatspi: the Debian package installs it for the system's python3 only."""
    for candidate in (sys.executable, "/usr/bin/python3", shutil.which("python3")):
        if candidate and subprocess.run([candidate, "-c", "import pyatspi"], capture_output=True).returncode == 0:
            return candidate
    return None


class Listening:
    """A screen reader's side of the run, inside the private D-Bus session: the accessibility bus, started
    by D-Bus activation when IsEnabled is first set, and bench/atspi_listener.py listening on it for the
    whole run. Gives the events heard from a process, the processes served, and the side's processes."""

    def __init__(self, python):
        self.python = python
        self.heard = []               # (monotonic time, pid, event type)
        self.answers = queue.Queue()  # answers to "apps"
        self.proc = None

    def __enter__(self):
        self.set_enabled(True)
        env = {k: v for k, v in os.environ.items() if k != "DISPLAY"}
        self.proc = subprocess.Popen([self.python, str(ROOT / "bench" / "atspi_listener.py")], env=env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        ready = threading.Event()
        threading.Thread(target=self._read, args=(ready,), daemon=True).start()
        if not ready.wait(30):
            self.__exit__(None, None, None)
            raise RuntimeError("the accessibility listener did not start")
        return self

    def _read(self, ready):
        for line in self.proc.stdout:
            kind, _, rest = line.strip().partition(" ")
            if kind == "ready":
                ready.set()
            elif kind == "event":
                t, pid, event_type = rest.split(" ", 2)
                self.heard.append((float(t), int(pid), event_type))
            elif kind == "apps":
                self.answers.put([int(p) for p in rest.split()])

    def set_enabled(self, enabled):
        subprocess.run([*A11Y_STATUS, f"variant:boolean:{'true' if enabled else 'false'}"], check=True,
                       capture_output=True)

    def served(self):
        """Process ids of the applications that the registry lists."""
        self.proc.stdin.write("apps\n")
        self.proc.stdin.flush()
        return self.answers.get(timeout=30)

    def heard_from(self, pid):
        return [(t, kind) for t, p, kind in list(self.heard) if p == pid]

    def side_pids(self):
        """The listener and this session's buses, launcher and registry, found by the session's mark in
        their environment: the launcher and registry are started detached, so they are not our children."""
        mark = f"{IN_BUS}={os.environ[IN_BUS]}".encode()
        found = [self.proc.pid]
        for entry in os.listdir("/proc"):
            if not entry.isdigit():
                continue
            try:
                if Path(f"/proc/{entry}/comm").read_text().strip() not in SIDE_COMMANDS:
                    continue
                if mark in Path(f"/proc/{entry}/environ").read_bytes().split(b"\0"):
                    found.append(int(entry))
            except OSError:
                pass
        return found

    def __exit__(self, *_):
        if self.proc:
            self.proc.stdin.close()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()


def main():
    default_build = ROOT / "build-bench"
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--ours", default=str(default_build / "app" / "tapsola"), help="the program")
    ap.add_argument("--floor", default=str(default_build / "bench" / "tapsola_floor"), help="the floor program")
    ap.add_argument("--floor-only", action="store_true", help="measure the floor alone (proves the script)")
    ap.add_argument("--before", metavar="PATH",
                    help="also measure this build of ours (\"before\"), with ours' probes, and give ours/before")
    ap.add_argument("--rounds", type=int, default=5)
    ap.add_argument("--span", type=float, default=5.0, help="seconds of each CPU span (idle, spinning)")
    ap.add_argument("--rate-span", type=float, default=2.0, help="seconds of each tick-count span")
    ap.add_argument("--settle", type=float, default=1.5, help="seconds to wait before a span")
    ap.add_argument("--ours-ticks", default="tapsola::tick",
                    help="function called once per delivered tick of any timer (Tmr1 = these less Tmr2)")
    ap.add_argument("--ours-tmr2", default="tapsola::onTmr2Tick", help="function called once per Tmr2 tick")
    ap.add_argument("--json", help="also write every round's figures here")
    ap.add_argument("--markdown", metavar="JSON", help="print the figures of an earlier --json file as a Markdown table")
    ap.add_argument("--long-idle", type=float, metavar="SECONDS",
                    help="only the program: idle this long with the board open, then the first click's latency")
    ap.add_argument("--accessibility", action="store_true",
                    help="also measure ours with a screen reader listening (ours_at), in a private D-Bus session")
    ap.add_argument("--audience", action="store_true",
                    help="also measure ours started with --audience (ours_audience), on a display with two screens")
    args = ap.parse_args()
    if args.markdown:
        rounds = json.loads(Path(args.markdown).read_text())["rounds"]
        if "ours_at" in rounds:
            print(markdown_accessibility(rounds))
        elif "ours_audience" in rounds:
            print(markdown_audience(rounds))
        elif "before" in rounds:
            print(markdown_before(rounds))
        else:
            print(markdown(rounds, [n for n in ("ours", "floor") if n in rounds]))
        return
    if args.accessibility and (args.floor_only or args.long_idle):
        sys.exit("--accessibility measures ours: not with --floor-only or --long-idle")
    if args.before and (args.floor_only or args.long_idle or args.accessibility):
        sys.exit("--before compares ours with another build: not with --floor-only, --long-idle or --accessibility")
    if args.audience and (args.floor_only or args.long_idle or args.accessibility):
        sys.exit("--audience measures ours with and without its audience window: not with --floor-only, "
                 "--long-idle or --accessibility")
    if args.accessibility and not os.environ.get(IN_BUS):
        sys.exit(run_in_private_bus())

    for tool in ("Xvfb", "xdotool", "nm", "readelf", *(("xrandr",) if args.audience else ())):
        if shutil.which(tool) is None:
            sys.exit(f"missing tool: {tool}")

    programs = []
    if args.long_idle:
        args.floor_only = False
    if not args.floor_only:
        programs.append({"name": "ours", "path": args.ours, "funcs": (args.ours_ticks, args.ours_tmr2),
                         "tmr1_is_all": True})
    if not args.long_idle:
        programs.append({"name": "floor", "path": args.floor, "funcs": ("floorTmr1Tick", "floorTmr2Tick")})
    if args.before:
        # Last, so that reversing the order every other round puts ours and before first in turn.
        programs.append({"name": "before", "path": args.before, "funcs": (args.ours_ticks, args.ours_tmr2),
                         "tmr1_is_all": True})
    if args.accessibility:
        # The same binary as ours, the same probes; only what the screen reader side does differs.
        programs.append({**programs[0], "name": "ours_at", "at": True,
                         "env": {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"}})
        python = pyatspi_python()
        if python is None:
            sys.exit("missing: python3-pyatspi (apt-get install -y --no-install-recommends python3-pyatspi)")
        if shutil.which("dbus-send") is None:
            sys.exit("missing tool: dbus-send (package dbus-bin)")
    if args.audience:
        # The same binary as ours, the same probes, started with --audience. Next to ours, so that ours and
        # ours_audience run one after the other in each round, in turn first.
        programs.insert(1, {**programs[0], "name": "ours_audience", "args": ["--audience"], "audience": True})
    for p in programs:
        if not os.access(p["path"], os.X_OK):
            sys.exit(f"not built: {p['path']}")

    probes = Uprobes()
    with VirtualDisplay(two_screens=args.audience) as screen, contextlib.ExitStack() as cleanup:
        cleanup.callback(probes.remove_all)
        listening = cleanup.enter_context(Listening(python)) if args.accessibility else None
        if listening:
            side = sorted(Path(f"/proc/{pid}/comm").read_text().strip() for pid in listening.side_pids())
            print(f"# screen reader's side: {', '.join(side)}")
        display, env, watcher, xin = screen.name, screen.env, screen.watcher, screen.xin
        xvfb = screen.xvfb

        if args.long_idle:
            figures = long_idle(programs[0], env, watcher, xin, args.long_idle)
            print(json.dumps(figures))
            return

        # Every painted batch of a window ends in one flush of its backing store, in both programs.
        flush = probes.add("qt_flush", qt_gui_library(programs[0]["path"]), "QBackingStore::flush")
        per_window = {}
        if args.audience:
            # The same function, counted apart by the size of the backing store that it flushes.
            per_window = {
                "repaints_operator": (probes.add("qt_flush_operator", qt_gui_library(programs[0]["path"]),
                                                 "QBackingStore::flush", STORE_SIZE), IS_OPERATOR_STORE),
                "repaints_audience": (probes.add("qt_flush_audience", qt_gui_library(programs[0]["path"]),
                                                 "QBackingStore::flush", STORE_SIZE), IS_AUDIENCE_STORE),
            }
        for p in programs:
            p["flush"] = flush
            p["per_window"] = per_window
            if p["name"] in ("ours_at", "ours_audience"):
                p["tmr1"], p["tmr2"] = programs[0]["tmr1"], programs[0]["tmr2"]
                continue
            p["tmr1"] = probes.add(f"{p['name']}_tmr1", p["path"], p["funcs"][0])
            p["tmr2"] = probes.add(f"{p['name']}_tmr2", p["path"], p["funcs"][1])
            if probes.usable and not (p["tmr1"] and p["tmr2"]):
                print(f"note: no uprobe for the ticks of {p['name']} ({', '.join(p['funcs'])} not found)")
        if not probes.usable:
            print("note: tick rates need root and perf; left out")

        print(f"# {time.strftime('%Y-%m-%d %H:%M:%S')} display {display}, {args.rounds} rounds, "
              f"spans {args.span:g} s, rate spans {args.rate_span:g} s, load {os.getloadavg()[0]:.2f}")
        results = {p["name"]: [] for p in programs}
        for rnd in range(args.rounds):
            order = programs if rnd % 2 == 0 else list(reversed(programs))
            for p in order:
                figures = measure(p, env, watcher, xin, xvfb.pid, args, listening)
                if "error" in figures:
                    print(f"round {rnd + 1} {p['name']}: {figures['error']}")
                    continue
                results[p["name"]].append(figures)
                heard = (f", served {figures['served']}, events heard in the spans {figures['setup_events']}/"
                         f"{figures['board_events']}/{figures['spin_events']}, launch "
                         f"{figures['launch_events']}, Alt+J {figures['opening_events']}, click and Alt+A "
                         f"{figures['starting_events']}, Alt+P {figures['stopping_events']}"
                         if listening else "")
                if args.audience:
                    heard = (f", spin repaints/s operator's {figures.get('spin_repaints_operator_hz', float('nan')):.0f} "
                             f"audience's {figures.get('spin_repaints_audience_hz', float('nan')):.0f}, operator's "
                             f"window {figures['operator_geometry']}, keys to it {figures['keys_to_operator']}")
                    if p.get("audience"):
                        heard += (f", audience window mapped {figures['audience_map_ms']:.0f} ms at "
                                  f"{figures['audience_geometry']}")
                print(f"round {rnd + 1} {p['name']:5}: map {figures['map_ms']:.0f} ms, "
                      f"board {figures['board_total_cpu_pct']:.2f}% {figures['board_wakeups_per_s']:.0f}/s, "
                      f"spin {figures['spin_total_cpu_pct']:.2f}% {figures.get('spin_repaints_hz', float('nan')):.0f} "
                      f"repaints/s, Tmr2 {figures.get('spin_tmr2_hz', float('nan')):.0f}/s, "
                      f"Alt+A {figures.get('alt_a_ms', float('nan')):.1f} ms{heard}", flush=True)
                if listening and figures["served"] != int(p.get("at", False)):
                    print(f"WARNING: {p['name']} was {'' if figures['served'] else 'not '}served on the "
                          "accessibility bus", flush=True)
                for span in ("setup", "board", "spin"):
                    if f"{span}_event_kinds" in figures:
                        print(f"  {span}: heard {figures[f'{span}_event_kinds']}", flush=True)
        names = [p["name"] for p in programs]
        if listening:
            text, table = report_accessibility(results, names)
        else:
            text, table = report(results, [n for n in names if n != "ours_audience"])
        if args.audience:
            text, table = report_audience(results, text, table)
        print(f"# load after the run {os.getloadavg()[0]:.2f}")
        print(text)
        if args.json:
            Path(args.json).write_text(json.dumps({"rounds": results, "summary": table}, indent=1))


if __name__ == "__main__":
    main()
