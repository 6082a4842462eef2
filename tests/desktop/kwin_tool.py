#!/usr/bin/python3
"""Reads and drives the KWin desktop that kwin_session.sh started (TAPSOLA_DESKTOP kde-wayland or kde-x11).

What it reports comes from KWin itself: its outputs from KWin's support information, its windows from a KWin
script run for the purpose (loaded over D-Bus; it sends its findings back with callDBus to this process's
own connection to the session bus) and KWin's window information over D-Bus. Keys go in as a keyboard's:
on Wayland through KWin's fake-input protocol (the program fake_keys), on X11 through XTEST (xdotool).

Usage: kwin_tool.py SUBCOMMAND [ARGUMENTS]
  outputs            one line per output that is on: NAME WxH+X+Y, the laptop's first
  windows            one line per normal window: TITLE, FRAME WxH+X+Y, CLIENT WxH+X+Y, OUTPUT NAME,
                     STATE (fullscreen, maximized, normal or minimized), FOCUS (focused or -), DECORATION
                     (decorated: KWin draws a frame, or undecorated), ATTENTION (attention when the window
                     demands attention, else -), STACK (its place in the stacking order, higher above
                     lower), separated by tabs
  info TITLE         all that KWin's script and window information tell of that window, NAME=VALUE lines
  key COMBO...       presses and releases each in turn, xdotool's names: alt+j shift+F5 F11 Escape Tab Return
  type TEXT          types ASCII text
  keydown KEY / keyup KEY   presses / releases one key and leaves it so (a held Alt: keydown alt); on
                     Wayland one process holds it from keydown to keyup
  close TITLE        asks KWin to close the window(s) of that title, as their close button does
  activate TITLE     gives the window of that title the keyboard, as a click on it does
  maximize TITLE / unmaximize TITLE   as the title bar's button or a double click on it does
  resize TITLE WxH   gives the window that frame size where it is, as a drag of its edge does
  unplug / plug      turns the projector's output off / on again where it was
  screenshot FILE WxH+X+Y   a PNG of that area of the desktop as KWin composites it (its ScreenShot2), on X11
                     as the X server shows it (ImageMagick's import)
`key` and `type` return once KWin has handled the keys (a round trip): what the program then does about them
takes its own time, so a test polls `windows` for the effect. `unplug` and `plug` return once KWin has the new
set of outputs. Exits 0 when done, 77 with a line "SKIP: why" when this machine cannot do it, 1 with a message
on stderr on any other failure; no step waits longer than 10 s.
"""

import json
import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

TIMEOUT_S = 10
# How the script reaches this process.
REPORT_PATH = "/fi/tapsola/KWinTool"
REPORT_INTERFACE = "fi.tapsola.KWinTool"
REPORT_XML = f"""<node><interface name="{REPORT_INTERFACE}">
<method name="Report"><arg type="s" direction="in"/></method></interface></node>"""


class Failure(Exception):
    pass


class Unsupported(Exception):
    """What this desktop or machine cannot do: exits 77 with a line "SKIP: why"."""


def desktop():
    name = os.environ.get("TAPSOLA_DESKTOP", "")
    if name not in ("kde-wayland", "kde-x11"):
        raise Failure(f"TAPSOLA_DESKTOP is {name!r}, not kde-wayland or kde-x11: run under kwin_session.sh")
    return name


def session_bus():
    try:
        return Gio.bus_get_sync(Gio.BusType.SESSION, None)
    except GLib.Error as e:
        raise Failure(f"no session bus: {e.message}") from None


def call(bus, path, interface, method, args=None, reply="()"):
    try:
        result = bus.call_sync("org.kde.KWin", path, interface, method, args, GLib.VariantType(reply),
                               Gio.DBusCallFlags.NONE, TIMEOUT_S * 1000, None)
    except GLib.Error as e:
        raise Failure(f"KWin's {interface}.{method} failed: {e.message}") from None
    return result.unpack()


# ---------------------------------------------------------------- outputs


