#!/usr/bin/python3
"""Plays the program as an operator does on a real desktop, and checks what the desktop made of it.

Run inside a desktop started by gnome_session.sh or kwin_session.sh, which give the desktop's tool in
TAPSOLA_DESKTOP_TOOL: keys go in through the desktop's own input (`key`, `type`), and which window has the
keyboard, where each window is and in which state comes from the compositor itself (`windows`). What the
operator's window did with a key is read from its accessibility tree, as a screen reader reads it.

Each situation starts the program afresh and ends by closing its window as the desktop's close button
does; the program must end within a second. Prints one "ok: ..." or "FAIL: ..." line per check,
"SKIP: ..." for what this desktop cannot do and "KNOWN FAULT: ..." for a fault listed below as not mended
yet, and "note: ..." for what a desktop did that a failure may need to be read against; exits 1 if any other
check failed. Some situations open another program's window too (GTK's, through this machine's Python).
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

# The accessibility bus's set-up, shared with the other tests that read the program through AT-SPI.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
import a11y_bus  # noqa: E402
from a11y_bus import pump  # noqa: E402

OPERATOR = "Tapsola"
AUDIENCE = "Tapsola – yleisönäkymä"
START, STOP, OK = "Aloita arvonta", "Pysäytä arvonta", "Ok"
NAME_BOX_TEXT = "Syötä nimi ja klikkaa ok"
KEYS_CARD = "Näppäimet"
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


# ---------------------------------------------------------------- the program and its tree


def shown_below(acc):
    """The shown objects below ACC, depth first."""
    for i in range(acc.get_child_count()):
        c = acc.get_child_at_index(i)
        if c is not None and c.get_state_set().contains(Atspi.StateType.SHOWING):
            yield c
            yield from shown_below(c)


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

    def walk_shown(self):
        """Every shown object of the operator's window, depth first, each read as the walk comes to it; the
        walk raises GLib.Error where the tree cannot be read."""
        w = self.window()
        if w is None:
            raise Failed("the operator's window is gone from the accessibility bus")
        return shown_below(w)

    def shown(self):
        """(role, name, text) of every shown object in the operator's window."""
        found = []
        try:
            for c in self.walk_shown():
                role = c.get_role_name()
                text = Atspi.Text.get_text(c, 0, -1) if role in ("text", "entry") else None
                found.append((role, c.get_name() or "", text))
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


def shown_objects(program, wanted):
    """The shown objects of the operator's window for which WANTED(role, name) holds."""
    try:
        return [c for c in program.walk_shown() if wanted(c.get_role_name(), c.get_name() or "")]
    except GLib.Error as e:
        raise Failed(f"the operator's window's tree could not be read: {e}")


def name_box(program):
    boxes = shown_objects(program, lambda role, _: role in ("text", "entry"))
    if len(boxes) != 1:
        raise Failed(f"the operator's window shows {len(boxes)} text boxes, not one name box")
    return boxes[0]


def name_box_keyboard(box):
    """Whether the name box has the keyboard, and what of its text is selected, as (focused, text, selections)
    with selections a list of (start, end)."""
    text = Atspi.Text.get_text(box, 0, -1)
    selections = []
    for i in range(Atspi.Text.get_n_selections(box)):
        r = Atspi.Text.get_selection(box, i)
        selections.append((r.start_offset, r.end_offset))
    return box.get_state_set().contains(Atspi.StateType.FOCUSED), text, selections


def committed(program, name):
    """None when exactly one number carries NAME, else what the board shows."""
    named = [n for role, n, _ in program.shown() if "button" in role and n.endswith(", " + name)]
    if len(named) == 1:
        return None
    taken = [n for role, n, _ in program.shown() if "button" in role and ", " in n]
    return f"no number carries the name {name!r} (the numbers named: {taken})"


# ---------------------------------------------------------------- what an operator does


