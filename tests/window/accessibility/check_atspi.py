#!/usr/bin/python3
"""Reads the program's accessibility tree as a screen reader does, through AT-SPI, in a table of situations.

Each situation starts the program afresh, drives it only through AT-SPI (the Action interface of push
buttons, EditableText of the name box), waits for the tree to settle and checks it: what the situation
expects, and for every situation that every shown object under the window has a name, that nothing is a
nameless filler and that hidden widgets are not children. Run by check_atspi.sh, which provides the display
and the buses. Exit status 0 only when every situation passed.
"""

import argparse
import ctypes
import ctypes.util
import os
import re
import subprocess
import sys
import time
import traceback
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# The accessibility bus's set-up, shared with the other tests that read the program through AT-SPI.
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))))
import a11y_bus  # noqa: E402
from a11y_bus import pump  # noqa: E402

# ---------------------------------------------------------------- what the program shows, to adjust here

TITLE = "Tapsola"
SETUP_LABELS = ["TAPSOLA", "Ver 1.01", "Pelaajamäärä:"]
SETUP_BUTTONS = ["-1", "25", "50", "75", "100", "+1", "Jatka"]
START, STOP, RESTART, OK, YES, NO = "Aloita arvonta", "Pysäytä arvonta", "Aloita arvonta alusta", "Ok", "Kyllä", "Ei"
SLOTS_ON_SETUP = 100
DEFAULT_PLAYERS = 25
# A slot's description in each of its states.
FREE, DRAWN, TAKEN = "vapaa", "arvottu", "varattu"
NAME_BOX_NAME = "Nimi numerolle {n}"
NAME_BOX_TEXT = "Syötä nimi ja klikkaa ok"
ASK_NEW = "{n}: Syötä uusi nimi?"
ASK_REMOVE = "{n}: Poista varaus ja nimi?"
ANNOUNCE_DRAWN = "{n} arvottu"
ANNOUNCE_TAKEN = "{n}, {name}"
ANNOUNCE_RESTART = "Arvonta aloitettu alusta"
PLAYER = "Anna"
# The slot pressed by hand in the situations below (any slot in play would do).
P = 13
# Roles, named as here whatever at-spi2-core calls them.
FRAME, LABEL, BUTTON, FILLER = "frame", "label", "push button", "filler"
ENTRY = ("text", "entry")
# The first Qt whose bridge sends announcements (and at-spi2-core must know the event: from 2.50 on).
ANNOUNCING_QT = (6, 8)
# How long the tree may take to settle after an action; how long without events counts as settled (longer
# than the 100 ms that Qt's press action takes to click); how long a spin must stay silent.
SETTLE_SECONDS = 5.0
QUIET_GAP = 0.3
QUIET_SECONDS = 1.0


# Steps. Each acts through AT-SPI and then waits (bounded) until what it leads to is shown, given as a partial
# expectation of the same form as a situation's.
def press(caption, until):
    return ("press", caption, until)


def press_slot(number, until):
    return ("press_slot", number, until)


def type_name(text):
    return ("type", text, {"name_box_text": text})


to_board = [press("Jatka", {"buttons": [START]})]
to_board_26 = [press("+1", {"labels": [str(DEFAULT_PLAYERS + 1)]}), *to_board]
to_board_49 = [press("50", {"labels": ["50"]}), press("-1", {"labels": ["49"]}), *to_board]
spinning = [*to_board, press(START, {"buttons": [STOP]})]
# "{drawn}" is the number that the stop drew, read from the tree.
stopped = [*spinning, press(STOP, {"name_box": "{drawn}"})]
committed = [*stopped, type_name(PLAYER), press(OK, {"slots": {"{drawn}": ("{drawn}, " + PLAYER, TAKEN)}, "name_box": None})]
ask_new = [*to_board, press_slot(P, {"prompt": ASK_NEW})]
new_name_box = [*ask_new, press(YES, {"name_box": P})]
taken_by_hand = [*new_name_box, type_name(PLAYER), press(OK, {"slots": {P: (f"{P}, {PLAYER}", TAKEN)}, "name_box": None})]
ask_remove = [*taken_by_hand, press_slot(P, {"prompt": ASK_REMOVE})]

on_board = {"buttons": [START, RESTART], "absent": [STOP, OK, YES, NO, "Jatka"], "name_box": None, "prompt": None}
# Restart stays on the board; whether it can be pressed while the board is frozen is not asked here.
frozen_board = {"shown": [RESTART], "absent": [START, "Jatka"], "slots_enabled": False}