def kwin_outputs(bus):
    """[(name, enabled, 'WxH+X+Y')] in KWin's order, from its support information."""
    (text,) = call(bus, "/KWin", "org.kde.KWin", "supportInformation", reply="(s)")
    outputs, current = [], None
    in_screens = False
    for line in text.splitlines():
        if line.strip() == "Screens":
            in_screens = True
            continue
        if not in_screens:
            continue
        if line.strip() in ("Compositing", "Decoration", "Options"):
            break
        key, _, value = line.partition(":")
        key, value = key.strip(), value.strip()
        if key == "Name":
            current = {"name": value, "enabled": True, "geometry": None}
            outputs.append(current)
        elif current is not None and key == "Enabled":
            current["enabled"] = value == "1"
        elif current is not None and key == "Geometry":
            # x,y,wxh
            pos, _, size = value.rpartition(",")
            x, _, y = pos.partition(",")
            current["geometry"] = f"{size}+{x}+{y}"
    return [(o["name"], o["enabled"], o["geometry"]) for o in outputs if o["geometry"]]


def outputs_sorted(bus):
    laptop = os.environ.get("TAPSOLA_LAPTOP_OUTPUT", "")

    def place(o):
        w, _, rest = o[2].partition("+")
        x, _, y = rest.partition("+")
        return (o[0] != laptop, int(x), int(y))

    return sorted([o for o in kwin_outputs(bus) if o[1]], key=place)


def cmd_outputs(bus, args):
    if args:
        raise Failure("outputs takes no arguments")
    for name, _, geometry in outputs_sorted(bus):
        print(f"{name} {geometry}")


# ---------------------------------------------------------------- scripts


def run_script(bus, body):
    """Runs BODY as a KWin script; BODY ends by calling report(VALUE), which comes back as VALUE (JSON)."""
    got = []
    loop = GLib.MainLoop()

    def on_call(conn, sender, path, interface, method, params, invocation):
        got.append(params.unpack()[0])
        invocation.return_value(None)
        loop.quit()

    node = Gio.DBusNodeInfo.new_for_xml(REPORT_XML)
    registration = bus.register_object(REPORT_PATH, node.interfaces[0], on_call, None, None)
    me = bus.get_unique_name()
    source = f"""
function report(value) {{
    callDBus({json.dumps(me)}, {json.dumps(REPORT_PATH)}, {json.dumps(REPORT_INTERFACE)}, "Report", JSON.stringify(value));
}}
try {{
{body}
}} catch (e) {{
    report({{"error": String(e)}});
}}
"""
    folder = os.environ.get("TAPSOLA_KWIN_SESSION") or None
    with tempfile.NamedTemporaryFile("w", suffix=".js", prefix="kwin_tool-", dir=folder, delete=False) as f:
        f.write(source)
        path = f.name
    plugin = f"tapsola-kwin-tool-{os.getpid()}-{time.monotonic_ns()}"
    try:
        (script_id,) = call(bus, "/Scripting", "org.kde.kwin.Scripting", "loadScript",
                            GLib.Variant("(ss)", (path, plugin)), reply="(i)")
        if script_id < 0:
            raise Failure("KWin did not load the script")
        # KWin 5 names a loaded script's object /ID, KWin 6 /Scripting/ScriptID.
        for object_path in (f"/Scripting/Script{script_id}", f"/{script_id}"):
            try:
                bus.call_sync("org.kde.KWin", object_path, "org.kde.kwin.Script", "run", None, None,
                              Gio.DBusCallFlags.NONE, TIMEOUT_S * 1000, None)
                break
            except GLib.Error as e:
                if "UnknownObject" not in e.message and "No such object" not in e.message:
                    raise Failure(f"KWin did not run the script: {e.message}") from None
        else:
            raise Failure(f"KWin loaded the script as {script_id} but has no object to run it")
        timer = GLib.timeout_add_seconds(TIMEOUT_S, lambda: loop.quit() or False)
        loop.run()
        if got:
            GLib.source_remove(timer)
    finally:
        try:
            call(bus, "/Scripting", "org.kde.kwin.Scripting", "unloadScript", GLib.Variant("(s)", (plugin,)), reply="(b)")
        except Failure:
            pass
        bus.unregister_object(registration)
        os.unlink(path)
    if not got:
        raise Failure(f"KWin's script sent nothing back within {TIMEOUT_S} s")
    value = json.loads(got[0])
    if isinstance(value, dict) and "error" in value:
        raise Failure(f"KWin's script failed: {value['error']}")
    return value


