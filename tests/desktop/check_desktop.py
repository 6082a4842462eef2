#!/usr/bin/python3
"""Plays the program as an operator does on a real desktop, and checks what the desktop made of it.

Run inside a desktop started by gnome_session.sh or kwin_session.sh, which give the desktop's tool in
TAPSOLA_DESKTOP_TOOL: keys go in through the desktop's own input (`key`, `type`), and which window has the
keyboard, where each window is and in which state comes from the compositor itself (`windows`). What the
operator's window did with a key is read from its accessibility tree, as a screen reader reads it.

Each situation starts the program afresh and ends by closing its window as the desktop's close button
does; the program must end within a second. Prints one "ok: ..." or "FAIL: ..." line per check,
"SKIP: ..." for what this desktop cannot do and "KNOWN FAULT: ..." for a fault listed below as not mended
yet; exits 1 if any other check failed.
Usage: check_desktop.py PROGRAM [--only PART_OF_A_SITUATION_NAME]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

OPERATOR = "Tapsola"
AUDIENCE = "Tapsola – yleisönäkymä"
START, STOP, OK = "Aloita arvonta", "Pysäytä arvonta", "Ok"
NAME_BOX_TEXT = "Syötä nimi ja klikkaa ok"
SKIP = 77
# How long a desktop may take to act on a key or to settle a window's state; how long the program may take
# to end once its window is asked to close.
SETTLE_SECONDS = 5.0
END_SECONDS = 1.0

TOOL = os.environ.get("TAPSOLA_DESKTOP_TOOL", "")
DESKTOP = os.environ.get("TAPSOLA_DESKTOP", "")


class Failed(Exception):
    pass


class Unsupported(Exception):
    """The desktop's tool cannot do this here (it exited with 77)."""


def tool(*args, timeout=30):
    done = subprocess.run([TOOL, *args], capture_output=True, text=True, timeout=timeout)
    if done.returncode == SKIP:
        raise Unsupported(done.stdout.strip() or done.stderr.strip())
    if done.returncode != 0:
        raise Failed(f"the desktop's tool failed on {' '.join(args)!r}: {done.stderr.strip() or done.stdout.strip()}")
    return done.stdout


class Window:
    """One window as the compositor has it."""

    def __init__(self, line):
        fields = line.split("\t")
        if len(fields) < 7:
            raise Failed(f"the desktop's tool gave a window line of {len(fields)} fields: {line!r}")
        self.title, self.frame, self.client, self.output, self.state, focus, decoration = fields[:7]
        self.focused = focus == "focused"
        self.decorated = decoration == "decorated"
        self.attention = len(fields) > 7 and fields[7] == "attention"
        # Its place among the windows from bottom to top, where the desktop's tool can tell.
        self.stack = int(fields[8]) if len(fields) > 8 and fields[8].lstrip("-").isdigit() else None

    def __repr__(self):
        return (f"{self.title!r}: frame {self.frame}, client {self.client}, on {self.output}, {self.state}"
                f"{', focused' if self.focused else ''}{', decorated' if self.decorated else ''}"
                f"{', demands attention' if self.attention else ''}")


def windows():
    return {w.title: w for w in (Window(line) for line in tool("windows").splitlines() if line.strip())}


def outputs():
    """Output name -> geometry (WxH+X+Y), in the desktop's order: the laptop's first."""
    result = {}
    for line in tool("outputs").splitlines():
        if line.strip():
            name, geometry = line.split()[:2]
            result[name] = geometry
    return result


def rect(geometry):
    size, x, y = geometry.replace("+-", "+~").split("+")
    w, h = size.split("x")
    return int(x.replace("~", "-")), int(y.replace("~", "-")), int(w), int(h)


def overlaps(a, b):
    ax, ay, aw, ah = rect(a)
    bx, by, bw, bh = rect(b)
    return ax < bx + bw and bx < ax + aw and ay < by + bh and by < ay + ah


def wait_until(what, condition, seconds=SETTLE_SECONDS):
    """Polls CONDITION (which returns a problem, or None when it holds) until it holds; fails with the last
    problem."""
    deadline = time.monotonic() + seconds
    while True:
        problem = condition()
        if problem is None:
            return
        if time.monotonic() >= deadline:
            raise Failed(f"{what}: after {seconds:.0f} s: {problem}")
        pump(0.1)


def pump(seconds=0.0):
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if time.monotonic() >= end:
            return
        time.sleep(min(0.02, max(0.0, end - time.monotonic())))


