#!/usr/bin/env python3
"""GNOME Shell's D-Bus means for the test bed's cases, run as the compositor's user on the session's bus (testbed.py
calls it through as-user). The test bed starts the shell in unsafe mode, which lets any caller use its Eval and
Screenshot interfaces (otherwise only a few named programs may).

    gnome_session.py started                    waits until the shell has started, then leaves its overview
    gnome_session.py eval SCRIPT                runs JavaScript in the shell; prints its value, JSON-encoded
    gnome_session.py screenshot OUT.png [X Y W H]   the desktop, or an area of it, as PNG
    gnome_session.py screenshot-ppm OUT.ppm X Y W H the area as binary PPM
    gnome_session.py pointer                    moves the pointer and presses buttons through Mutter's
                                                RemoteDesktop interface, one command a line on standard input:
                                                `move DX DY`, `button CODE 1|0` (evdev codes: 272 left, 273 right),
                                                `where` (answers `at X Y`); each answered by a line starting "ok"

The RemoteDesktop session lives as long as the pointer command runs: Mutter ends a session when its caller leaves
the bus, and with it the virtual pointer. Headless, without a screen-cast stream, the pointer moves only
relatively; Mutter does not accelerate a virtual pointer, so a move lands exactly (clamped to the monitor).
"""
import json
import sys
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

SHELL = "org.gnome.Shell"
REMOTE_DESKTOP = "org.gnome.Mutter.RemoteDesktop"


_bus = []


def bus():
    # GIO keeps the shared connection only while someone holds it: a new one each call would be a new client,
    # and Mutter ends a RemoteDesktop session when the client that made it goes.
    if not _bus:
        _bus.append(Gio.bus_get_sync(Gio.BusType.SESSION, None))
    return _bus[0]


def call(name, path, interface, method, parameters=None, reply=None, timeout=20000):
    return bus().call_sync(name, path, interface, method, parameters, reply and GLib.VariantType(reply),
                           Gio.DBusCallFlags.NONE, timeout, None)


def evaluate(script):
    """The script's value, decoded from the JSON the shell sends back (None for undefined)."""
    ok, result = call(SHELL, "/org/gnome/Shell", "org.gnome.Shell", "Eval", GLib.Variant("(s)", (script,)),
                      "(bs)").unpack()
    if not ok:
        raise RuntimeError(f"GNOME Shell's Eval failed: {result}")
    return json.loads(result) if result else None


def started(timeout=180):
    """Waits until the shell's start-up is over, then closes the overview a session starts in (windows there take
    no pointer input) and waits until it has stayed closed for a second."""
    deadline = time.monotonic() + timeout
    state = ("[imports.ui.main.layoutManager._startingUp, imports.ui.main.overview.visible,"
             " imports.ui.main.overview.animationInProgress]")
    closed_since = None
    while True:
        try:
            starting, visible, animating = evaluate(state)
        except GLib.Error:
            starting = visible = animating = True  # Eval is not up yet
        if starting or visible or animating:
            closed_since = None
            if not starting and visible and not animating:
                evaluate("imports.ui.main.overview.hide()")
        elif closed_since is None:
            closed_since = time.monotonic()
        elif time.monotonic() - closed_since > 1:
            return
        if time.monotonic() > deadline:
            sys.exit(f"GNOME Shell did not start and leave its overview (starting up, overview shown, animating: "
                     f"{starting}, {visible}, {animating})")
        time.sleep(0.2)


def screenshot(out, area=None):
    if area:
        ok, used = call(SHELL, "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "ScreenshotArea",
                        GLib.Variant("(iiiibs)", (*area, False, out)), "(bs)").unpack()
    else:
        ok, used = call(SHELL, "/org/gnome/Shell/Screenshot", "org.gnome.Shell.Screenshot", "Screenshot",
                        GLib.Variant("(bbs)", (False, False, out)), "(bs)").unpack()
    if not ok:
        sys.exit(f"GNOME Shell took no screenshot into {out}")
    return used


def screenshot_ppm(out, area):
    gi.require_version("GdkPixbuf", "2.0")
    from gi.repository import GdkPixbuf
    png = out + ".png"
    screenshot(png, area)
    image = GdkPixbuf.Pixbuf.new_from_file(png)
    width, height, stride, channels = image.get_width(), image.get_height(), image.get_rowstride(), \
        image.get_n_channels()
    data = image.get_pixels()
    rows = bytearray()
    for row in range(height):
        line = data[row * stride:row * stride + width * channels]
        if channels == 3:
            rows += line
        else:
            pixels = bytearray(width * 3)
            for channel in range(3):
                pixels[channel::3] = line[channel::channels]
            rows += pixels
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(rows))


def pointer():
    session_path = call(REMOTE_DESKTOP, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
                        "CreateSession", None, "(o)").unpack()[0]
    interface = "org.gnome.Mutter.RemoteDesktop.Session"

    def session(method, parameters=None):
        call(REMOTE_DESKTOP, session_path, interface, method, parameters)

    session("Start")
    print("ok started", flush=True)
    try:
        for line in sys.stdin:
            words = line.split()
            if words[:1] == ["move"] and len(words) == 3:
                session("NotifyPointerMotionRelative", GLib.Variant("(dd)", (float(words[1]), float(words[2]))))
                print("ok", flush=True)
            elif words[:1] == ["button"] and len(words) == 3:
                session("NotifyPointerButton", GLib.Variant("(ib)", (int(words[1]), words[2] == "1")))
                print("ok", flush=True)
            elif words == ["where"]:
                x, y = evaluate("global.get_pointer().slice(0, 2)")
                print(f"ok at {x} {y}", flush=True)
            else:
                print(f"error: unknown command {line.strip()!r}", flush=True)
    finally:
        try:
            session("Stop")
        except GLib.Error:
            pass


def main(args):
    if args == ["started"]:
        started()
    elif args[:1] == ["eval"] and len(args) == 2:
        print(json.dumps(evaluate(args[1])))
    elif args[:1] == ["screenshot"] and len(args) in (2, 6):
        screenshot(args[1], tuple(int(a) for a in args[2:]) or None)
    elif args[:1] == ["screenshot-ppm"] and len(args) == 6:
        screenshot_ppm(args[1], tuple(int(a) for a in args[2:]))
    elif args == ["pointer"]:
        pointer()
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
