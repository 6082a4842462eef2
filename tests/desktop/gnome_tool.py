#!/usr/bin/python3
"""Reads and drives a GNOME desktop that gnome_session.sh started (its TAPSOLA_DESKTOP_TOOL).

Everything is asked of the compositor itself, gnome-shell, over the desktop's session bus: its Eval method
(the shell runs in unsafe mode) for the windows and events, org.gnome.Mutter.DisplayConfig for the monitors,
org.gnome.Shell.Screenshot for pictures, and for keys on Wayland org.gnome.Mutter.RemoteDesktop, through
the key server that gnome_session.sh starts with `serve-keys` (a remote-desktop session lives only as long
as the D-Bus connection that made it, and the first key of a new session is lost, so one session stays
open). On X11 keys go with xdotool (XTEST) and the projector is turned off and on with xrandr.

Subcommands:
  outputs          one line per monitor in use, NAME WxH+X+Y, the primary (the laptop's) first
  windows          one line per managed window of any client, the topmost first, with tabs between:
                   TITLE, FRAME WxH+X+Y, CLIENT WxH+X+Y, MONITOR NAME, STATE (fullscreen, maximized, normal or
                   minimized), FOCUS (focused or -), DECORATION (decorated: the desktop draws a title bar, else
                   undecorated), ATTENTION (attention when it demands attention or is urgent, else -),
                   STACK (its place in the stacking order, higher above lower). FRAME is mutter's frame rectangle (for a Wayland client its window geometry);
                   CLIENT is what the client draws: for an X11 client its window inside the desktop's frame,
                   for a Wayland client its whole surface (with whatever decorations and shadows it draws)
  attention        the windows that now ask for attention (TITLE<TAB>demands-attention and/or urgent) and
                   the shell's notifications now held (notification<TAB>SOURCE<TAB>TITLE<TAB>BODY)
  events           what the shell saw since it was ready, one a line, MS<TAB>KIND<TAB>DETAILS (milliseconds
                   on the monotonic clock): focus (the focused window's title, or - for none), created (a
                   window, often still untitled), shown (TITLE<TAB>its monitor's index, when first shown),
                   demands-attention, urgent, notification (SOURCE<TAB>TITLE<TAB>BODY)
  key COMBO...     presses and releases each combination in turn (xdotool's names: alt+j, shift+F5, F11,
                   Escape, Tab, Return); returns once the compositor has handled the last key
  type TEXT        types ASCII text the same way
  keydown KEY / keyup KEY     presses / releases one key and leaves it so (a held Alt: keydown alt)
  close TITLE      asks the desktop to close the windows of that exact title, as their close button would
  activate TITLE   gives the window of that title the keyboard, as a click on it does
  maximize TITLE / unmaximize TITLE   as the title bar's button or a double click on it does
  resize TITLE WxH gives the window that frame size where it is, as a drag of its edge does
  unplug / plug    turns the projector (the second monitor) off / on again; the laptop stays primary at
                   0,0 and the projector comes back on its right; returns once the shell has the new layout
  screenshot FILE [WxH+X+Y]   a PNG of the desktop (or of that area) as the compositor shows it
  picture WxH+X+Y  a SHA-256 of that area's pixels as the compositor shows them (to see a picture change)
  ready --pid PID --timeout S (used by gnome_session.sh) waits until the shell has started, leaves the
                   overview that a session starts in, lays out the monitors and starts recording events
  serve-keys SOCKET           (used by gnome_session.sh on Wayland) the key server
  xwayland         (used by gnome_session.sh) Xwayland's DISPLAY and XAUTHORITY, a line each

Environment: TAPSOLA_DESKTOP (gnome-wayland or gnome-x11), TAPSOLA_DESKTOP_BUS (the desktop's session bus;
else DBUS_SESSION_BUS_ADDRESS), TAPSOLA_DESKTOP_KEYS (the key server's socket, on Wayland),
TAPSOLA_DESKTOP_DISPLAY and TAPSOLA_DESKTOP_XAUTHORITY (on X11; else DISPLAY and XAUTHORITY). Exits 0 on
success, 77 with a line "SKIP: why" when this desktop cannot do what is asked, 2 on a wrong command line,
else 1 with a message on stderr. Nothing waits for ever: each call has a time-out, and a whole command
(but ready and serve-keys) is ended after TAPSOLA_DESKTOP_TOOL_TIMEOUT seconds (30).
"""
import ctypes
import faulthandler
import json
import os
import socket
import subprocess
import sys
import time