# Expectations, all optional:
#   labels: texts of shown labels (compared stripped); buttons: captions of shown, enabled push buttons;
#   shown: names of shown objects, in any state; absent: names that no shown object has;
#   slot_count: the numbers of the shown slots are 1..slot_count; slots_enabled: whether they can be pressed;
#   slots: {number: description or (name, description)}, the rest are free and named by their number;
#   name_box: None (no name box) or the number it asks a name for; name_box_text: the text in it;
#   prompt: None (no question shown) or the question shown with Kyllä and Ei;
#   announce: what the program announces in the last step, in this order (other announcements may come between);
#   quiet_spin: nothing is sent while the spin runs.
SITUATIONS = [
    ("Setup at start", [],
     {"labels": SETUP_LABELS + [str(DEFAULT_PLAYERS)], "buttons": SETUP_BUTTONS,
      "absent": [START, STOP, RESTART, OK, YES, NO], "slot_count": SLOTS_ON_SETUP, "slots_enabled": False,
      "name_box": None, "prompt": None}),
    ("Setup, 50 then -1", [press("50", {"labels": ["50"]}), press("-1", {"labels": ["49"]})],
     {"labels": SETUP_LABELS + ["49"], "buttons": SETUP_BUTTONS, "slot_count": SLOTS_ON_SETUP,
      "slots_enabled": False, "name_box": None}),
    ("Board, default players", to_board,
     {**on_board, "slot_count": DEFAULT_PLAYERS, "slots_enabled": True}),
    ("Board, 26 players", to_board_26,
     {**on_board, "slot_count": DEFAULT_PLAYERS + 1, "slots_enabled": True}),
    ("Board, 49 players", to_board_49,
     {**on_board, "slot_count": 49, "slots_enabled": True}),
    ("Spinning", spinning,
     {**frozen_board, "buttons": [STOP], "slot_count": DEFAULT_PLAYERS, "name_box": None, "prompt": None,
      "quiet_spin": True}),
    ("Spinning: a slot pressed does nothing", [*spinning, press_slot(P, {"buttons": [STOP]})],
     {**frozen_board, "buttons": [STOP], "slot_count": DEFAULT_PLAYERS, "name_box": None, "prompt": None}),
    ("Stopped: one slot drawn, its name box open", stopped,
     {**frozen_board, "buttons": [OK], "absent": [START, STOP], "slot_count": DEFAULT_PLAYERS, "slots": {"{drawn}": DRAWN},
      "name_box": "{drawn}", "name_box_text": NAME_BOX_TEXT, "prompt": None,
      "announce": [ANNOUNCE_DRAWN.format(n="{drawn}")]}),
    ("Drawn slot's name committed", committed,
     {**on_board, "slot_count": DEFAULT_PLAYERS, "slots_enabled": True,
      "slots": {"{drawn}": ("{drawn}, " + PLAYER, TAKEN)},
      "announce": [ANNOUNCE_TAKEN.format(n="{drawn}", name=PLAYER)]}),
    ("Free slot pressed: asks for a new name", ask_new,
     {**frozen_board, "slot_count": DEFAULT_PLAYERS, "prompt": ASK_NEW, "name_box": None,
      "announce": [ASK_NEW]}),
    ("Free slot, Ei: free again", [*ask_new, press(NO, {"prompt": None})],
     {**on_board, "slot_count": DEFAULT_PLAYERS, "slots_enabled": True}),
    ("Free slot, Kyllä: its name box opens", new_name_box,
     {**frozen_board, "buttons": [OK], "slot_count": DEFAULT_PLAYERS, "slots": {P: DRAWN}, "name_box": P,
      "name_box_text": NAME_BOX_TEXT, "prompt": None}),
    ("Free slot named by hand", taken_by_hand,
     {**on_board, "slot_count": DEFAULT_PLAYERS, "slots_enabled": True, "slots": {P: (f"{P}, {PLAYER}", TAKEN)},
      "announce": [ANNOUNCE_TAKEN.format(n=P, name=PLAYER)]}),
    ("Taken slot pressed: asks to remove", ask_remove,
     {**frozen_board, "slot_count": DEFAULT_PLAYERS, "slots": {P: (f"{P}, {PLAYER}", TAKEN)},
      "prompt": ASK_REMOVE, "name_box": None, "announce": [ASK_REMOVE]}),
    ("Taken slot, Kyllä: free again", [*ask_remove, press(YES, {"prompt": None})],
     {**on_board, "slot_count": DEFAULT_PLAYERS, "slots_enabled": True}),
    ("Taken slot, Ei: still taken", [*ask_remove, press(NO, {"prompt": None})],
     {**on_board, "slot_count": DEFAULT_PLAYERS, "slots_enabled": True, "slots": {P: (f"{P}, {PLAYER}", TAKEN)}}),
    ("Restart from a taken slot: Setup again", [*taken_by_hand, press(RESTART, {"buttons": ["Jatka"]})],
     {"labels": SETUP_LABELS, "buttons": SETUP_BUTTONS, "absent": [START, STOP, OK, YES, NO],
      "slot_count": SLOTS_ON_SETUP, "slots_enabled": False, "name_box": None, "prompt": None,
      "announce": [ANNOUNCE_RESTART]}),
]