# What the script reads of each window; rectangles as [x, y, width, height].
WINDOWS_SCRIPT = """
function rect(r) { return [r.x, r.y, r.width, r.height]; }
var out = [];
// Plasma 6 names them windows, Plasma 5 clients.
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; ++i) {
    var c = list[i];
    if (!c.normalWindow || c.deleted) continue;
    out.push({caption: c.caption, frame: rect(c.frameGeometry), buffer: rect(c.bufferGeometry), screen: c.screen !== undefined ? c.screen : (c.output ? c.output.name : -1),
              screenArea: rect(workspace.clientArea(KWin.ScreenArea, c)),
              fullScreen: c.fullScreen, minimized: c.minimized, active: c.active, noBorder: c.noBorder,
              demandsAttention: c.demandsAttention, keepAbove: c.keepAbove, skipTaskbar: c.skipTaskbar,
              pid: c.pid, internalId: String(c.internalId), windowId: c.windowId === undefined ? 0 : c.windowId,
              resourceClass: String(c.resourceClass), desktopFileName: String(c.desktopFileName),
              stackingOrder: c.stackingOrder});
}
report(out);
"""


def geometry(r):
    x, y, w, h = (int(round(v)) for v in r)
    return f"{w}x{h}+{x}+{y}"


def frame_extents(window_id):
    """KWin's frame around an X11 window (left, right, top, bottom), from _NET_FRAME_EXTENTS."""
    try:
        out = subprocess.run(["xprop", "-id", str(window_id), "_NET_FRAME_EXTENTS"], capture_output=True, text=True,
                             timeout=TIMEOUT_S).stdout
    except subprocess.TimeoutExpired:
        raise Failure("xprop did not answer") from None
    if "=" not in out:
        return (0, 0, 0, 0)
    return tuple(int(v) for v in out.split("=", 1)[1].split(","))


def windows(bus):
    """KWin's normal windows, each a dict with the fields of a `windows` line added."""
    found = run_script(bus, WINDOWS_SCRIPT)
    # The window's output is the one whose area KWin gives for it (its screen number counts outputs that are
    # off, too, in some versions).
    by_area = {geometry: name for name, on, geometry in kwin_outputs(bus) if on}
    x11 = desktop() == "kde-x11"
    for w in found:
        frame = w["frame"]
        if x11 and w["windowId"]:
            # On X11 the buffer is the frame window (decoration included); the client's place is the frame
            # less the borders that KWin announces.
            left, right, top, bottom = frame_extents(w["windowId"])
            client = [frame[0] + left, frame[1] + top, frame[2] - left - right, frame[3] - top - bottom]
        else:
            # On Wayland the buffer is the client's surface; KWin draws its decoration around it.
            client = w["buffer"]
        info = call(bus, "/KWin", "org.kde.KWin", "getWindowInfo", GLib.Variant("(s)", (w["internalId"],)),
                    reply="(a{sv})")[0]
        w["maximizeHorizontal"] = bool(info.get("maximizeHorizontal"))
        w["maximizeVertical"] = bool(info.get("maximizeVertical"))
        if w["minimized"]:
            state = "minimized"
        elif w["fullScreen"]:
            state = "fullscreen"
        elif w["maximizeHorizontal"] and w["maximizeVertical"]:
            state = "maximized"
        else:
            state = "normal"
        w["FRAME"] = geometry(frame)
        w["CLIENT"] = geometry(client)
        w["OUTPUT"] = by_area.get(geometry(w["screenArea"]), f"screen-{w['screen']}")
        w["STATE"] = state
        w["FOCUS"] = "focused" if w["active"] else "-"
        w["ATTENTION"] = "attention" if w["demandsAttention"] else "-"
        w["DECORATION"] = "decorated" if [round(v) for v in client] != [round(v) for v in frame] else "undecorated"
    return found