import gi

gi.require_version("Gio", "2.0")
gi.require_version("GLib", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

CALL_TIMEOUT_MS = 10000
SKIP = 77
LAPTOP_MODE = (1600, 900)
PROJECTOR_MODE = (1920, 1080)


class Failure(Exception):
    pass


class Unsupported(Exception):
    pass


def desktop():
    kind = os.environ.get("TAPSOLA_DESKTOP", "")
    if kind not in ("gnome-wayland", "gnome-x11"):
        raise Failure(f"TAPSOLA_DESKTOP is '{kind}', not gnome-wayland or gnome-x11: run under gnome_session.sh")
    return kind


def connect():
    address = os.environ.get("TAPSOLA_DESKTOP_BUS") or os.environ.get("DBUS_SESSION_BUS_ADDRESS")
    if not address:
        raise Failure("neither TAPSOLA_DESKTOP_BUS nor DBUS_SESSION_BUS_ADDRESS is set")
    flags = Gio.DBusConnectionFlags.AUTHENTICATION_CLIENT | Gio.DBusConnectionFlags.MESSAGE_BUS_CONNECTION
    try:
        return Gio.DBusConnection.new_for_address_sync(address, flags, None, None)
    except GLib.Error as e:
        raise Failure(f"cannot reach the desktop's session bus {address}: {e.message}")


_bus = None


def bus():
    global _bus
    if _bus is None:
        _bus = connect()
    return _bus


def call(name, path, interface, method, args=None, reply=None, connection=None, timeout_ms=CALL_TIMEOUT_MS):
    try:
        result = (connection or bus()).call_sync(name, path, interface, method, args,
                                                 GLib.VariantType(reply) if reply else None,
                                                 Gio.DBusCallFlags.NONE, timeout_ms, None)
    except GLib.Error as e:
        raise Failure(f"{interface}.{method}: {e.message}")
    return result.unpack() if result is not None else None


def shell_eval(code):
    """Runs JavaScript in gnome-shell and returns its result, decoded from JSON."""
    ok, text = call("org.gnome.Shell", "/org/gnome/Shell", "org.gnome.Shell", "Eval",
                    GLib.Variant("(s)", (code,)), "(bs)")
    if not ok:
        raise Failure(f"gnome-shell's Eval failed: {text or 'the shell is not in unsafe mode'}")
    return json.loads(text) if text else None


def display_state():
    """Mutter's monitors: serial, {connector: {modes, current}}, logical monitors, layout mode."""
    serial, monitors, logical, props = call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig",
                                            "org.gnome.Mutter.DisplayConfig", "GetCurrentState", None,
                                            "(ua((ssss)a(siiddada{sv})a{sv})a(iiduba(ssss)a{sv})a{sv})")
    modes = {}
    for names, monitor_modes, _ in monitors:
        current = [m for m in monitor_modes if m[6].get("is-current")]
        modes[names[0]] = {"modes": monitor_modes, "current": current[0] if current else None}
    return serial, modes, logical, props.get("layout-mode", 1)


def outputs():
    """[(connector, w, h, x, y)] of the monitors in use, the primary first, then left to right."""
    _, modes, logical, layout_mode = display_state()
    result = []
    for x, y, scale, transform, primary, monitor_names, _ in logical:
        # Each monitor as mutter names it: connector, vendor, product, serial.
        for names in monitor_names:
            mode = modes.get(names[0], {}).get("current")
            if not mode:
                continue
            w, h = mode[1], mode[2]
            if transform % 2:
                w, h = h, w
            if layout_mode == 2:  # logical pixels
                w, h = round(w / scale), round(h / scale)
            result.append((not primary, x, y, names[0], w, h))
    result.sort()
    return [(name, w, h, x, y) for _, x, y, name, w, h in result]