# ---------------------------------------------------------------- reading the tree

SLOT_NAME = re.compile(r"^(\d+)(?:, (.+))?$")
SLOT_WORDS = {FREE, DRAWN, TAKEN}


class Node:
    """One object of the tree as read at one moment; children only of shown objects."""

    def __init__(self, acc, depth=0):
        self.acc = acc
        self.role = role_of(acc)
        self.name = acc.get_name() or ""
        self.description = acc.get_description() or ""
        self.states = {s.value_nick for s in acc.get_state_set().get_states()}
        self.showing = "showing" in self.states
        self.enabled = "enabled" in self.states and "sensitive" in self.states
        # Reading the interfaces is slow (the bridge answers by introspection): only where they are used.
        # Their methods are called through the interface's class: newer bindings have older, deprecated
        # methods of the same name on the object itself.
        interfaces = set(acc.get_interfaces()) if self.role == BUTTON or self.role in ENTRY else set()
        self.actions = ([action_name(acc, i) for i in range(Atspi.Action.get_n_actions(acc))]
                        if "Action" in interfaces else [])
        self.editable = "EditableText" in interfaces
        self.text = Atspi.Text.get_text(acc, 0, -1) if "Text" in interfaces and self.role != LABEL else None
        self.children = []
        if self.showing or depth == 0:
            self.children = [Node(c, depth + 1) for c in
                             (acc.get_child_at_index(i) for i in range(acc.get_child_count())) if c is not None]

    def shown(self):
        """Every shown object below this one, depth first."""
        for c in self.children:
            if c.showing:
                yield c
                yield from c.shown()

    def line(self, name=None):
        flags = [s for s in ("showing", "enabled", "sensitive", "focused", "editable") if s in self.states]
        parts = [f"[{self.role}] {self.name if name is None else name!r}"]
        if self.description:
            parts.append(f"desc={self.description!r}")
        if self.actions:
            parts.append(f"actions={self.actions}")
        if self.text is not None:
            parts.append(f"text={self.text!r}")
        parts.append(",".join(flags) or "-")
        return " ".join(parts)

    def dump(self, out, depth=0):
        """The tree for reading. A run of siblings that repeats, apart from the numbers in their names (the
        slots, or a label and a line after each), shows its first and last repetition."""
        out.append("  " * depth + self.line())
        shapes = [c.line(re.sub(r"\d+", "#", c.name)) if not c.children else None for c in self.children]
        i = 0
        while i < len(self.children):
            for period in (1, 2, 3):
                times = 1
                while i + (times + 1) * period <= len(shapes) and None not in shapes[i:i + period] and \
                        shapes[i + times * period:i + (times + 1) * period] == shapes[i:i + period]:
                    times += 1
                if times >= 3:
                    pad = "  " * (depth + 1)
                    out.extend(pad + c.line() for c in self.children[i:i + period])
                    out.append(pad + f"... {times - 2} more times the same ...")
                    last = i + (times - 1) * period
                    out.extend(pad + c.line() for c in self.children[last:last + period])
                    i += times * period
                    break
            else:
                self.children[i].dump(out, depth + 1)
                i += 1


def role_names():
    """Our names of the roles checked here, by their number. at-spi2-core renamed some (its push button
    became "button", in name and enum) but kept the numbers."""
    names = {}
    for name, enum_names in ((FRAME, ["FRAME"]), (LABEL, ["LABEL"]), (BUTTON, ["PUSH_BUTTON", "BUTTON"]),
                             (FILLER, ["FILLER"]), ("text", ["TEXT"]), ("entry", ["ENTRY"])):
        role = next(getattr(Atspi.Role, e) for e in enum_names if hasattr(Atspi.Role, e))
        names[int(role)] = name
    return names


ROLE_NAMES = role_names()


def role_of(acc):
    role = acc.get_role()
    return ROLE_NAMES.get(int(role), role.value_nick.replace("-", " "))