def cmd_windows(bus, args):
    if args:
        raise Failure("windows takes no arguments")
    for w in windows(bus):
        print("\t".join([w["caption"], w["FRAME"], w["CLIENT"], w["OUTPUT"], w["STATE"], w["FOCUS"], w["DECORATION"],
                         w["ATTENTION"], str(w["stackingOrder"])]))


def cmd_info(bus, args):
    if len(args) != 1:
        raise Failure("usage: info TITLE")
    matching = [w for w in windows(bus) if w["caption"] == args[0]]
    if not matching:
        raise Failure(f"no window titled {args[0]!r}")
    for i, w in enumerate(matching):
        if i:
            print()
        for key in sorted(w):
            print(f"{key}={w[key]}")


def on_windows(bus, title, action):
    """Runs ACTION, script on `c`, on each normal window of that title: KWin's own doing, as the user's through
    its title bar, its edges or a click."""
    done = run_script(bus, f"""
var n = 0;
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; ++i) {{
    var c = list[i];
    if (c.normalWindow && c.caption === {json.dumps(title)}) {{ {action}; ++n; }}
}}
report(n);
""")
    if not done:
        raise Failure(f"no window titled {title!r}")


def window_verb(usage, action):
    def verb(bus, args):
        if len(args) != 1:
            raise Failure(f"usage: {usage} TITLE")
        on_windows(bus, args[0], action)
    return verb


def cmd_resize(bus, args):
    try:
        if len(args) != 2:
            raise ValueError
        title, (w, h) = args[0], (int(v) for v in args[1].split("x"))
    except ValueError:
        raise Failure("usage: resize TITLE WxH") from None
    on_windows(bus, title, "var f = c.frameGeometry; "
               f"c.frameGeometry = {{x: f.x, y: f.y, width: {w}, height: {h}}}")


# ---------------------------------------------------------------- keys

# Evdev key codes (linux/input-event-codes.h) of a US keyboard, KWin's layout when none is set.
EVDEV = {
    "Escape": 1, "minus": 12, "equal": 13, "BackSpace": 14, "Tab": 15, "bracketleft": 26, "bracketright": 27,
    "Return": 28, "ctrl": 29, "semicolon": 39, "apostrophe": 40, "grave": 41, "shift": 42, "backslash": 43,
    "comma": 51, "period": 52, "slash": 53, "alt": 56, "space": 57, "F11": 87, "F12": 88, "Home": 102, "Up": 103,
    "Prior": 104, "Left": 105, "Right": 106, "End": 107, "Down": 108, "Next": 109, "Insert": 110,
    "Delete": 111, "super": 125, "Menu": 127, "KP_Enter": 96,
}
EVDEV.update({f"F{n}": 58 + n for n in range(1, 11)})
EVDEV.update({str(d): 2 + (d - 1) % 10 for d in range(10)})
for row, first in (("qwertyuiop", 16), ("asdfghjkl", 30), ("zxcvbnm", 44)):
    EVDEV.update({ch: first + i for i, ch in enumerate(row)})
ALIASES = {"control": "ctrl", "Control_L": "ctrl", "Control": "ctrl", "Alt_L": "alt", "Alt": "alt", "Shift_L": "shift",
           "Shift": "shift", "meta": "super", "Super_L": "super", "Meta_L": "super", "Enter": "Return",
           "Esc": "Escape", "Page_Up": "Prior", "Page_Down": "Next", "dash": "minus"}
# Characters typed with Shift, and punctuation by its own character.
SHIFTED = dict(zip('!@#$%^&*()_+{}:"~|<>?', "1234567890-=[];'`\\,./"))
PUNCTUATION = {"-": "minus", "=": "equal", "[": "bracketleft", "]": "bracketright", ";": "semicolon",
               "'": "apostrophe", "`": "grave", "\\": "backslash", ",": "comma", ".": "period", "/": "slash",
               " ": "space"}
MODIFIERS = ("ctrl", "shift", "alt", "super")


def key_code(name):
    name = ALIASES.get(name, name)
    if name in EVDEV:
        return EVDEV[name]
    # Longer names in any case (xdotool's keysym names are Return, Escape, F5...).
    for known, code in EVDEV.items():
        if len(known) > 1 and known.lower() == name.lower():
            return code
    raise Failure(f"unknown key name {name!r}")