def geometry(r):
    return f"{r[0]}x{r[1]}+{r[2]}+{r[3]}"


def clean(text):
    return " ".join(str(text).split("\t")).replace("\n", " ")


WINDOWS_JS = r"""
(() => {
    const Meta = imports.gi.Meta;
    // GNOME 48 reaches the monitor manager through the backend only.
    const manager = global.backend && global.backend.get_monitor_manager
        ? global.backend.get_monitor_manager() : Meta.MonitorManager.get();
    const names = {};
    for (const c of CONNECTORS) {
        const i = manager.get_monitor_for_connector(c);
        if (i >= 0)
            names[i] = c;
    }
    const kinds = [Meta.WindowType.NORMAL, Meta.WindowType.DIALOG, Meta.WindowType.MODAL_DIALOG,
        Meta.WindowType.UTILITY, Meta.WindowType.SPLASHSCREEN];
    const focus = global.display.focus_window;
    const rect = r => [r.width, r.height, r.x, r.y];
    return global.get_window_actors().map(a => a.meta_window)
        .filter(w => w && !w.is_override_redirect() && kinds.includes(w.get_window_type()))
        .reverse()
        .map(w => {
            const frame = w.get_frame_rect();
            const x11 = w.get_client_type() === Meta.WindowClientType.X11;
            const client = x11 ? w.frame_rect_to_client_rect(frame) : w.get_buffer_rect();
            const state = w.minimized ? 'minimized' : w.is_fullscreen() ? 'fullscreen'
                : w.get_maximized() === Meta.MaximizeFlags.BOTH ? 'maximized' : 'normal';
            return {
                title: w.get_title() || '', frame: rect(frame), client: rect(client),
                monitor: names[w.get_monitor()] || `#${w.get_monitor()}`, state,
                focused: w === focus,
                // Mutter draws title bars only for X11 clients: a frame taller than the client is one.
                decorated: x11 && w.decorated && client.y > frame.y,
                attention: w.demands_attention, urgent: w.urgent,
            };
        });
})()
"""


def windows():
    connectors = list(display_state()[1].keys())
    return shell_eval(WINDOWS_JS.replace("CONNECTORS", json.dumps(connectors)))


def print_windows():
    found = windows()
    for place, w in enumerate(found):
        print("\t".join([clean(w["title"]), geometry(w["frame"]), geometry(w["client"]), w["monitor"], w["state"],
                         "focused" if w["focused"] else "-", "decorated" if w["decorated"] else "undecorated",
                         "attention" if w["attention"] or w["urgent"] else "-", str(len(found) - place)]))


NOTIFICATIONS_JS = r"""
Main.messageTray.getSources().flatMap(s => s.notifications.map(n => [s.title || '', n.title || '',
    n.bannerBodyText || '']))
"""


def print_attention():
    for w in windows():
        flags = [name for key, name in (("attention", "demands-attention"), ("urgent", "urgent")) if w[key]]
        if flags:
            print(f"{clean(w['title'])}\t{'+'.join(flags)}")
    for source, title, body in shell_eval(NOTIFICATIONS_JS):
        print("\t".join(["notification", clean(source), clean(title), clean(body)]))