def action_name(acc, index):
    # Newer at-spi2-core calls it get_name and warns on the old name, which older ones alone have.
    if hasattr(Atspi.Action, "get_name"):
        return Atspi.Action.get_name(acc, index)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return Atspi.Action.get_action_name(acc, index)


def is_slot(n):
    """A slot is a push button named by its number (and the name taken); the Setup buttons named 25, 50, 75
    and 100 are told apart by the slot's description."""
    if n.role != BUTTON or not SLOT_NAME.match(n.name):
        return False
    return "," in n.name or n.description in SLOT_WORDS or n.name not in SETUP_BUTTONS


def slots(window):
    return {int(SLOT_NAME.match(n.name).group(1)): n for n in window.shown() if is_slot(n)}


def shown_named(window, name, role=None):
    return [n for n in window.shown() if n.name.strip() == name and (role is None or n.role == role)]


class Unknown(dict):
    """Leaves a number not found (yet) as its placeholder."""

    def __missing__(self, key):
        return "{" + key + "}"


def fill(value, ctx):
    """Puts the numbers found on the way ({drawn}) into an expected value."""
    if isinstance(value, str):
        return value.format_map(Unknown(ctx)) if "{" in value else value
    if isinstance(value, tuple):
        return tuple(fill(v, ctx) for v in value)
    if isinstance(value, list):
        return [fill(v, ctx) for v in value]
    if isinstance(value, dict):
        return {fill(k, ctx): fill(v, ctx) for k, v in value.items()}
    return value


def generic_problems(window):
    """What must hold in every situation."""
    problems = []
    if window.role != FRAME or window.name != TITLE:
        problems.append(f"the window is [{window.role}] {window.name!r}, not [{FRAME}] {TITLE!r}")
    # Qt may put the window's content in an object of its own: one nameless child that holds the rest.
    content = window.children[0] if len(window.children) == 1 and not window.children[0].name.strip() \
        and window.children[0].children else None
    hidden = [n for n in (content or window).children if not n.showing]
    if hidden:
        problems.append(f"{len(hidden)} children of the window are not shown, e.g. [{hidden[0].role}] "
                        f"{hidden[0].name!r}")
    fillers = [n for n in window.shown() if n.role == FILLER and n is not content]
    if fillers:
        problems.append(f"{len(fillers)} shown objects have the role filler")
    nameless = [n for n in window.shown() if not n.name.strip() and n is not content]
    if nameless:
        roles = sorted({n.role for n in nameless})
        problems.append(f"{len(nameless)} shown objects have no name (roles: {', '.join(roles)})")
    # Qt offers no action on a disabled button.
    for n in window.shown():
        if n.role == BUTTON and n.enabled and (not n.actions or n.actions[0].lower() != "press"):
            problems.append(f"push button {n.name!r}: its first action is not press: {n.actions}")
    for number, n in slots(window).items():
        m = SLOT_NAME.match(n.name)
        if n.description not in SLOT_WORDS:
            problems.append(f"slot {number}: description {n.description!r}, not one of {sorted(SLOT_WORDS)}")
        elif (m.group(2) is not None) != (n.description == TAKEN):
            problems.append(f"slot {n.name!r} is {n.description!r}: only a taken slot shows a name")
    return problems