def combo_events(combo):
    """CODE:STATE strings for pressing and releasing a combination such as alt+j, shift+F5 or A."""
    parts = combo.split("+") if combo != "+" else ["plus"]
    codes = []
    for part in parts[:-1]:
        codes.append(key_code(part))
    last = parts[-1]
    # One character: as typing it (A is Shift+a, ! Shift+1).
    if len(last) == 1 and not last.isalnum() or len(last) == 1 and last.isupper():
        codes.extend(char_codes(last))
    else:
        codes.append(key_code(last))
    return [f"{c}:1" for c in codes] + [f"{c}:0" for c in reversed(codes)]


def char_codes(ch):
    if ch.isupper() and ch.isascii():
        return [EVDEV["shift"], EVDEV[ch.lower()]]
    if ch in SHIFTED:
        return [EVDEV["shift"], key_code(PUNCTUATION.get(SHIFTED[ch], SHIFTED[ch]))]
    if ch in PUNCTUATION:
        return [EVDEV[PUNCTUATION[ch]]]
    if ch == "\n":
        return [EVDEV["Return"]]
    if ch == "\t":
        return [EVDEV["Tab"]]
    if ch.isascii() and ch.isalnum():
        return [EVDEV[ch]]
    raise Failure(f"cannot type {ch!r}: ASCII only")


def run(argv, what):
    try:
        done = subprocess.run(argv, capture_output=True, text=True, timeout=TIMEOUT_S + 2)
    except FileNotFoundError:
        raise Failure(f"{what}: {argv[0]} not found") from None
    except subprocess.TimeoutExpired:
        raise Failure(f"{what}: {argv[0]} did not end within {TIMEOUT_S} s") from None
    if done.returncode != 0:
        raise Failure(f"{what}: {argv[0]} failed ({done.returncode}): {(done.stderr or done.stdout).strip()}")
    return done.stdout


def helper(name):
    folder = os.environ.get("TAPSOLA_KWIN_SESSION", "")
    path = os.path.join(folder, "bin", name)
    if not folder or not os.access(path, os.X_OK):
        raise Failure(f"{name} was not built: kwin_session.sh takes it from the folder TAPSOLA_DESKTOP_HELPERS")
    return path


def settle(bus):
    """A round trip to KWin: it has read what was sent to it before this answer."""
    call(bus, "/KWin", "org.freedesktop.DBus.Peer", "Ping")


def send_keys(bus, events, xdotool_args):
    if desktop() == "kde-wayland":
        run([helper("fake_keys"), *events], "keys")
    else:
        # XTEST; xdotool's exit waits for the X server (XCloseDisplay syncs).
        run(["xdotool", *xdotool_args], "keys")
    settle(bus)


def cmd_key(bus, args):
    if not args:
        raise Failure("usage: key COMBO...")
    events = [e for combo in args for e in combo_events(combo)]
    send_keys(bus, events, ["key", "--delay", "20", "--", *args])


def cmd_type(bus, args):
    if len(args) != 1:
        raise Failure("usage: type TEXT")
    events = []
    for ch in args[0]:
        codes = char_codes(ch)
        events += [f"{c}:1" for c in codes] + [f"{c}:0" for c in reversed(codes)]
    send_keys(bus, events, ["type", "--delay", "20", "--", args[0]])


def cmd_hold(bus, args, pressed):
    if len(args) != 1:
        raise Failure("usage: keydown KEY / keyup KEY")
    if desktop() == "kde-wayland":
        (hold_key if pressed else release_key)(key_code(args[0]), args[0])
        settle(bus)
    else:
        send_keys(bus, [], ["keydown" if pressed else "keyup", "--", args[0]])


# On Wayland a held key is a fake_keys --hold that outlives this process until keyup ends it: KWin 6 lets
# go of the keys of a fake-input device when the device goes, as each run of fake_keys ends. Its process
# id and its messages are kept in the session's folder, by key code.
def held_files(code):
    folder = os.path.join(os.environ.get("TAPSOLA_KWIN_SESSION", ""), "held")
    os.makedirs(folder, exist_ok=True)
    return os.path.join(folder, f"{code}.pid"), os.path.join(folder, f"{code}.log")