# Recorded in the shell from the moment it is ready, so that what lasts a moment (a focus that comes and
# goes, a notification closed at once) is still seen afterwards.
EVENTS_JS = r"""
(() => {
    if (globalThis.tapsolaEvents)
        return true;
    const events = globalThis.tapsolaEvents = [];
    const GLib = imports.gi.GLib;
    const note = (kind, ...details) => events.push([Math.floor(GLib.get_monotonic_time() / 1000), kind,
        ...details.map(d => `${d}`)]);
    const title = w => (w && w.get_title()) || '-';
    global.display.connect('notify::focus-window', d => note('focus', title(d.focus_window)));
    global.display.connect('window-created', (d, w) => {
        note('created', title(w));
        const id = w.connect('shown', () => {
            w.disconnect(id);
            note('shown', title(w), w.get_monitor());
        });
    });
    global.display.connect('window-demands-attention', (d, w) => note('demands-attention', title(w)));
    // A key goes to the focused window unless the shell holds the keyboard (an actor with the key focus, a
    // grab): then the shell's stage sees it, and these say who held it.
    const Clutter = imports.gi.Clutter;
    const actor = a => (a && (a.name || a.constructor.name)) || '-';
    global.stage.connect('notify::key-focus', s => note('key-focus', actor(s.key_focus)));
    global.stage.connect('captured-event', (s, e) => {
        const pressed = e.type() === Clutter.EventType.KEY_PRESS;
        if (pressed || e.type() === Clutter.EventType.KEY_RELEASE)
            note('shell-key', pressed ? 'press' : 'release', e.get_key_symbol(), actor(s.key_focus),
                actor(s.get_grab_actor()));
        return Clutter.EVENT_PROPAGATE;
    });
    // A notification's banner takes the keyboard when the pointer comes over it.
    const tray = Main.messageTray;
    const banner = () => (tray._notification && tray._notification.title) || '-';
    tray.connect('notify::visible', t => note('banner', t.visible ? 'shown' : 'hidden', banner()));
    if (tray.visible || tray._notificationQueue.length > 0)
        note('banner', tray.visible ? 'shown' : 'hidden', banner(), 'queued', tray._notificationQueue.length);
    global.display.connect('window-marked-urgent', (d, w) => note('urgent', title(w)));
    const watch = source => source.connect('notification-added', (s, n) =>
        note('notification', s.title || '', n.title || '', n.bannerBodyText || ''));
    Main.messageTray.getSources().forEach(watch);
    Main.messageTray.connect('source-added', (t, s) => watch(s));
    note('focus', title(global.display.focus_window));
    return true;
})()
"""


def print_events():
    events = shell_eval("globalThis.tapsolaEvents || null")
    if events is None:
        raise Failure("the shell records no events: the desktop was not started by gnome_session.sh")
    for event in events:
        print("\t".join(clean(e) for e in event))


def on_windows(title, action):
    """Runs ACTION, JavaScript on `w`, on each window of that exact title; the desktop's own doing, as the
    user's through its title bar, its edges or a click."""
    count = shell_eval("""
(() => {
    const Meta = imports.gi.Meta;
    const ws = global.get_window_actors().map(a => a.meta_window).filter(w => w && w.get_title() === TITLE);
    ws.forEach(w => { ACTION; });
    return ws.length;
})()""".replace("TITLE", json.dumps(title)).replace("ACTION", action))
    if not count:
        raise Failure(f"no window is titled '{title}'")


def close(title):
    on_windows(title, "w.delete(global.get_current_time())")


def resize(title, size):
    try:
        w, h = (int(v) for v in size.split("x"))
    except ValueError:
        raise Failure(f"not a size WxH: {size}")
    on_windows(title, f"const f = w.get_frame_rect(); w.move_resize_frame(true, f.x, f.y, {w}, {h})")


def picture(area):
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    import hashlib
    import tempfile
    with tempfile.TemporaryDirectory(prefix="tapsola-picture.") as folder:
        path = os.path.join(folder, "area.png")
        screenshot(path, area)
        try:
            image = GdkPixbuf.Pixbuf.new_from_file(path)
        except GLib.Error as e:
            raise Failure(f"cannot read the screenshot: {e.message}")
        return hashlib.sha256(image.read_pixel_bytes().get_data()).hexdigest()