def problems_with(window, expect, ctx):
    """What in the tree does not meet a situation's (or a step's) expectations."""
    problems = []
    expect = {k: fill(v, ctx) for k, v in expect.items()}
    labels = {n.name.strip() for n in window.shown() if n.role == LABEL}
    for text in expect.get("labels", []):
        if text not in labels:
            problems.append(f"no label {text!r}")
    shown_slots = slots(window)
    others = [n for n in window.shown() if n.role == BUTTON and n not in shown_slots.values()]
    for caption in expect.get("buttons", []):
        found = [n for n in others if n.name == caption]
        if len(found) != 1:
            problems.append(f"{len(found)} push buttons {caption!r} shown, not 1")
        elif not found[0].enabled:
            problems.append(f"push button {caption!r} is not enabled")
    for name in expect.get("shown", []):
        if not shown_named(window, name):
            problems.append(f"{name!r} is not shown")
    for name in expect.get("absent", []):
        found = [n for n in others if n.name == name] + [n for n in window.shown()
                                                           if n.role != BUTTON and n.name.strip() == name]
        if found:
            problems.append(f"{name!r} is shown ([{found[0].role}])")
    if "slot_count" in expect:
        numbers = sorted(shown_slots)
        if numbers != list(range(1, expect["slot_count"] + 1)):
            problems.append(f"slots shown: {describe_numbers(numbers)}, not 1..{expect['slot_count']}")
    if "slots_enabled" in expect:
        wrong = [k for k, n in shown_slots.items() if n.enabled != expect["slots_enabled"]]
        if wrong:
            problems.append(f"slots {describe_numbers(wrong)} are {'not ' if expect['slots_enabled'] else ''}enabled")
    if "slot_count" in expect or "slots" in expect:
        special = {int(k) if str(k).isdigit() else k: v if isinstance(v, tuple) else (str(k), v)
                   for k, v in expect.get("slots", {}).items()}
        unknown = [k for k in special if not isinstance(k, int)]
        for k in unknown:
            problems.append(f"slot {k}: its number was not found")
            del special[k]
        checked = sorted(set(special) | (set(shown_slots) if "slot_count" in expect else set()))
        for number in checked:
            name, description = special.get(number, (str(number), FREE))
            n = shown_slots.get(number)
            if n is None:
                problems.append(f"slot {number} is not shown")
            elif (n.name, n.description) != (name, description):
                problems.append(f"slot {number} is {n.name!r}/{n.description!r}, not {name!r}/{description!r}")
    if "name_box" in expect:
        boxes = [n for n in window.shown() if n.role in ENTRY]
        if expect["name_box"] is None:
            if boxes:
                problems.append(f"a name box is shown: {boxes[0].name!r}")
        else:
            want = NAME_BOX_NAME.format(n=expect["name_box"])
            if len(boxes) != 1 or boxes[0].name != want or not boxes[0].editable:
                problems.append(f"the shown text boxes are {[b.name for b in boxes]}, not one editable {want!r}")
    if "name_box_text" in expect:
        boxes = [n for n in window.shown() if n.role in ENTRY]
        if [b.text for b in boxes] != [expect["name_box_text"]]:
            problems.append(f"the name box holds {[b.text for b in boxes]}, not {expect['name_box_text']!r}")
    if "prompt" in expect:
        answers = [n for n in others if n.name in (YES, NO)]
        if expect["prompt"] is None:
            if answers:
                problems.append(f"{answers[0].name!r} is shown: a question is open")
        else:
            question = expect["prompt"].format(n=P, **ctx)
            if question not in labels:
                problems.append(f"no label {question!r}")
            for caption in (YES, NO):
                found = [n for n in answers if n.name == caption]
                if len(found) != 1 or found[0].description != question or not found[0].enabled:
                    problems.append(f"no enabled push button {caption!r} described {question!r}: "
                                    f"{[(n.description, n.enabled) for n in found]}")
    return problems


def describe_numbers(numbers):
    numbers = sorted(numbers)
    if not numbers:
        return "none"
    runs, start = [], numbers[0]
    for a, b in zip(numbers, numbers[1:] + [None]):
        if b != a + 1:
            runs.append(str(a) if a == start else f"{start}..{a}")
            start = b
    return ", ".join(runs)


# ---------------------------------------------------------------- the program and the bus


class Events:
    """Counts the program's AT-SPI events and keeps its announcements; delivered while the main loop turns.
    Registered before the program starts, so that nothing of its start is missed."""

    KINDS = ["object:", "window:", "focus:", "document:"]
    ANNOUNCEMENT = "object:announcement"

    def __init__(self):
        self.seen = []
        self.announced = []
        # Where the announcements of the step under way begin.
        self.step_start = 0
        self.listener = Atspi.EventListener.new(self.on_event)
        for kind in self.KINDS:
            self.listener.register(kind)
        self.announcements = None
        if atspi_announces():
            self.announcements = Atspi.EventListener.new(self.on_announcement)
            self.announcements.register(self.ANNOUNCEMENT)

    def on_event(self, event):
        try:
            source = f"[{role_of(event.source)}] {event.source.get_name()!r}"
        except GLib.Error:
            source = "?"
        self.seen.append(f"{event.type} {source}")

    def on_announcement(self, event):
        self.announced.append(str(event.any_data) if event.any_data is not None else "")

    def close(self):
        for kind in self.KINDS:
            self.listener.deregister(kind)
        if self.announcements is not None:
            self.announcements.deregister(self.ANNOUNCEMENT)