# ---------------------------------------------------------------- the program and its tree


class Program:
    def __init__(self, path, arguments, work):
        self.stderr_path = os.path.join(work, "stderr")
        env = dict(os.environ, HOME=os.path.join(work, "home"))
        os.makedirs(env["HOME"], exist_ok=True)
        with open(self.stderr_path, "wb") as err:
            self.process = subprocess.Popen([path, *arguments], stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=err, env=env)
        self.app = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.process.poll() is None and self.window() is None:
            pump(0.1)
        if self.window() is None:
            raise Failed("the operator's window did not appear on the accessibility bus in 30 s; stderr: "
                         + repr(self.stderr()))

    def find_app(self):
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            try:
                if app is not None and app.get_process_id() == self.process.pid:
                    return app
            except GLib.Error:
                pass
        return None

    def window(self):
        if self.app is None:
            self.app = self.find_app()
        if self.app is None:
            return None
        try:
            for i in range(self.app.get_child_count()):
                w = self.app.get_child_at_index(i)
                if w is not None and w.get_name() == OPERATOR:
                    return w
        except GLib.Error:
            return None
        return None

    def shown(self):
        """(role, name, text) of every shown object in the operator's window."""
        found = []

        def walk(acc):
            for i in range(acc.get_child_count()):
                c = acc.get_child_at_index(i)
                if c is None:
                    continue
                states = c.get_state_set()
                if not states.contains(Atspi.StateType.SHOWING):
                    continue
                role = c.get_role_name()
                text = None
                if role in ("text", "entry"):
                    text = Atspi.Text.get_text(c, 0, -1)
                found.append((role, c.get_name() or "", text))
                walk(c)

        w = self.window()
        if w is None:
            raise Failed("the operator's window is gone from the accessibility bus")
        try:
            walk(w)
        except GLib.Error as e:
            return [("error", str(e), None)]
        return found

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def running(self):
        return self.process.poll() is None

    def kill(self):
        if self.running():
            self.process.kill()
        self.process.wait()


def buttons(program):
    return {name for role, name, _ in program.shown() if "button" in role}


def expect_buttons(program, wanted, after):
    def condition():
        have = buttons(program)
        return None if wanted <= have else f"the operator's window shows the buttons {sorted(have)}"

    wait_until(f"after {after}, the operator's window shows {sorted(wanted)}", condition)


def name_box_text(program):
    texts = [text for role, _, text in program.shown() if role in ("text", "entry")]
    return texts[0] if len(texts) == 1 else None


# ---------------------------------------------------------------- what an operator does