def screenshot(path, area=None):
    path = os.path.abspath(path)
    if os.path.lexists(path):
        os.unlink(path)  # the shell does not overwrite
    if area:
        try:
            size, x, y = area.split("+")
            w, h = size.split("x")
            args = (int(x), int(y), int(w), int(h), False, path)
        except ValueError:
            raise Failure(f"not an area WxH+X+Y: {area}")
        ok, _ = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                     "ScreenshotArea", GLib.Variant("(iiiibs)", args), "(bs)")
    else:
        ok, _ = call("org.gnome.Shell.Screenshot", "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot",
                     "Screenshot", GLib.Variant("(bbs)", (False, False, path)), "(bs)")
    if not ok or not os.path.exists(path):
        raise Failure(f"the shell took no screenshot into {path}")


# The monitors: a laptop (primary, at 0,0) and a projector on its right.
def mode_id(modes, connector, size):
    entry = modes.get(connector)
    if not entry:
        raise Failure(f"the desktop has no monitor {connector}")
    fitting = [m for m in entry["modes"] if (m[1], m[2]) == size]
    if not fitting:
        have = sorted({f"{m[1]}x{m[2]}" for m in entry["modes"]})
        raise Failure(f"the monitor {connector} has no mode {size[0]}x{size[1]} (it has {' '.join(have)})")
    # The preferred or current one of that size, else the highest refresh rate.
    fitting.sort(key=lambda m: (not m[6].get("is-preferred"), not m[6].get("is-current"), -m[3]))
    return fitting[0][0]


def laptop_and_projector(modes):
    names = sorted(modes)
    if len(names) < 2:
        raise Unsupported(f"the desktop has {len(names)} monitor(s), not two")
    return names[0], names[1]


def wait_layout(expected):
    """Waits until mutter and the shell (its panels, work areas) both have the monitors as expected."""
    js = "Main.layoutManager.monitors.map(m => [m.width, m.height, m.x, m.y])"
    wanted = [list(e[1:]) for e in expected]
    end = time.monotonic() + 10
    while True:
        now = outputs()
        if now == expected and shell_eval(js) == wanted:
            return
        if time.monotonic() > end:
            raise Failure(f"the monitors are {now}, not {expected}")
        time.sleep(0.05)


def apply_layout(with_projector):
    """Through the desktop's display settings (org.gnome.Mutter.DisplayConfig, as GNOME's Settings uses it)."""
    serial, modes, _, _ = display_state()
    laptop, projector = laptop_and_projector(modes)
    logical = [(0, 0, 1.0, 0, True, [(laptop, mode_id(modes, laptop, LAPTOP_MODE), {})])]
    expected = [(laptop, *LAPTOP_MODE, 0, 0)]
    if with_projector:
        logical.append((LAPTOP_MODE[0], 0, 1.0, 0, False,
                        [(projector, mode_id(modes, projector, PROJECTOR_MODE), {})]))
        expected.append((projector, *PROJECTOR_MODE, LAPTOP_MODE[0], 0))
    # Method 1, temporary: the persistent one (2) makes the shell ask whether to keep the change, and undo
    # it after 20 s.
    call("org.gnome.Mutter.DisplayConfig", "/org/gnome/Mutter/DisplayConfig", "org.gnome.Mutter.DisplayConfig",
         "ApplyMonitorsConfig", GLib.Variant("(uua(iiduba(ssa{sv}))a{sv})", (serial, 1, logical, {})))
    wait_layout(expected)


def x_env():
    env = dict(os.environ)
    for name in ("DISPLAY", "XAUTHORITY"):
        if os.environ.get(f"TAPSOLA_DESKTOP_{name}"):
            env[name] = os.environ[f"TAPSOLA_DESKTOP_{name}"]
    if not env.get("DISPLAY"):
        raise Failure("neither TAPSOLA_DESKTOP_DISPLAY nor DISPLAY is set")
    return env


def run(command, env=None):
    try:
        done = subprocess.run(command, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True,
                              timeout=20)
    except (OSError, subprocess.TimeoutExpired) as e:
        raise Failure(f"{command[0]}: {e}")
    if done.returncode != 0:
        raise Failure(f"{' '.join(command)}: {(done.stderr or done.stdout).strip() or f'exit {done.returncode}'}")
    return done.stdout