class Situation:
    def __init__(self, program, report, situation=""):
        self.program = program
        self.report = report
        self.situation = situation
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

    def next_name(self):
        self.names += 1
        return f"Pelaaja{self.names}"

    def draw_by_keys(self, after):
        """A whole draw from the keyboard alone, as the operator makes it: Alt+A, Alt+P, Tab, a name, Alt+O.
        Answers the name."""
        name = self.next_name()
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
        wait_until(f"after {after}, Alt+O commits the name", lambda: committed(self.program, name))
        self.report.ok(f"after {after}, a whole draw by keys acts in the operator's window")
        return name

    def focused(self):
        return [w.title for w in windows().values() if w.focused]

    def activate(self, title, after):
        """The desktop gives TITLE the keyboard, as a click on it does; waits until it has it."""
        tool("activate", title)
        wait_until(f"after {after}, {title!r} has the keyboard",
                   lambda: None if self.focused() == [title] else f"the keyboard is with {self.focused() or 'no window'}")

    def keyboard_stays_with(self, title, after, seconds=0.5):
        """For SECONDS, the keyboard stays with TITLE (the desktop and the program have had their time to move
        it)."""
        end = time.monotonic() + seconds
        while True:
            have = self.focused()
            if have != [title]:
                raise Failed(f"after {after}, the keyboard went from {title!r} to {have or 'no window'}")
            if time.monotonic() >= end:
                return
            pump(0.1)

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


def keys_card_shown(program):
    """Whether F1's card of the keys is in the operator's window, with its lines."""
    names = {name for _, name, _ in program.shown()}
    return {KEYS_CARD, "F1", "Tämä ohje"} <= names


def keys_card_during_a_draw(s):
    s.operator_has_keyboard("the start")
    s.key("alt+j")
    expect_buttons(s.program, {START}, "Alt+J")
    s.key("alt+a")
    expect_buttons(s.program, {STOP}, "Alt+A")
    s.key("F1")
    wait_until("after F1 during a draw, the card of the keys shows",
               lambda: None if keys_card_shown(s.program) else "no card of the keys")
    s.report.ok("F1 during a draw shows the card of the keys")
    # The key that closes the card does nothing else; the spin goes on under it and stops at the next Alt+P.
    s.key("alt+p")
    wait_until("after F1 and Alt+P, the card is gone",
               lambda: None if not keys_card_shown(s.program) else "the card is still shown")
    time.sleep(0.5)
    if STOP not in buttons(s.program) or name_box_text(s.program) is not None:
        raise Failed("the Alt+P that closed the card stopped the draw")
    s.key("alt+p")
    wait_until("after the card and Alt+P again, the name box opens",
               lambda: None if name_box_text(s.program) == NAME_BOX_TEXT else "no name box with its prompt")
    s.report.ok("the key that closes the card does nothing else; the draw went on under it and stops by keys")
    s.operator_has_keyboard("F1 and its card")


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


# For a moment after the view opens, the program takes the keyboard back from it (the desktop may give it to the
# view a moment after showing it); a click on the view comes later than that.
VIEW_SETTLES = 1.5


def alt_f4_on_view(s):
    """Alt+F4 held as a person holds it, in the audience view: it closes the view, and only the view."""
    laptop, projector = laptop_and_projector()
    board_and_view(s, projector)
    s.operator_has_keyboard("F5")
    name = s.draw_by_keys("F5")
    time.sleep(VIEW_SETTLES)
    s.activate(AUDIENCE, "a click on the audience view")
    tool("keydown", "alt")
    try:
        time.sleep(0.3)
        # Where the keyboard was when F4 came, for a failure to tell.
        held = s.focused()
        s.key("F4")
    finally:
        tool("keyup", "alt")
    s.audience_closed("Alt+F4 held on the audience view")

    def still_there():
        if not s.program.running():
            raise Failed(f"after Alt+F4 held on the audience view, the program ended, status "
                         f"{s.program.process.returncode} (with Alt held, the keyboard was with {held or 'no window'})")
        if s.window(OPERATOR) is None:
            return f"the desktop has no operator's window (it has {sorted(windows())})"
        return committed(s.program, name)

    wait_until("after Alt+F4 held on the audience view, the operator's window and the board", still_there)
    # A second later still: the program does not end a moment after the view.
    time.sleep(1)
    problem = still_there()
    if problem:
        raise Failed(f"after Alt+F4 held on the audience view, a second later: {problem}")
    s.report.ok("Alt+F4 held on the audience view closes the view; the operator's window and its board stay")
    # KWin 6 gives the keyboard to no window when the active one on another screen closes (KWin 5.27 gives it
    # to the operator's), and on Wayland keeps that screen as the one where new windows open, the next
    # situation's program too: the operator clicks back in the window, as at a live draw.
    print(f"note: {DESKTOP}: after Alt+F4 held on the audience view, the keyboard is with {s.focused() or 'no window'}",
          flush=True)
    s.activate(OPERATOR, "Alt+F4 held on the audience view and a click on the operator's window")


