#!/usr/bin/python3
"""Reads and drives the openbox desktop that openbox_session.sh started (TAPSOLA_DESKTOP openbox-x11).

What it reports is what the window manager published on the X server (the EWMH properties: its client list
in stacking order, each window's state, frame extents and the active window) and the server's own RandR
outputs. Keys go in as a keyboard's, through XTEST (xdotool); a close is the window manager's own close
(_NET_CLOSE_WINDOW, as its close button and Alt+F4 do).

Usage: openbox_tool.py SUBCOMMAND [ARGUMENTS]
  outputs            one line per output that is on: NAME WxH+X+Y, the laptop's first
  windows            one line per managed window: TITLE, FRAME, CLIENT, OUTPUT, STATE (fullscreen, maximized,
                     normal or minimized), FOCUS (focused or -), DECORATION, ATTENTION, STACK, tab-separated
  key COMBO...       presses and releases each in turn, xdotool's names: alt+j shift+F5 F11 Escape Tab Return
  keydown KEY / keyup KEY
                     presses or releases one key and leaves it so
  type TEXT          types ASCII text
  close TITLE        asks the window manager to close the window(s) of that title
  activate TITLE     asks the window manager to give that window the keyboard, as a click on it does
  maximize TITLE / unmaximize TITLE
                     asks the window manager to maximise the window or give it back its size
  resize TITLE WxH   asks the window manager for that frame size, its top-left corner kept
  screenshot PATH [WxH+X+Y]
                     writes a PNG of the screen, or of that area of it
  picture WxH+X+Y    prints the RGB bytes' SHA-256 of that area of the screen
  pixel X Y          prints the colour of one pixel of the screen, R,G,B
  unplug / plug      turns the projector's output off / on again where it was
Exits 0 when done, 1 with a message on stderr on any failure; no step waits longer than 10 s.
"""

import hashlib
import os
import subprocess
import sys
import time

TIMEOUT_S = 10


class Failure(Exception):
    pass


def run(argv, what, text=True):
    try:
        done = subprocess.run(argv, capture_output=True, text=text, timeout=TIMEOUT_S,
                              env=dict(os.environ, LC_ALL="C.UTF-8"))
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}: {argv[0]} did not answer in {TIMEOUT_S} s") from None
    if done.returncode != 0:
        raise Failure(f"{what}: {argv[0]} failed: {(done.stderr or b'').strip() if text else done.stderr[:300]}")
    return done.stdout


def prop(window, name):
    """The value of an X property as xprop prints it after its name and type ("= ..." or ": ..."), or None
    where the window does not have it."""
    out = run(["xprop", *(["-root"] if window is None else ["-id", str(window)]), name], "read " + name).strip()
    if not out.startswith(name + "(") or ")" not in out:
        return None
    return out.split(")", 1)[1].lstrip(" =:").strip()


def window_ids(value):
    """The windows of a WINDOW property: "window id # 0x400006, 0x600003"."""
    return [int(v.strip(), 16) for v in value.split("#", 1)[1].split(",") if v.strip()] if value and "#" in value else []


def title_of(window):
    value = prop(window, "_NET_WM_NAME") or prop(window, "WM_NAME") or '""'
    if value.startswith('"') and value.endswith('"'):
        value = value[1:-1]
    return value.encode("latin-1", "backslashreplace").decode("unicode_escape").encode("latin-1").decode(
        "utf-8", "replace") if "\\" in value else value


def client_geometry(window):
    """The client's place on the screen and its size. (xdotool adds a reparented window's offset in its frame
    twice.)"""
    out = run(["xwininfo", "-id", str(window)], "geometry")
    v = {k.strip(): val.strip() for k, _, val in (line.partition(":") for line in out.splitlines()) if val}
    return (int(v["Absolute upper-left X"]), int(v["Absolute upper-left Y"]), int(v["Width"]),
            int(v["Height"]))


def outputs():
    """[(name, w, h, x, y)] of the outputs that are on, the primary first, then left to right."""
    found = []
    for line in run(["xrandr", "--query"], "outputs").splitlines():
        parts = line.split()
        if len(parts) >= 3 and parts[1] == "connected":
            primary = "primary" in parts
            geometry = next((p for p in parts[2:] if "x" in p and "+" in p), None)
            if geometry:
                size, x, y = geometry.split("+")
                w, h = size.split("x")
                found.append((not primary, int(x), int(y), parts[0], int(w), int(h)))
    found.sort()
    return [(name, w, h, x, y) for _, x, y, name, w, h in found]