def plug(on):
    if desktop() == "gnome-wayland":
        apply_layout(on)
        return
    # On X11 as a person or a script would without the desktop's settings: RandR, which mutter follows.
    _, modes, _, _ = display_state()
    laptop, projector = laptop_and_projector(modes)
    if on:
        size = f"{PROJECTOR_MODE[0]}x{PROJECTOR_MODE[1]}"
        run(["xrandr", "--output", projector, "--mode", size, "--pos", f"{LAPTOP_MODE[0]}x0"], x_env())
        wait_layout([(laptop, *LAPTOP_MODE, 0, 0), (projector, *PROJECTOR_MODE, LAPTOP_MODE[0], 0)])
    else:
        run(["xrandr", "--output", projector, "--off"], x_env())
        wait_layout([(laptop, *LAPTOP_MODE, 0, 0)])


# Keys. xdotool's names: a modifier's short name, else an XKB keysym name (F5, Escape, Return, j).
MODIFIERS = {"alt": "Alt_L", "shift": "Shift_L", "ctrl": "Control_L", "control": "Control_L",
             "super": "Super_L", "meta": "Meta_L"}
_xkb = None


def xkb():
    global _xkb
    if _xkb is None:
        _xkb = ctypes.CDLL("libxkbcommon.so.0")
        _xkb.xkb_keysym_from_name.restype = ctypes.c_uint32
        _xkb.xkb_keysym_from_name.argtypes = [ctypes.c_char_p, ctypes.c_int]
        _xkb.xkb_keysym_get_name.argtypes = [ctypes.c_uint32, ctypes.c_char_p, ctypes.c_size_t]
    return _xkb


def keysym(name):
    name = MODIFIERS.get(name.lower(), name)
    value = xkb().xkb_keysym_from_name(name.encode(), 0) or xkb().xkb_keysym_from_name(name.encode(), 1)
    if not value:
        raise Failure(f"no such key: {name}")
    return value


def keysym_name(value):
    buffer = ctypes.create_string_buffer(64)
    if xkb().xkb_keysym_get_name(value, buffer, len(buffer)) <= 0:
        raise Failure(f"no name for the keysym 0x{value:x}")
    return buffer.value.decode()


def combo_events(combo):
    """[(keysym, pressed)] for one combination: its keys pressed in order, then released in reverse."""
    parts = combo.split("+")
    if not combo or any(not p for p in parts):
        raise Failure(f"not a key combination: '{combo}'")
    syms = [keysym(p) for p in parts]
    return [(s, True) for s in syms] + [(s, False) for s in reversed(syms)]


def text_events(text):
    events = []
    for c in text:
        if c == "\n":
            s = keysym("Return")
        elif c == "\t":
            s = keysym("Tab")
        elif " " <= c <= "~":
            s = ord(c)  # the keysyms of ASCII's printable characters are their codes
        else:
            raise Failure(f"only ASCII text can be typed, not {c!r}")
        events += [(s, True), (s, False)]
    return events


def idle_ms(connection=None):
    return call("org.gnome.Mutter.IdleMonitor", "/org/gnome/Mutter/IdleMonitor/Core",
                "org.gnome.Mutter.IdleMonitor", "GetIdletime", None, "(t)", connection)[0]


KEY_GAP = 0.03  # between two events, so that wait_handled below has its margin


def wait_handled(since, connection=None):
    """Waits until the compositor has handled an input event sent at or after `since` (time.monotonic()).

    Mutter's idle time starts again from zero at each input event that it handles, whichever client gets
    it: the event has been handled once the idle time is shorter than the time since it was sent (10 ms of
    margin for the rounding to milliseconds; the event before was sent KEY_GAP earlier)."""
    end = time.monotonic() + 5
    while True:
        idle = idle_ms(connection)
        if idle <= (time.monotonic() - since) * 1000 + 10:
            return
        if time.monotonic() > end:
            raise Failure(f"the compositor has not handled the keys within 5 s (idle for {idle} ms)")
        time.sleep(0.01)