def modifier_on_view(s):
    """A modifier alone, pressed and released in the audience view, leaves the keyboard there; a shortcut
    then pressed there acts in the operator's window."""
    laptop, projector = laptop_and_projector()
    board_and_view(s, projector)
    s.operator_has_keyboard("F5")
    time.sleep(VIEW_SETTLES)
    s.activate(AUDIENCE, "a click on the audience view")
    tool("keydown", "alt")
    try:
        s.keyboard_stays_with(AUDIENCE, "Alt pressed in the audience view")
    finally:
        tool("keyup", "alt")
    s.keyboard_stays_with(AUDIENCE, "Alt pressed and released in the audience view")
    s.report.ok("Alt alone pressed and released in the audience view leaves the keyboard with the view")
    s.key("alt+a")
    expect_buttons(s.program, {STOP}, "Alt+A in the audience view")
    s.report.ok("Alt+A in the audience view starts a draw in the operator's window")


OTHER = "Tapsola-testin toinen ikkuna"


def other_window():
    """Another program's window, as the operator's browser or notes: started here, and ended by the caller."""
    # GTK 3, else 4 (which has no Gtk.main); ends with 3 when neither is installed.
    code = f"""import sys
import gi
try:
    gi.require_version("Gtk", "3.0")
except ValueError:
    try:
        gi.require_version("Gtk", "4.0")
    except ValueError:
        sys.exit(3)
from gi.repository import GLib, Gtk
if Gtk.get_major_version() == 3:
    Gtk.init(sys.argv)
w = Gtk.Window(title={OTHER!r})
w.set_default_size(400, 300)
w.present()
GLib.MainLoop().run()
"""
    # Without the accessibility bridge: it is no object of the checks.
    env = dict(os.environ, NO_AT_BRIDGE="1")
    process = subprocess.Popen(["/usr/bin/python3", "-c", code], stdin=subprocess.DEVNULL,
                               stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env)
    try:
        pump(0.5)
        if process.poll() == 3:
            raise Unsupported("another program's window needs Python's GTK 3 or 4 (Debian: gir1.2-gtk-3.0)")
        wait_until("another program's window opens",
                   lambda: None if OTHER in windows() else
                   f"it is not among the windows{'; it ended: ' + process.stderr.read().decode(errors='replace') if process.poll() is not None else ''}",
                   seconds=15)
    except (Failed, Unsupported):
        process.kill()
        process.wait()
        raise
    return process


def name_box_after_detour(s, detour_by, tab_first):
    """A name box open, the keyboard away and back: DETOUR_BY "view", a click on the audience view and one
    back; "other", clicks on the view, on another program's window and back; "alt+tab", Alt+Tab and Alt+Tab
    again, with another program's window open. Then the operator does as the README says: Tab into the box
    unless it has the keyboard already (its prompt then selected), the name, Alt+O. The name committed is
    exactly the one typed."""
    laptop, projector = laptop_and_projector()
    board_and_view(s, projector)
    s.operator_has_keyboard("F5")
    process = None
    try:
        if detour_by == "alt+tab":
            # Somewhere for Alt+Tab to go where it goes between programs (GNOME's).
            process = other_window()
            s.activate(OPERATOR, "another program's window opened, and a click back")
        name_box_detour_and_name(s, detour_by, tab_first)
    finally:
        if process is not None:
            process.kill()
            process.wait()