def holder_running(pid):
    """True while the process PID runs (not a zombie: no one may be there to reap it)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError, IndexError):
        return False


def hold_key(code, name):
    pid_file, log_file = held_files(code)
    if os.path.exists(pid_file):
        raise Failure(f"keydown {name}: the key is held already")
    with open(log_file, "w") as log:
        # Its own session: it outlives this process and no signal to this one's group reaches it.
        holder = subprocess.Popen([helper("fake_keys"), "--hold", str(code)], stdin=subprocess.DEVNULL,
                                  stdout=subprocess.PIPE, stderr=log, start_new_session=True)
    ready, _, _ = select.select([holder.stdout], [], [], TIMEOUT_S + 2)
    line = holder.stdout.readline().decode(errors="replace").strip() if ready else ""
    holder.stdout.close()
    if line != "held":
        holder.kill()
        holder.wait()
        with open(log_file) as log:
            why = log.read().strip() or f"status {holder.returncode}"
        raise Failure(f"keydown {name}: fake_keys did not hold the key: {why}")
    with open(pid_file, "w") as f:
        f.write(f"{holder.pid}\n")


def release_key(code, name):
    pid_file, log_file = held_files(code)
    try:
        with open(pid_file) as f:
            pid = int(f.read())
    except FileNotFoundError:
        raise Failure(f"keyup {name}: the key is not held (no keydown {name} before)") from None
    os.remove(pid_file)
    try:
        os.kill(pid, signal.SIGTERM)
    except ProcessLookupError:
        pass
    end = time.monotonic() + TIMEOUT_S + 2
    while holder_running(pid):
        if time.monotonic() > end:
            os.kill(pid, signal.SIGKILL)
            raise Failure(f"keyup {name}: fake_keys did not release the key within {TIMEOUT_S} s")
        time.sleep(0.01)
    with open(log_file) as log:
        why = log.read().strip()
    if why:
        raise Failure(f"keyup {name}: {why}")


# ---------------------------------------------------------------- pictures


def cmd_screenshot(bus, args):
    try:
        if len(args) != 2:
            raise ValueError
        path, area = args
        size, x, y = area.split("+")
        w, h = (int(v) for v in size.split("x"))
        x, y = int(x), int(y)
    except ValueError:
        raise Failure("usage: screenshot FILE WxH+X+Y") from None
    if desktop() == "kde-x11":
        if not shutil.which("import"):
            raise Unsupported("ImageMagick's import is not installed (Debian: imagemagick)")
        run(["import", "-window", "root", "-crop", f"{w}x{h}+{x}+{y}", "+repage", f"png:{path}"], "screenshot")
        return
    import threading
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    read_end, write_end = os.pipe()
    data = []
    # KWin writes the picture into the pipe while its answer is on the way: read meanwhile.
    reader = threading.Thread(target=lambda: data.append(os.fdopen(read_end, "rb").read()))
    reader.start()
    fds = Gio.UnixFDList.new()
    fds.append(write_end)
    os.close(write_end)
    try:
        result, _ = bus.call_with_unix_fd_list_sync(
            "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
            GLib.Variant("(iiuua{sv}h)", (x, y, w, h, {"native-resolution": GLib.Variant("b", True)}, 0)),
            GLib.VariantType("(a{sv})"), Gio.DBusCallFlags.NONE, TIMEOUT_S * 1000, fds, None)
    except GLib.Error as e:
        # KWin 6 serves its screenshots only where its screenshot effect is loaded, which this session is not.
        if "UnknownObject" in str(e.message) or "UnknownMethod" in str(e.message):
            raise Unsupported(f"KWin serves no screenshots in this session: {e.message}") from None
        raise Failure(f"KWin's ScreenShot2.CaptureArea failed: {e.message}") from None
    finally:
        del fds  # KWin has its copy of the pipe's end: the reader ends when KWin closes it
    reader.join(TIMEOUT_S)
    if reader.is_alive() or not data:
        raise Failure(f"KWin wrote no picture within {TIMEOUT_S} s")
    (info,) = result.unpack()
    if info.get("type") != "raw":
        raise Failure(f"KWin's picture is not raw: {info}")
    width, height, stride, image_format = info["width"], info["height"], info["stride"], info["format"]
    # QImage's 32-bit formats (RGB32 4, ARGB32 5, ARGB32_Premultiplied 6): B, G, R, A in memory here.
    if image_format not in (4, 5, 6) or len(data[0]) < stride * height:
        raise Failure(f"KWin's picture is of a format not known here: {info}, {len(data[0])} bytes")
    rgb = bytearray()
    for row in range(height):
        line = data[0][row * stride:row * stride + width * 4]
        pixels = bytearray(width * 3)
        pixels[0::3], pixels[1::3], pixels[2::3] = line[2::4], line[1::4], line[0::4]
        rgb += pixels
    image = GdkPixbuf.Pixbuf.new_from_bytes(GLib.Bytes.new(bytes(rgb)), GdkPixbuf.Colorspace.RGB, False, 8,
                                            width, height, width * 3)
    try:
        image.savev(path, "png", [], [])
    except GLib.Error as e:
        raise Failure(f"cannot write {path}: {e.message}") from None


# ---------------------------------------------------------------- the projector


def projector():
    name = os.environ.get("TAPSOLA_PROJECTOR_OUTPUT", "")
    geometry = os.environ.get("TAPSOLA_PROJECTOR_GEOMETRY", "")
    if not name or "+" not in geometry:
        raise Failure("TAPSOLA_PROJECTOR_OUTPUT and TAPSOLA_PROJECTOR_GEOMETRY are not set: run under kwin_session.sh")
    size, _, pos = geometry.partition("+")
    x, _, y = pos.partition("+")
    return name, size, x, y


def wait_outputs(bus, name, present):
    end = time.monotonic() + TIMEOUT_S
    while time.monotonic() < end:
        if any(o[0] == name for o in outputs_sorted(bus)) == present:
            return
        time.sleep(0.1)
    raise Failure(f"KWin still has the output {name} {'off' if present else 'on'} after {TIMEOUT_S} s")


def cmd_plug(bus, args, on):
    if args:
        raise Failure("unplug and plug take no arguments")
    name, size, x, y = projector()
    if desktop() == "kde-wayland":
        # The virtual backend cannot add or remove outputs; turning one off is what a program sees of an unplug.
        command = [helper("kwin_outputs"), "enable", name, x, y] if on else [helper("kwin_outputs"), "disable", name]
    else:
        command = ["xrandr", "--output", name] + (["--mode", size, "--pos", f"{x}x{y}"] if on else ["--off"])
    run(command, "plug" if on else "unplug")
    wait_outputs(bus, name, on)


COMMANDS = {
    "outputs": cmd_outputs,
    "windows": cmd_windows,
    "info": cmd_info,
    "key": cmd_key,
    "type": cmd_type,
    "keydown": lambda bus, args: cmd_hold(bus, args, True),
    "keyup": lambda bus, args: cmd_hold(bus, args, False),
    "close": window_verb("close", "c.closeWindow()"),
    # Plasma 6 names it activeWindow, Plasma 5 activeClient.
    "activate": window_verb("activate", "if ('activeWindow' in workspace) workspace.activeWindow = c; "
                                        "else workspace.activeClient = c"),
    "maximize": window_verb("maximize", "c.setMaximize(true, true)"),
    "unmaximize": window_verb("unmaximize", "c.setMaximize(false, false)"),
    "resize": cmd_resize,
    "screenshot": cmd_screenshot,
    "unplug": lambda bus, args: cmd_plug(bus, args, False),
    "plug": lambda bus, args: cmd_plug(bus, args, True),
}


def main(argv):
    if len(argv) < 2 or argv[1] not in COMMANDS:
        print(__doc__.split("\n\n", 2)[2].strip() if len(argv) < 2 else f"unknown subcommand {argv[1]!r}", file=sys.stderr)
        return 2
    try:
        desktop()
        COMMANDS[argv[1]](session_bus(), argv[2:])
    except Failure as e:
        print(f"kwin_tool {argv[1]}: {e}", file=sys.stderr)
        return 1
    except Unsupported as e:
        print(f"SKIP: {e}")
        return 77
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