class X11:
    """Asks a program's windows to close as a window manager's close button does (WM_DELETE_WINDOW), through
    libX11."""

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    CLIENT_MESSAGE = 33
    ANY_PROPERTY_TYPE = 0

    def __init__(self):
        x = self.x = ctypes.CDLL(ctypes.util.find_library("X11"))
        x.XOpenDisplay.restype = ctypes.c_void_p
        x.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x.XDefaultRootWindow.restype = ctypes.c_ulong
        x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x.XInternAtom.restype = ctypes.c_ulong
        x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                 ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                 ctypes.POINTER(ctypes.c_uint)]
        x.XGetWindowProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long,
                                         ctypes.c_long, ctypes.c_int, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_int), ctypes.POINTER(ctypes.c_ulong),
                                         ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
        x.XFree.argtypes = [ctypes.c_void_p]
        x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x.XCloseDisplay.argtypes = [ctypes.c_void_p]
        # A window may go away between listing and asking (an earlier run's); Xlib's default would exit.
        handler_type = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)
        self.ignore_errors = handler_type(lambda display, error: 0)
        x.XSetErrorHandler.argtypes = [handler_type]
        x.XSetErrorHandler(self.ignore_errors)
        self.display = x.XOpenDisplay(None)
        if not self.display:
            raise RuntimeError("cannot open the X display")
        self.pid_atom = x.XInternAtom(self.display, b"_NET_WM_PID", 0)

    def window_pid(self, window):
        x = self.x
        kind, size, count, after = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_ulong(), ctypes.c_ulong()
        data = ctypes.c_void_p()
        if x.XGetWindowProperty(self.display, window, self.pid_atom, 0, 1, 0, self.ANY_PROPERTY_TYPE,
                                ctypes.byref(kind), ctypes.byref(size), ctypes.byref(count), ctypes.byref(after),
                                ctypes.byref(data)) != 0 or not data.value:
            return None
        pid = ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0] if size.value == 32 and count.value else None
        x.XFree(data)
        return pid

    def close_windows(self, pid):
        """Sends the close request to every top-level window of that process; how many there were."""
        x, d = self.x, self.display
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not x.XQueryTree(d, x.XDefaultRootWindow(d), ctypes.byref(root), ctypes.byref(parent),
                            ctypes.byref(children), ctypes.byref(count)):
            return 0
        windows = [children[i] for i in range(count.value)]
        if children:
            x.XFree(children)
        sent = 0
        for w in windows:
            if self.window_pid(w) != pid:
                continue
            event = self.ClientMessage(type=self.CLIENT_MESSAGE, window=w, format=32,
                                       message_type=x.XInternAtom(d, b"WM_PROTOCOLS", 0))
            event.data[0] = x.XInternAtom(d, b"WM_DELETE_WINDOW", 0)
            x.XSendEvent(d, w, 0, 0, ctypes.byref(event))
            sent += 1
        x.XSync(d, 0)
        return sent

    def close(self):
        self.x.XCloseDisplay(self.display)


class Program:
    """One run of the program, found on the accessibility bus by its process id."""

    def __init__(self, path, stderr_path, events):
        self.stderr_path = stderr_path
        self.events = events
        with open(stderr_path, "wb") as err:
            self.process = subprocess.Popen([path], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                            stderr=err)
        self.app = None
        deadline = time.monotonic() + 30
        while time.monotonic() < deadline and self.process.poll() is None:
            desktop = Atspi.get_desktop(0)
            for i in range(desktop.get_child_count()):
                app = desktop.get_child_at_index(i)
                try:
                    if app is not None and app.get_process_id() == self.process.pid:
                        self.app = app
                except GLib.Error:
                    pass
            if self.app is not None and self.window_node() is not None:
                break
            pump(0.1)
        if self.window_node() is None:
            ended = self.process.poll()
            if ended is None:
                self.process.kill()
            self.process.wait()
            raise Failed("the program's window did not appear on the accessibility bus in 30 s ("
                         + ("still running" if ended is None else f"it ended with status {ended}")
                         + f"); its stderr: {self.stderr()!r}")
        # Read everything afresh each time, as the tree changes under us; only an object's interfaces stay.
        self.app.set_cache_mask(Atspi.Cache.INTERFACES)
        self.toolkit = self.app.get_toolkit_name()
        self.toolkit_version = self.app.get_toolkit_version()

    def window_node(self):
        if self.app is None:
            return None
        # The top-level window by its title; whether its role is right is one of the checks.
        try:
            windows = [self.app.get_child_at_index(i) for i in range(self.app.get_child_count())]
            return next((w for w in windows if w is not None and w.get_name() == TITLE), None)
        except GLib.Error:
            return None

    def tree(self):
        """The window's tree as it is now; read again if it changed while being read."""
        problem = None
        for _ in range(3):
            window = self.window_node()
            if window is None:
                ended = self.process.poll()
                raise Failed("the window is not on the accessibility bus"
                             + (f": the program ended with status {ended}" if ended is not None else ""))
            try:
                return Node(window)
            except GLib.Error as e:
                problem = e
                pump(0.1)
        raise Failed(f"the tree cannot be read: {problem}")

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode(errors="replace")

    def finish(self, x11):
        """Closes the window as a user would; the exit status, or None when it had to be killed."""
        if self.process.poll() is None:
            try:
                if x11.close_windows(self.process.pid):
                    return self.process.wait(timeout=15)
            except subprocess.TimeoutExpired:
                pass
            self.process.kill()
            self.process.wait()
            return None
        return self.process.returncode