def windows():
    active = window_ids(prop(None, "_NET_ACTIVE_WINDOW"))
    stacking = window_ids(prop(None, "_NET_CLIENT_LIST_STACKING"))
    screens = outputs()
    found = []
    for place, w in enumerate(stacking):
        state = prop(w, "_NET_WM_STATE") or ""
        x, y, width, height = client_geometry(w)
        extents = prop(w, "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.split(",")) if extents else (0, 0, 0, 0)
        frame = (width + left + right, height + top + bottom, x - left, y - top)
        cx, cy = x + width // 2, y + height // 2
        output = next((n for n, ow, oh, ox, oy in screens if ox <= cx < ox + ow and oy <= cy < oy + oh), "-")
        if "_NET_WM_STATE_HIDDEN" in state:
            kind = "minimized"
        elif "_NET_WM_STATE_FULLSCREEN" in state:
            kind = "fullscreen"
        elif "_NET_WM_STATE_MAXIMIZED_VERT" in state and "_NET_WM_STATE_MAXIMIZED_HORZ" in state:
            kind = "maximized"
        else:
            kind = "normal"
        found.append({
            "id": w, "title": title_of(w), "frame": "%dx%d+%d+%d" % frame,
            "client": f"{width}x{height}+{x}+{y}", "output": output, "state": kind,
            "focused": bool(active) and active[0] == w, "decorated": top > 0,
            "attention": "_NET_WM_STATE_DEMANDS_ATTENTION" in state, "stack": place,
        })
    return found


def window_titled(title):
    matching = [w for w in windows() if w["title"] == title]
    if not matching:
        raise Failure(f"no window titled {title!r}")
    return matching


def wait_state(title, condition, what):
    end = time.monotonic() + TIMEOUT_S
    while time.monotonic() < end:
        matching = [w for w in windows() if w["title"] == title]
        if matching and condition(matching[0]):
            return
        time.sleep(0.05)
    raise Failure(f"{what}: the window manager did not do it in {TIMEOUT_S} s")


def send_client_message(window, message, *data):
    """A client message to the root window about WINDOW, as a pager sends it (source indication 2)."""
    import ctypes
    import ctypes.util

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5), ("pad", ctypes.c_long * 12)]

    x = ctypes.CDLL(ctypes.util.find_library("X11"))
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XInternAtom.restype = ctypes.c_ulong
    x.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x.XOpenDisplay(None)
    if not display:
        raise Failure("cannot open the X display")
    try:
        event = ClientMessage()
        event.type = 33  # ClientMessage
        event.send_event = 1
        event.window = window
        event.message_type = x.XInternAtom(display, message.encode(), 0)
        event.format = 32
        for i, value in enumerate(data):
            event.data[i] = x.XInternAtom(display, value.encode(), 0) if isinstance(value, str) else value
        mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
        x.XSendEvent(display, x.XDefaultRootWindow(display), 0, mask, ctypes.byref(event))
    finally:
        x.XCloseDisplay(display)  # flushes


def cmd_outputs(args):
    for name, w, h, x, y in outputs():
        print(f"{name} {w}x{h}+{x}+{y}")


def cmd_windows(args):
    for w in windows():
        print("\t".join([w["title"], w["frame"], w["client"], w["output"], w["state"],
                         "focused" if w["focused"] else "-", "decorated" if w["decorated"] else "undecorated",
                         "attention" if w["attention"] else "-", str(w["stack"])]))


def cmd_key(args):
    run(["xdotool", "key", "--delay", "30", "--", *args], "keys")


def cmd_keydown(args, down):
    if len(args) != 1:
        raise Failure("usage: keydown KEY / keyup KEY")
    run(["xdotool", "keydown" if down else "keyup", "--", args[0]], "keys")


def cmd_type(args):
    if len(args) != 1:
        raise Failure("usage: type TEXT")
    run(["xdotool", "type", "--delay", "30", "--", args[0]], "typing")


def cmd_close(args):
    for w in window_titled(args[0]):
        send_client_message(w["id"], "_NET_CLOSE_WINDOW", 0, 2)


def cmd_activate(args):
    for w in window_titled(args[0]):
        send_client_message(w["id"], "_NET_ACTIVE_WINDOW", 2, 0, 0)
    wait_state(args[0], lambda w: w["focused"], f"activate {args[0]!r}")


def cmd_maximize(args, on):
    for w in window_titled(args[0]):
        send_client_message(w["id"], "_NET_WM_STATE", 1 if on else 0, "_NET_WM_STATE_MAXIMIZED_VERT",
                            "_NET_WM_STATE_MAXIMIZED_HORZ", 2)
    wait_state(args[0], lambda w: (w["state"] == "maximized") == on, f"{'' if on else 'un'}maximize {args[0]!r}")