class Situation:
    def __init__(self, program, report):
        self.program = program
        self.report = report
        self.names = 0

    def key(self, *combos):
        tool("key", *combos)

    def window(self, title):
        return windows().get(title)

    def operator_has_keyboard(self, after, view_may_have_it=False):
        """Waits until the operator's window has the keyboard. With VIEW_MAY_HAVE_IT, where the desktop keeps it
        in the audience view (GNOME's Wayland refuses the activation that the program asks for then), says so
        and answers True: keys pressed there must act in the operator's window, and the first of them must
        bring the keyboard back."""
        def condition():
            ws = windows()
            focused = [w.title for w in ws.values() if w.focused]
            return None if focused == [OPERATOR] else f"the keyboard is with {focused or 'no window'}"

        try:
            wait_until(f"after {after}, the operator's window has the keyboard", condition)
        except Failed:
            if not (view_may_have_it and DESKTOP == "gnome-wayland" and condition() == f"the keyboard is with {[AUDIENCE]}"):
                raise
            print(f"note: {DESKTOP}: after {after}, the audience view has the keyboard; keys pressed there "
                  "must act in the operator's window", flush=True)
            return True
        self.report.ok(f"after {after}, the keyboard is with the operator's window")
        return False

    def keys_act_with_the_keyboard_anywhere(self, after):
        """The operator's keys act in the operator's window, in a whole draw, wherever the desktop has put the
        keyboard; at its end the keyboard is with the operator's window."""
        view_has_it = self.operator_has_keyboard(after, view_may_have_it=True)
        self.draw_by_keys(after)
        if view_has_it:
            self.operator_has_keyboard(f"{after} and a draw by keys")

    def draw_by_keys(self, after):
        """A whole draw from the keyboard alone, as the operator makes it: Alt+A, Alt+P, Tab, a name, Alt+O."""
        self.names += 1
        name = f"Pelaaja{self.names}"
        self.key("alt+a")
        expect_buttons(self.program, {STOP}, f"{after}, Alt+A")
        self.key("alt+p")
        wait_until(f"after {after}, Alt+A and Alt+P, the name box opens",
                   lambda: None if name_box_text(self.program) == NAME_BOX_TEXT else "no name box with its prompt")
        self.key("Tab")
        tool("type", name)
        wait_until(f"after {after}, the name typed goes into the name box",
                   lambda: None if name_box_text(self.program) == name else
                   f"the name box holds {name_box_text(self.program)!r}")
        self.key("alt+o")

        def committed():
            named = [n for role, n, _ in self.program.shown() if "button" in role and n.endswith(", " + name)]
            return None if len(named) == 1 else "no number carries the name"

        wait_until(f"after {after}, Alt+O commits the name", committed)
        self.report.ok(f"after {after}, a whole draw by keys acts in the operator's window")

    def audience_full_screen_on(self, output, after, over_operator=False):
        """OVER_OPERATOR: the view was sent to the operator's own output (Shift+F5 goes round every output)."""
        geometry = outputs()[output]

        def condition():
            w = self.window(AUDIENCE)
            if w is None:
                return "the audience view is not open"
            if w.state != "fullscreen" or w.output != output or w.frame.split("+")[0] != geometry.split("+")[0] \
                    or rect(w.client) != rect(geometry) or w.decorated:
                return f"the audience view is {w}, not full screen over {output} ({geometry})"
            if w.attention:
                return f"the audience view asks for attention: {w}"
            # The operator's controls stay in the operator's sight, not with the room's picture.
            op = self.window(OPERATOR)
            if not over_operator and op is not None and op.output == output:
                return f"the operator's window is on the view's output {output}: {op}"
            return None

        wait_until(f"after {after}, the audience view covers {output} in full screen", condition)
        self.report.ok(f"after {after}, the audience view is full screen on {output}, exactly")

    def audience_closed(self, after):
        wait_until(f"after {after}, the audience view is closed",
                   lambda: None if self.window(AUDIENCE) is None else "it is still open")


class Report:
    def __init__(self):
        self.failed = False

    def ok(self, what):
        print(f"ok: {DESKTOP}: {what}", flush=True)

    def fail(self, what):
        print(f"FAIL: {DESKTOP}: {what}", flush=True)
        self.failed = True

    def skip(self, what):
        print(f"SKIP: {DESKTOP}: {what}", flush=True)


def laptop_and_projector():
    names = list(outputs())
    if len(names) < 2:
        raise Failed(f"the desktop has {len(names)} output(s), not two")
    return names[0], names[1]


def board_and_view(s, projector):
    """The start of an evening: the keyboard with the operator's window, the board opened, the view opened."""
    s.operator_has_keyboard("the start")
    s.key("alt+j")
    expect_buttons(s.program, {START}, "Alt+J")
    s.key("F5")
    s.audience_full_screen_on(projector, "F5")


def f5_then_keys(s):
    laptop, projector = laptop_and_projector()
    board_and_view(s, projector)
    s.operator_has_keyboard("F5")
    s.draw_by_keys("F5")
    s.key("F5")
    s.audience_closed("F5 again")
    s.operator_has_keyboard("F5 again")


def shift_f5_twice(s):
    laptop, projector = laptop_and_projector()
    board_and_view(s, projector)
    s.key("shift+F5")
    s.audience_full_screen_on(laptop, "Shift+F5", over_operator=True)
    s.keys_act_with_the_keyboard_anywhere("Shift+F5")
    # The second one during a draw: the spin goes on, and the stop that follows is the operator's.
    s.key("alt+a")
    expect_buttons(s.program, {STOP}, "Alt+A")
    s.key("shift+F5")
    s.audience_full_screen_on(projector, "Shift+F5 during a draw")
    view_has_it = s.operator_has_keyboard("Shift+F5 during a draw", view_may_have_it=True)
    expect_buttons(s.program, {STOP}, "Shift+F5 during a draw")
    s.key("alt+p")
    wait_until("after Shift+F5 during a draw, Alt+P stops it",
               lambda: None if name_box_text(s.program) == NAME_BOX_TEXT else "no name box")
    s.report.ok("after Shift+F5 during a draw, Alt+P stops it")
    if view_has_it:
        s.operator_has_keyboard("Shift+F5 during a draw and the first key")