# ---------------------------------------------------------------- running the situations


class Failed(Exception):
    pass


def quiet(events, deadline):
    """Turns the main loop until the program has sent no event for a moment (or the deadline has passed)."""
    while time.monotonic() < deadline:
        before = len(events.seen)
        pump(QUIET_GAP)
        if len(events.seen) == before:
            return


def settle(program, expect, ctx, what):
    """Waits until the tree meets the expectations and the program sends no events while it is read; the
    tree. The program tells of its changes by events, so a quiet moment means that it is done."""
    events = program.events
    deadline = time.monotonic() + SETTLE_SECONDS
    while True:
        quiet(events, deadline)
        before = len(events.seen)
        tree = program.tree()
        pump()
        problems = problems_with(tree, expect, ctx)
        changed = len(events.seen) != before
        if not problems and not changed:
            return tree
        if time.monotonic() >= deadline:
            if not problems:
                problems = [f"events keep coming, e.g. {events.seen[-3:]}"]
            raise Failed(f"{what}: after {SETTLE_SECONDS:.0f} s: " + "; ".join(problems), tree)
        pump(0.05)


def find_drawn(tree, ctx):
    """Notes the number of the drawn slot, the one whose name box is open."""
    drawn = [k for k, n in slots(tree).items() if n.description == DRAWN]
    boxes = [n for n in tree.shown() if n.role in ENTRY]
    if len(drawn) == 1:
        ctx["drawn"] = drawn[0]
    elif boxes and re.search(r"(\d+)$", boxes[0].name):
        ctx["drawn"] = int(re.search(r"(\d+)$", boxes[0].name).group(1))


def run_step(program, step, ctx):
    kind, target, until = step
    program.events.step_start = len(program.events.announced)
    tree = program.tree()
    if kind == "press":
        found = [n for n in tree.shown() if n.role == BUTTON and n.name == target and not is_slot(n)] or \
                [n for n in tree.shown() if n.name.strip() == target and n.actions]
        if not found:
            raise Failed(f"press {target!r}: no shown object of that name with an action", tree)
        node = found[0]
        what = f"press {target!r}"
    elif kind == "press_slot":
        node = slots(tree).get(target)
        if node is None:
            raise Failed(f"press slot {target}: not shown", tree)
        what = f"press slot {target}"
    else:
        boxes = [n for n in tree.shown() if n.role in ENTRY and n.editable]
        if len(boxes) != 1:
            raise Failed(f"type {target!r}: {len(boxes)} editable text boxes shown, not 1", tree)
        if not Atspi.EditableText.set_text_contents(boxes[0].acc, target):
            raise Failed(f"type {target!r}: the name box refused the text", tree)
        settle(program, until, ctx, f"type {target!r}")
        return
    if not node.actions:
        if kind == "press_slot" and not node.enabled:
            # Qt offers no action on a disabled button: nothing to press, as with the mouse.
            settle(program, until, ctx, what)
            return
        raise Failed(f"{what}: it has no action", tree)
    if not Atspi.Action.do_action(node.acc, 0):
        raise Failed(f"{what}: its action {node.actions[0]!r} failed", tree)
    if "{drawn}" in repr(until):
        # The drawn number is known only once the stop has drawn it.
        deadline = time.monotonic() + SETTLE_SECONDS
        while "drawn" not in ctx and time.monotonic() < deadline:
            pump(0.1)
            find_drawn(program.tree(), ctx)
        if "drawn" not in ctx:
            raise Failed(f"{what}: no drawn slot nor name box after {SETTLE_SECONDS:.0f} s", program.tree())
    settle(program, until, ctx, what)