def cmd_resize(args):
    """The frame's size, its top-left corner kept, as a drag of the frame's corner gives."""
    try:
        width, height = (int(v) for v in args[1].split("x"))
    except ValueError:
        raise Failure("usage: resize TITLE WxH") from None
    for w in window_titled(args[0]):
        extents = prop(w["id"], "_NET_FRAME_EXTENTS")
        left, right, top, bottom = (int(v) for v in extents.split(",")) if extents else (0, 0, 0, 0)
        run(["xdotool", "windowsize", str(w["id"]), str(width - left - right), str(height - top - bottom)],
            "resize")
    wait_state(args[0], lambda w: w["frame"].split("+")[0] == args[1], f"resize {args[0]!r} to {args[1]}")


def grab(area):
    size, x, y = area.split("+")
    w, h = size.split("x")
    return run(["import", "-silent", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "rgb:-"], "picture",
               text=False)


def cmd_screenshot(args):
    """A PNG of the whole screen, or of an area WxH+X+Y."""
    path = os.path.abspath(args[0])
    crop = []
    if len(args) > 1:
        size, x, y = args[1].split("+")
        crop = ["-crop", f"{size}+{x}+{y}", "+repage"]
    run(["import", "-silent", "-window", "root", *crop, path], "screenshot")


def cmd_picture(args):
    print(hashlib.sha256(grab(args[0])).hexdigest())


def cmd_pixel(args):
    r, g, b = grab(f"1x1+{args[0]}+{args[1]}")[:3]
    print(f"{r},{g},{b}")


def cmd_plug(args, on):
    name = os.environ.get("TAPSOLA_PROJECTOR_OUTPUT", "")
    geometry = os.environ.get("TAPSOLA_PROJECTOR_GEOMETRY", "")
    if not name or "+" not in geometry:
        raise Failure("TAPSOLA_PROJECTOR_OUTPUT and TAPSOLA_PROJECTOR_GEOMETRY are not set: run under openbox_session.sh")
    size, x, y = geometry.split("+")
    run(["xrandr", "--output", name, *(["--mode", size, "--pos", f"{x}x{y}"] if on else ["--off"])], "plug")
    end = time.monotonic() + TIMEOUT_S
    while any(o[0] == name for o in outputs()) != on:
        if time.monotonic() > end:
            raise Failure(f"the output {name} is still {'off' if on else 'on'}")
        time.sleep(0.1)


COMMANDS = {
    "outputs": cmd_outputs,
    "windows": cmd_windows,
    "key": cmd_key,
    "keydown": lambda args: cmd_keydown(args, True),
    "keyup": lambda args: cmd_keydown(args, False),
    "type": cmd_type,
    "close": cmd_close,
    "activate": cmd_activate,
    "maximize": lambda args: cmd_maximize(args, True),
    "unmaximize": lambda args: cmd_maximize(args, False),
    "resize": cmd_resize,
    "screenshot": cmd_screenshot,
    "picture": cmd_picture,
    "pixel": cmd_pixel,
    "unplug": lambda args: cmd_plug(args, False),
    "plug": lambda args: cmd_plug(args, True),
}
ARGUMENTS = {"outputs": 0, "windows": 0, "keydown": 1, "keyup": 1, "type": 1, "close": 1, "activate": 1,
             "maximize": 1, "unmaximize": 1, "resize": 2, "picture": 1, "pixel": 2, "unplug": 0, "plug": 0}


def main(argv):
    if argv[1:2] == ["screenshot"] and len(argv) in (3, 4):
        ARGUMENTS["screenshot"] = len(argv) - 2
    if len(argv) < 2 or argv[1] not in COMMANDS:
        print(__doc__.split("\n\n", 2)[2].strip() if len(argv) < 2 else f"unknown subcommand {argv[1]!r}",
              file=sys.stderr)
        return 2
    args = argv[2:]
    if argv[1] in ARGUMENTS and len(args) != ARGUMENTS[argv[1]] or (argv[1] == "key" and not args):
        print(f"openbox_tool {argv[1]}: wrong arguments; see --help", file=sys.stderr)
        return 2
    if os.environ.get("TAPSOLA_DESKTOP") != "openbox-x11":
        print("openbox_tool: TAPSOLA_DESKTOP is not openbox-x11: run under openbox_session.sh", file=sys.stderr)
        return 1
    try:
        COMMANDS[argv[1]](args)
    except Failure as e:
        print(f"openbox_tool {argv[1]}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