class RemoteDesktop:
    """One org.gnome.Mutter.RemoteDesktop session, on a connection of its own that stays open."""

    def __init__(self):
        self.connection = connect()
        (self.session,) = call("org.gnome.Mutter.RemoteDesktop", "/org/gnome/Mutter/RemoteDesktop",
                               "org.gnome.Mutter.RemoteDesktop", "CreateSession", None, "(o)", self.connection)
        call("org.gnome.Mutter.RemoteDesktop", self.session, "org.gnome.Mutter.RemoteDesktop.Session", "Start",
             None, None, self.connection)
        # The first key of a new session is lost: let it be a Shift, pressed and released.
        self.send([(keysym("Shift_L"), True), (keysym("Shift_L"), False)])

    def send(self, events):
        since = time.monotonic()
        for s, pressed in events:
            time.sleep(KEY_GAP)
            since = time.monotonic()
            call("org.gnome.Mutter.RemoteDesktop", self.session, "org.gnome.Mutter.RemoteDesktop.Session",
                 "NotifyKeyboardKeysym", GLib.Variant("(ub)", (s, pressed)), None, self.connection)
        wait_handled(since, self.connection)


def serve_keys(path):
    """The key server: one request a connection, a JSON list of [keysym, pressed]; answers 'ok' or an error."""
    remote = RemoteDesktop()
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    if os.path.lexists(path + ".new"):
        os.unlink(path + ".new")
    server.bind(path + ".new")
    os.rename(path + ".new", path)  # the socket appears once the session is ready
    server.listen(4)
    server.settimeout(1)
    parent = os.getppid()
    while os.getppid() == parent:  # ends with gnome_session.sh, even one that was killed
        try:
            client, _ = server.accept()
        except socket.timeout:
            continue
        with client:
            client.settimeout(5)
            try:
                request = b""
                while not request.endswith(b"\n"):
                    chunk = client.recv(65536)
                    if not chunk:
                        break
                    request += chunk
                events = [(int(s), bool(p)) for s, p in json.loads(request)]
                try:
                    remote.send(events)
                except Failure:
                    # The desktop may have ended the session: once more, on a new one.
                    remote = RemoteDesktop()
                    remote.send(events)
                client.sendall(b"ok\n")
            except (Failure, ValueError, TypeError, OSError) as e:
                try:
                    client.sendall(f"error: {e}\n".encode())
                except OSError:
                    pass


def send_keys(events):
    if desktop() == "gnome-x11":
        x_keys(events)
        return
    path = os.environ.get("TAPSOLA_DESKTOP_KEYS")
    if not path:
        raise Failure("TAPSOLA_DESKTOP_KEYS (the key server's socket) is not set")
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(6 + len(events) * 0.5)
        answer = b""
        try:
            s.connect(path)
            s.sendall(json.dumps(events).encode() + b"\n")
            while not answer.endswith(b"\n"):
                chunk = s.recv(4096)
                if not chunk:
                    break
                answer += chunk
        except OSError as e:
            raise Failure(f"the key server at {path}: {e}")
    if answer.strip() != b"ok":
        raise Failure(f"the key server: {answer.decode(errors='replace').strip() or 'no answer'}")


def x_keys(events):
    """On X11 through XTEST, with one xdotool; its XSync before it exits makes the server take them all."""
    command = ["xdotool"]
    for s, pressed in events:
        command += ["keydown" if pressed else "keyup", "--delay", str(int(KEY_GAP * 1000)), keysym_name(s)]
    since = time.monotonic()
    run(command, x_env())
    wait_handled(since - 0.005)