def audience_at_start(s):
    laptop, projector = laptop_and_projector()
    s.audience_full_screen_on(projector, "--audience")
    s.operator_has_keyboard("--audience")
    s.key("alt+j")
    expect_buttons(s.program, {START}, "--audience and Alt+J")
    s.report.ok("after --audience, Alt+J acts in the operator's window")
    s.draw_by_keys("--audience")


def full_screen_and_back(s):
    laptop, _ = laptop_and_projector()
    s.operator_has_keyboard("the start")
    before = s.window(OPERATOR)
    if before.state != "normal":
        raise Failed(f"at start the operator's window is {before}")
    geometry = outputs()[laptop]
    for time_ in range(1, 4):
        s.key("F11")

        def full():
            w = s.window(OPERATOR)
            if w.state != "fullscreen" or rect(w.client) != rect(geometry) or w.decorated:
                return f"the operator's window is {w}, not full screen over {laptop} ({geometry})"
            return None

        wait_until(f"F11 (time {time_})", full)
        s.key("Escape")

        def back():
            w = s.window(OPERATOR)
            if (w.state, w.frame, w.client, w.decorated) != (before.state, before.frame, before.client, before.decorated):
                return f"the operator's window is {w}, was {before}"
            return None

        wait_until(f"Esc after F11 (time {time_})", back)
    s.report.ok("F11 and Esc three times: full screen on the laptop each time, then exactly the window that was")
    s.operator_has_keyboard("F11 and Esc")
    s.key("alt+j")
    expect_buttons(s.program, {START}, "F11, Esc and Alt+J")


def projector_unplugged(s):
    laptop, projector = laptop_and_projector()
    board_and_view(s, projector)
    s.key("alt+a")
    expect_buttons(s.program, {STOP}, "Alt+A")
    tool("unplug")
    try:
        s.audience_closed("the projector unplugged during a draw")
        s.operator_has_keyboard("the projector unplugged")
        s.key("alt+p")
        wait_until("after the projector went, Alt+P stops the draw",
                   lambda: None if name_box_text(s.program) == NAME_BOX_TEXT else "no name box")
        s.report.ok("the projector unplugged during a draw: the view closes, the draw goes on by keys")
        # One screen: the view opens beside the operator's controls, never over them, and asks for nothing.
        s.key("F5")
        wait_until("F5 on one screen opens the view", lambda: None if s.window(AUDIENCE) else "not open")
        s.operator_has_keyboard("F5 on one screen")
        def beside_or_under():
            op, view = s.window(OPERATOR), s.window(AUDIENCE)
            # Beside it, or under it: a view that overlaps the operator's window lies below it.
            if overlaps(op.frame, view.frame) and (op.stack is None or view.stack is None or view.stack > op.stack):
                return f"the view covers the operator's window: {view}; {op}"
            return None

        def asks_for_nothing():
            op, view = s.window(OPERATOR), s.window(AUDIENCE)
            return f"a window demands attention: {op}; {view}" if op.attention or view.attention else None

        wait_until("on one screen, F5", beside_or_under)
        # A window manager may mark the view for a moment, until the view takes the mark away; a second later
        # it must still be away (GNOME marks the view when it shows it, which may come after the view is drawn).
        wait_until("on one screen, F5", asks_for_nothing)
        time.sleep(1)
        still = asks_for_nothing()
        if still:
            raise Failed(f"on one screen, F5, a second later: {still}")
        s.report.ok("F5 on one screen: the operator's controls stay in sight and nothing asks for attention")
        s.key("F5")
        s.audience_closed("F5 on one screen, again")
    finally:
        tool("plug")
    wait_until("the projector back", lambda: None if len(outputs()) >= 2 else "one output")
    s.key("Tab", "alt+o")
    s.key("F5")
    s.audience_full_screen_on(projector, "the projector plugged in again and F5")
    s.operator_has_keyboard("the projector plugged in again and F5")


# ---------------------------------------------------------------- the screens kept awake

SCREEN_SAVER = "org.freedesktop.ScreenSaver"
SCREEN_SAVER_XML = """<node><interface name="org.freedesktop.ScreenSaver">
<method name="Inhibit"><arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="u" direction="out"/></method>
<method name="UnInhibit"><arg type="u" direction="in"/></method>
</interface></node>"""