def name_box_detour_and_name(s, detour_by, tab_first):
    time.sleep(VIEW_SETTLES)
    name = s.next_name()
    s.key("alt+a")
    expect_buttons(s.program, {STOP}, "F5, Alt+A")
    s.key("alt+p")
    wait_until("after Alt+A and Alt+P, the name box opens",
               lambda: None if name_box_text(s.program) == NAME_BOX_TEXT else "no name box with its prompt")

    def has_keyboard_and_prompt_selected(after):
        def condition():
            focused, text, selections = name_box_keyboard(name_box(s.program))
            if not focused:
                return f"the name box has not the keyboard; it holds {text!r}"
            if selections != [(0, len(text))]:
                return f"the name box holds {text!r} with the selection(s) {selections}, not all of it"
            return None
        wait_until(f"after {after}, the name box has the keyboard with its prompt selected", condition)

    path = "Tab, " if tab_first else ""
    if tab_first:
        s.key("Tab")
        has_keyboard_and_prompt_selected("Alt+P and Tab")
    else:
        # Before the detour, for a failure after it to be read against.
        focused, text, selections = name_box_keyboard(name_box(s.program))
        print(f"note: {DESKTOP}: after Alt+P, the name box {'has' if focused else 'has not'} the keyboard; it holds "
              f"{text!r}, selected {selections}", flush=True)
    if detour_by == "alt+tab":
        s.key("alt+Tab")
        away = f"the name box open, {path}Alt+Tab"

        def gone():
            have = s.focused()
            return None if have and have != [OPERATOR] else f"the keyboard is with {have or 'no window'}"

        wait_until(f"after {away}, another window has the keyboard", gone)
        print(f"note: {DESKTOP}: after {away}, the keyboard is with {s.focused()}", flush=True)
        detour = f"{away} and Alt+Tab again"
        s.key("alt+Tab")
        wait_until(f"after {detour}, the operator's window has the keyboard",
                   lambda: None if s.focused() == [OPERATOR] else f"the keyboard is with {s.focused() or 'no window'}")
    else:
        process = None
        try:
            s.activate(AUDIENCE, f"the name box open, {path}a click on the audience view")
            if detour_by == "other":
                process = other_window()
                s.activate(OTHER, f"the name box open, {path}a click on the view, then on another program's window")
            detour = f"the name box open, {path}a click on the view{', on another window' if process else ''}, and back"
            s.activate(OPERATOR, detour)
        finally:
            if process is not None:
                process.kill()
                process.wait()
    focused, text, selections = name_box_keyboard(name_box(s.program))
    if focused:
        if selections != [(0, len(text))] or text != NAME_BOX_TEXT:
            # Typed on, to show what the operator's name then becomes.
            s.report.fail(f"{s.situation}: after {detour}, the name box has the keyboard, but holds {text!r} "
                          f"with the selection(s) {selections}, not its prompt {NAME_BOX_TEXT!r} all selected")
        else:
            s.report.ok(f"after {detour}, the name box has the keyboard with its prompt selected")
    else:
        if text != NAME_BOX_TEXT:
            raise Failed(f"after {detour}, the name box holds {text!r}, not its prompt")
        s.key("Tab")
        has_keyboard_and_prompt_selected(f"{detour} and Tab")
        s.report.ok(f"after {detour}, Tab moves into the name box with its prompt selected")
    tool("type", name)
    wait_until(f"after {detour}, the name typed is the name box's text",
               lambda: None if name_box_text(s.program) == name else
               f"the name box holds {name_box_text(s.program)!r}")
    s.key("alt+o")
    wait_until(f"after {detour}, Alt+O commits the name typed", lambda: committed(s.program, name))
    s.report.ok(f"after {detour}, the name committed is exactly the one typed")


# The controls whose places the window's size must not change: the first screen's.
STEADY_CONTROLS = ("-1", "+1", "Jatka")


def control_places(program):
    """Button name -> (x, y, w, h) within the window, of each of STEADY_CONTROLS."""
    places = {}
    for acc in shown_objects(program, lambda role, name: "button" in role and name in STEADY_CONTROLS):
        # Its place and size asked apart: Qt 6.4 adds the window's place to the size of extents in the window's
        # coordinates.
        at, size = Atspi.Component.get_position(acc, Atspi.CoordType.WINDOW), Atspi.Component.get_size(acc)
        places[acc.get_name()] = (at.x, at.y, size.x, size.y)
    if set(places) != set(STEADY_CONTROLS):
        raise Failed(f"the operator's window shows {sorted(places)} of the buttons {list(STEADY_CONTROLS)} "
                     f"(its buttons: {sorted(buttons(program))})")
    return places