def ready(pid, timeout):
    """Waits for gnome-shell (process pid) to have started, then readies it for the tests."""
    end = time.monotonic() + timeout
    last = "no answer"

    def check_time(what):
        try:
            os.kill(pid, 0)
        except ProcessLookupError:
            raise Failure(f"gnome-shell ended while {what}")
        if time.monotonic() > end:
            raise Failure(f"gnome-shell was not ready within {timeout:g} s: {what} ({last})")
        time.sleep(0.1)

    # Started: the shell answers on the bus and has finished its start-up animation.
    while True:
        try:
            if shell_eval("Main.layoutManager._startingUp") is False:
                break
            last = "still starting"
        except Failure as e:
            last = str(e)
            if "unsafe mode" in last:
                raise
        check_time("starting")
    # A session starts in the overview, where typing searches: leave it, as the first click or Esc would.
    last = "the overview is shown"
    while shell_eval("Main.overview.visible || Main.overview.animationInProgress"):
        shell_eval("Main.overview.hide()")
        check_time("leaving the overview")
    shell_eval(EVENTS_JS)
    # The notices of a new session, closed as a user's first look closes them (as root the shell says "Logged
    # in as a privileged user" at every start): a banner left over the laptop's screen takes the keyboard when
    # the pointer comes to count as over it, and the keys sent then went to the banner.
    last = "a notification's banner is shown"
    shell_eval("Main.messageTray.getSources().forEach(s => s.destroy())")
    while shell_eval("Main.messageTray.visible"):
        check_time("closing the notifications of the start")
    apply_layout(True)


def main(argv):
    if not argv:
        print(__doc__, file=sys.stderr)
        return 2
    command, args = argv[0], argv[1:]
    if command not in ("serve-keys", "ready"):
        faulthandler.dump_traceback_later(float(os.environ.get("TAPSOLA_DESKTOP_TOOL_TIMEOUT", "30")), exit=True)
    try:
        if command == "serve-keys" and len(args) == 1:
            serve_keys(args[0])
            return 0
        if command == "ready" and len(args) == 4 and args[0] == "--pid" and args[2] == "--timeout":
            faulthandler.dump_traceback_later(float(args[3]) + 30, exit=True)
            ready(int(args[1]), float(args[3]))
            return 0
        desktop()
        if command == "outputs" and not args:
            for name, w, h, x, y in outputs():
                print(f"{name} {w}x{h}+{x}+{y}")
        elif command == "windows" and not args:
            print_windows()
        elif command == "attention" and not args:
            print_attention()
        elif command == "events" and not args:
            print_events()
        elif command == "key" and args:
            send_keys([e for combo in args for e in combo_events(combo)])
        elif command == "type" and len(args) == 1:
            send_keys(text_events(args[0]))
        elif command in ("keydown", "keyup") and len(args) == 1:
            send_keys([(keysym(args[0]), command == "keydown")])
        elif command == "close" and len(args) == 1:
            close(args[0])
        elif command == "activate" and len(args) == 1:
            on_windows(args[0], "w.activate(global.get_current_time())")
        elif command == "maximize" and len(args) == 1:
            on_windows(args[0], "w.maximize(Meta.MaximizeFlags.BOTH)")
        elif command == "unmaximize" and len(args) == 1:
            on_windows(args[0], "w.unmaximize(Meta.MaximizeFlags.BOTH)")
        elif command == "resize" and len(args) == 2:
            resize(*args)
        elif command in ("unplug", "plug") and not args:
            plug(command == "plug")
        elif command == "screenshot" and len(args) in (1, 2):
            screenshot(*args)
        elif command == "picture" and len(args) == 1:
            print(picture(args[0]))
        elif command == "xwayland" and not args:
            display, xauthority = shell_eval("['DISPLAY', 'XAUTHORITY'].map(v => imports.gi.GLib.getenv(v))")
            if not display:
                raise Unsupported("the shell runs no Xwayland")
            print(f"{display}\n{xauthority or ''}")
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except Unsupported as e:
        print(f"SKIP: {e}")
        return SKIP
    except Failure as e:
        print(f"{os.path.basename(sys.argv[0])} {command}: {e}", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