def quiet_spin_problem(events):
    """Nothing is sent while the spin runs: none per tick. Waits (bounded) for the start's own events to end."""
    deadline = time.monotonic() + SETTLE_SECONDS
    while True:
        before = len(events.seen)
        pump(0.5)
        if len(events.seen) == before:
            break
        if time.monotonic() >= deadline:
            return f"events keep coming while spinning: {events.seen[-5:]}"
    before = len(events.seen)
    pump(QUIET_SECONDS)
    sent = events.seen[before:]
    if sent:
        return f"{len(sent)} events in {QUIET_SECONDS:.0f} s of spinning, e.g. {sorted(set(sent))[:5]}"
    return None


def version_tuple(text):
    return tuple(int(p) for p in re.findall(r"\d+", text or "")[:2]) or (0, 0)


def atspi_announces():
    """Whether this at-spi2-core knows the announcement event (from 2.50 on, with its politeness enum)."""
    return hasattr(Atspi, "Live")


def why_no_announcements(program):
    """None where announcements are checked, else why not."""
    if version_tuple(program.toolkit_version) < ANNOUNCING_QT:
        return f"{program.toolkit} {program.toolkit_version} sends none; Qt sends them from " \
               f"{'.'.join(map(str, ANNOUNCING_QT))} on"
    if not atspi_announces():
        return "this at-spi2-core has no object:announcement event; it has from 2.50 on"
    return None


def run_situation(steps, expect, args, x11, out):
    """Runs one situation in a new run of the program; its failures, notes and the run."""
    ctx = {}
    events = Events()
    failures, notes = [], []
    program = None
    try:
        try:
            program = Program(args.program, os.path.join(args.work, "program-stderr.txt"), events)
        except Failed as e:
            return [e.args[0]], notes, None
        tree = None
        reached = False
        try:
            for step in steps:
                run_step(program, step, ctx)
            reached = True
            if expect.get("quiet_spin"):
                problem = quiet_spin_problem(events)
                if problem:
                    failures.append(problem)
            tree = settle(program, expect, ctx, "situation")
        except Failed as e:
            failures.append(e.args[0])
            tree = e.args[1] if len(e.args) > 1 else None
        if tree is None:
            try:
                tree = program.tree()
            except Failed as e:
                failures.append(e.args[0])
        if tree is not None:
            failures += [f"generic: {p}" for p in generic_problems(tree)]
        if "announce" in expect and reached:
            want = fill(expect["announce"], {"n": P, **ctx})
            why_not = why_no_announcements(program)
            if why_not is None:
                pump(0.2)
                said = iter(events.announced[events.step_start:])
                if not all(w in said for w in want):
                    failures.append(f"the last step announced {events.announced[events.step_start:]}, "
                                    f"not {want} in this order")
            else:
                notes.append(f"announcements not checked: {why_not}")
        if tree is not None and (args.dump or failures):
            lines = []
            tree.dump(lines)
            out.append("  tree:\n" + "\n".join("    " + line for line in lines))
    finally:
        events.close()
        if program is not None:
            status = program.finish(x11)
            if status != 0:
                failures.append(f"the program did not close cleanly: status {status}")
            err = program.stderr()
            if err.strip():
                failures.append(f"the program wrote on stderr: {err.strip()[:2000]}")
    return failures, notes, program


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--program", required=True)
    ap.add_argument("--work", required=True, help="a private folder for the program's stderr")
    ap.add_argument("--dump", action="store_true", help="print every situation's tree")
    ap.add_argument("--only", help="run only the situations whose name contains this")
    args = ap.parse_args()
    Atspi.set_timeout(10000, 30000)
    a11y_bus.enable()
    Atspi.init()
    x11 = X11()
    passed = failed = 0
    told = False
    for name, steps, expect in SITUATIONS:
        if args.only and args.only not in name:
            continue
        out = []
        started = time.monotonic()
        try:
            failures, notes, program = run_situation(steps, expect, args, x11, out)
        except Exception:  # noqa: BLE001 -- a fault here is reported with the situation, and the rest still run
            failures, notes, program = [f"the check itself failed:\n{traceback.format_exc()}"], [], None
        if not told and program is not None:
            told = True
            why_not = why_no_announcements(program)
            print(f"toolkit: {program.toolkit} {program.toolkit_version}; announcements "
                  f"{'checked' if why_not is None else 'not checked: ' + why_not}")
        print(f"{'FAIL' if failures else 'ok'}: {name} ({time.monotonic() - started:.1f} s)")
        for f in failures:
            print(f"  - {f}")
        for n in notes:
            print(f"  note: {n}")
        for line in out:
            print(line)
        sys.stdout.flush()
        failed += bool(failures)
        passed += not failures
    x11.close()
    print(f"{passed} passed, {failed} failed")
    return 1 if failed or not passed else 0


if __name__ == "__main__":
    sys.exit(main())