def stays(what, condition, seconds=2.0):
    """CONDITION (a problem or None) holds now and for SECONDS on."""
    end = time.monotonic() + seconds
    while True:
        problem = condition()
        if problem is not None:
            raise Failed(f"{what}: {problem}")
        if time.monotonic() >= end:
            return
        pump(0.1)


DESIGN = (1138, 490)
GREY = (128, 128, 128)


def outside_design_is_grey(s, maximized, before):
    """The maximized client area beyond the design area is the window's grey, in the compositor's picture.
    BEFORE is the window at the design size: what its client area holds beyond that (decorations that the
    program draws on Wayland) is left out on every side."""
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    x, y, w, h = rect(maximized.client)
    _, _, bw, bh = rect(before.client)
    dw, dh = bw - DESIGN[0], bh - DESIGN[1]
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "window.png")
        tool("screenshot", path, maximized.client)
        image = GdkPixbuf.Pixbuf.new_from_file(path)
    if (image.get_width(), image.get_height()) != (w, h):
        raise Failed(f"the picture of {maximized.client} is {image.get_width()}x{image.get_height()}")
    pixels, stride, channels = image.get_pixels(), image.get_rowstride(), image.get_n_channels()
    # Right of the design area, then below it; as (left, top, right, bottom).
    areas = [(dw + DESIGN[0], dh, w - dw, h - dh), (dw, dh + DESIGN[1], dw + DESIGN[0], h - dh)]
    wrong, first = 0, None
    for left, top, right, bottom in areas:
        for row in range(top, bottom):
            line = pixels[row * stride + left * channels:row * stride + right * channels]
            if all(line[c::channels] == bytes([GREY[c]]) * (right - left) for c in range(3)):
                continue
            for col in range(right - left):
                rgb = tuple(line[col * channels:col * channels + 3])
                if rgb != GREY:
                    wrong += 1
                    first = first or (left + col, row, rgb)
    if wrong:
        raise Failed(f"the maximized window {maximized}: {wrong} pixels beyond the design area are not grey "
                     f"{GREY}; the first at {first[0]},{first[1]} of its client area is {first[2]}")


def maximize_and_back(s):
    laptop, _ = laptop_and_projector()
    s.operator_has_keyboard("the start")
    before = s.window(OPERATOR)
    if before.state != "normal":
        raise Failed(f"at start the operator's window is {before}")
    places = control_places(s.program)
    _, _, bw, bh = rect(before.client)
    if (bw, bh) < DESIGN:
        raise Failed(f"at start the operator's window is {before}, smaller than {DESIGN[0]}x{DESIGN[1]}")

    def maximized_larger():
        w = s.window(OPERATOR)
        _, _, cw, ch = rect(w.client)
        if w.state != "maximized" or cw <= bw or ch <= bh:
            return f"the operator's window is {w}, not maximized larger than it was ({before.client})"
        return None

    tool("maximize", OPERATOR)
    wait_until("the desktop maximizing the operator's window", maximized_larger)
    maximized = s.window(OPERATOR)

    def as_maximized():
        w = s.window(OPERATOR)
        if (w.state, w.frame, w.client) != (maximized.state, maximized.frame, maximized.client):
            return f"the operator's window is {w}, was maximized as {maximized}"
        return None

    stays("the operator's window maximized, for 2 s", as_maximized)
    now = control_places(s.program)
    if now != places:
        raise Failed(f"maximized, the controls moved within the window: {now}, were {places}")
    s.report.ok(f"maximized by the desktop, the operator's window stays so ({maximized.client}) and no control moves")
    try:
        outside_design_is_grey(s, maximized, before)
        s.report.ok("maximized, the client area beyond the design area is grey")
    except Unsupported as e:
        s.report.skip(f"maximized, the grey beyond the design area: {e}")

    def as_before():
        w = s.window(OPERATOR)
        if (w.state, w.frame, w.client, w.decorated) != (before.state, before.frame, before.client, before.decorated):
            return f"the operator's window is {w}, was {before}"
        return None

    tool("unmaximize", OPERATOR)
    wait_until("the desktop unmaximizing the operator's window", as_before)
    s.report.ok("unmaximized by the desktop, the operator's window is exactly the window that was")

    tool("maximize", OPERATOR)
    wait_until("the desktop maximizing the operator's window again", as_maximized)
    geometry = outputs()[laptop]
    s.key("F11")

    def full():
        w = s.window(OPERATOR)
        if w.state != "fullscreen" or rect(w.client) != rect(geometry) or w.decorated:
            return f"the operator's window is {w}, not full screen over {laptop} ({geometry})"
        return None

    wait_until("F11 in the maximized window", full)
    s.key("Escape")
    wait_until("Esc after F11 in the maximized window", as_maximized)
    s.report.ok("F11 and Esc in the maximized window: full screen, then maximized as it was")
    tool("unmaximize", OPERATOR)
    wait_until("the desktop unmaximizing the operator's window after F11 and Esc", as_before)
    s.report.ok("unmaximized after F11 and Esc, the operator's window is exactly the window that was")