class ScreenSaverService:
    """The freedesktop screen saver's inhibit, served on the desktop's session bus as KDE Plasma's session and
    GNOME's settings daemon serve it, for a desktop whose session here lacks it: these sessions start the
    compositor alone, so what the screen saver would do cannot be seen, only what it is asked. Records each
    hold given and each given back."""

    def __init__(self):
        from gi.repository import Gio
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
        owner = self.bus.call_sync("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                   "NameHasOwner", GLib.Variant("(s)", (SCREEN_SAVER,)), None,
                                   Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
        if owner:
            raise Unsupported(f"the desktop serves {SCREEN_SAVER} itself here")
        self.held = {}
        self.asked = []
        self.next = 100
        interface = Gio.DBusNodeInfo.new_for_xml(SCREEN_SAVER_XML).interfaces[0]
        self.registration = self.bus.register_object("/org/freedesktop/ScreenSaver", interface, self.called,
                                                     None, None)
        self.owned = Gio.bus_own_name_on_connection(self.bus, SCREEN_SAVER, Gio.BusNameOwnerFlags.NONE,
                                                    None, None)
        wait_until("the screen saver's name is served", lambda: None if self.bus.call_sync(
            "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner",
            GLib.Variant("(s)", (SCREEN_SAVER,)), None, Gio.DBusCallFlags.NONE, 10000, None).unpack()[0]
            else "not yet")

    def called(self, connection, sender, path, interface, method, parameters, invocation):
        if method == "Inhibit":
            self.next += 1
            self.held[self.next] = parameters.unpack()
            self.asked.append(parameters.unpack())
            invocation.return_value(GLib.Variant("(u)", (self.next,)))
        else:
            self.held.pop(parameters.unpack()[0], None)
            invocation.return_value(None)

    def stop(self):
        from gi.repository import Gio
        Gio.bus_unown_name(self.owned)
        self.bus.unregister_object(self.registration)


def screens_kept_awake(s):
    service = ScreenSaverService()
    try:
        s.operator_has_keyboard("the start")

        def held(count, after):
            wait_until(f"after {after}, the screen saver is held {count} time(s)",
                       lambda: None if len(service.held) == count else f"it is held {len(service.held)} time(s)")

        held(0, "the start")
        for time_ in range(1, 3):
            s.key("F5")
            held(1, f"F5 (time {time_})")
            s.key("F5")
            s.audience_closed(f"F5 again (time {time_})")
            held(0, f"F5 again (time {time_})")
        s.report.ok("the view open: the screen saver is held; closed: given back (twice)")
        s.key("F11")
        held(1, "F11")
        s.key("F5")
        s.key("F5")
        s.audience_closed("F11, F5 and F5")
        held(1, "F11, F5 and F5")
        s.key("Escape")
        held(0, "Esc")
        s.report.ok("the operator's window full screen: the screen saver is held; back: given back")
        app, reason = service.asked[0]
        if not app or not reason:
            raise Failed(f"the screen saver was asked with the application {app!r} and the reason {reason!r}")
        s.report.ok(f"the screen saver was asked by {app!r} for {reason!r}")
    finally:
        service.stop()


# Faults of the program that these checks found and that are not mended yet, by desktop and situation: they
# print as "KNOWN FAULT: ..." and do not fail the run, so that every other check keeps guarding what holds.
# Each names the words of the failure it excuses (None: any failure of the situation, for a crash, which can
# fail any check that follows it); another failure in the same situation still fails. Each stays listed here,
# and so seen in every run, until it is mended.
KNOWN_FAULTS = {}


def known_fault(check, error):
    """Prints a known fault of CHECK on this desktop and answers True when ERROR is the failure it excuses;
    False otherwise."""
    known = KNOWN_FAULTS.get((DESKTOP, check))
    if known is None or (known[1] is not None and known[1] not in str(error)):
        return False
    print(f"KNOWN FAULT: {DESKTOP}: {check}: {known[0]}: {error}", flush=True)
    print_compositor_trace()
    return True


def print_compositor_trace(lines=40):
    """The compositor's last words on keys and focus, where its session keeps them (gnome_session.sh), so that
    a fault not yet understood brings its trace."""
    path = os.environ.get("TAPSOLA_DESKTOP_SHELL_LOG")
    if not path or not os.path.exists(path):
        return
    with open(path, errors="replace") as log:
        trace = [line.rstrip() for line in log if "INPUT:" in line or "FOCUS:" in line]
    for line in trace[-lines:]:
        print(f"trace: {line}", flush=True)
    # What the shell itself saw meanwhile: focus, keys that it kept, who held the keyboard.
    try:
        events = tool("events").splitlines()
    except (Failed, Unsupported, subprocess.TimeoutExpired) as e:
        events = [f"(the shell's events could not be read: {e})"]
    for line in events[-lines:]:
        print(f"shell: {line}", flush=True)

SITUATIONS = [
    ("F5, then a draw by keys", [], f5_then_keys),
    ("Shift+F5 twice, once during a draw", [], shift_f5_twice),
    ("--audience at start", ["--audience"], audience_at_start),
    ("F11 and Esc", [], full_screen_and_back),
    ("the projector unplugged and plugged in", [], projector_unplugged),
    ("the screens kept awake", [], screens_kept_awake),
]


def set_accessibility_enabled():
    """As a screen reader's start does: the program's tree is served on the accessibility bus. Waits until
    that bus answers: AT-SPI ends this process outright when it cannot register there in time, which a busy
    machine's slow start of the bus once made it do."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=60000", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set", "string:org.a11y.Status",
                    "string:IsEnabled", "variant:boolean:true"], check=True, timeout=90, stdout=subprocess.DEVNULL)
    # Read back: a bus that cannot keep the setting (its settings' store unwritable) reads false, and the
    # program, which reads it as it starts, then serves nothing.
    read = subprocess.run(["dbus-send", "--session", "--print-reply", "--reply-timeout=60000", "--dest=org.a11y.Bus",
                           "/org/a11y/bus", "org.freedesktop.DBus.Properties.Get", "string:org.a11y.Status",
                           "string:IsEnabled"], check=True, timeout=90, capture_output=True, text=True).stdout
    if "boolean true" not in read:
        raise RuntimeError(f"the accessibility bus does not keep IsEnabled: it reads {read.strip()!r}")
    address = subprocess.run(["dbus-send", "--session", "--print-reply=literal", "--reply-timeout=60000",
                              "--dest=org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress"],
                             check=True, timeout=90, capture_output=True, text=True).stdout.strip()
    deadline = time.monotonic() + 60
    while subprocess.run(["dbus-send", f"--bus={address}", "--print-reply", "--reply-timeout=10000",
                          "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"],
                         timeout=30, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode != 0:
        if time.monotonic() >= deadline:
            raise RuntimeError(f"the accessibility bus at {address} does not answer")
        time.sleep(0.5)


def close_and_time(program, report, name):
    """Closes the operator's window as the desktop's close button does; the program must end within a second."""
    asked = time.monotonic()
    tool("close", OPERATOR)
    # The second counts from the moment the desktop's tool has delivered the request; the whole time, the
    # tool's own included, is shown.
    start = time.monotonic()
    try:
        program.process.wait(timeout=10)
    except subprocess.TimeoutExpired:
        program.kill()
        report.fail(f"{name}: the program had not ended 10 s after its window was closed")
        return
    took = time.monotonic() - start
    if took > END_SECONDS:
        report.fail(f"{name}: the program took {took:.2f} s to end after its window was closed")
    elif program.process.returncode != 0:
        report.fail(f"{name}: the program ended with status {program.process.returncode}")
    else:
        report.ok(f"{name}: closed, the program ended {took:.2f} s after the request was delivered "
                  f"({time.monotonic() - asked:.2f} s after it was asked for)")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("program")
    parser.add_argument("--only", default="")
    options = parser.parse_args()
    if not TOOL:
        print("FAIL: TAPSOLA_DESKTOP_TOOL is not set; run under gnome_session.sh or kwin_session.sh")
        return 1
    set_accessibility_enabled()
    report = Report()
    for name, arguments, play in SITUATIONS:
        if options.only not in name:
            continue
        with tempfile.TemporaryDirectory() as work:
            program = None
            try:
                program = Program(options.program, arguments, work)
                play(Situation(program, report))
            except Unsupported as e:
                report.skip(f"{name}: {e}")
            except Failed as e:
                if not known_fault(name, e):
                    report.fail(f"{name}: {e}")
                    print_compositor_trace()
            if program is None:
                continue
            if program.running():
                close_and_time(program, report, name)
            elif KNOWN_FAULTS.get((DESKTOP, name), (None, ""))[1] is None:
                print(f"KNOWN FAULT: {DESKTOP}: {name}: the program ended by itself, status "
                      f"{program.process.returncode}", flush=True)
            else:
                report.fail(f"{name}: the program ended by itself, status {program.process.returncode}")
            # Qt's complaints, such as a request the compositor refused, are faults of the program here.
            if program.stderr().strip():
                report.fail(f"{name}: the program wrote to stderr: {program.stderr().strip()!r}")
    return 1 if report.failed else 0


if __name__ == "__main__":
    sys.exit(main())