def resized_by_desktop(s):
    """The desktop resizes the operator's window, as a drag of its edge does: it stays at the size asked."""
    s.operator_has_keyboard("the start")
    before = s.window(OPERATOR)
    if before.state != "normal":
        raise Failed(f"at start the operator's window is {before}")
    _, _, fw, fh = rect(before.frame)
    for what, size in (("larger", (fw + 200, fh + 120)), ("smaller", (fw - 138, fh - 90))):
        asked = f"{size[0]}x{size[1]}"
        tool("resize", OPERATOR, asked)

        def as_asked():
            w = s.window(OPERATOR)
            if w.state != "normal" or rect(w.frame)[2:] != size:
                return f"the operator's window is {w}, not of the frame size {asked} asked"
            return None

        wait_until(f"the desktop resizing the operator's window {what} ({asked})", as_asked)
        stays(f"the operator's window resized {what} ({asked}), for 2 s", as_asked)
        s.report.ok(f"resized {what} by the desktop ({asked}), the operator's window stays so")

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
KNOWN_FAULTS = {
    ("gnome-wayland", "maximize and back"): (
        "back from full screen, the maximise is asked for again once the window is out of full screen (Qt 6.4 is "
        "told no maximised state in full screen there); mutter then gives the window's later unmaximise the "
        "screen's corner instead of its place from before", "the desktop unmaximizing the operator's window after F11 and Esc"),
}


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
    ("F1's card during a draw", [], keys_card_during_a_draw),
    ("the projector unplugged and plugged in", [], projector_unplugged),
    ("Alt+F4 held on the audience view", [], alt_f4_on_view),
    ("a modifier alone in the audience view", [], modifier_on_view),
    ("the name box after a detour to the view", [], lambda s: name_box_after_detour(s, "view", False)),
    ("the name box after a detour to the view, Tab first", [], lambda s: name_box_after_detour(s, "view", True)),
    ("the name box after another window", [], lambda s: name_box_after_detour(s, "other", False)),
    ("the name box after another window, Tab first", [], lambda s: name_box_after_detour(s, "other", True)),
    ("the name box after Alt+Tab and back", [], lambda s: name_box_after_detour(s, "alt+tab", False)),
    ("the name box after Alt+Tab and back, Tab first", [], lambda s: name_box_after_detour(s, "alt+tab", True)),
    ("maximize and back", [], maximize_and_back),
    ("resized by the desktop", [], resized_by_desktop),
    ("the screens kept awake", [], screens_kept_awake),
]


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
    a11y_bus.enable()
    report = Report()
    for name, arguments, play in SITUATIONS:
        if options.only not in name:
            continue
        with tempfile.TemporaryDirectory() as work:
            program = None
            try:
                program = Program(options.program, arguments, work)
                play(Situation(program, report, name))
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
