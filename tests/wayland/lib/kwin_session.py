#!/usr/bin/env python3
"""KWin's D-Bus means for the test bed's cases, run as the compositor's user on the session's bus (testbed.py
calls it through as-user):

    kwin_session.py inputs                      the input devices KWin opened, as JSON: [{"name", "pointer"}]
    kwin_session.py pointer-speed flat|adaptive SPEED   every pointer's acceleration profile and speed (-1 to 1)
    kwin_session.py screenshot OUT.ppm X Y W H  the desktop's area as binary PPM (KWin's ScreenShot2, which KWin
                                                offers only with OpenGL compositing; the test bed starts KWin with
                                                its permission check off)
    kwin_session.py script FILE                 loads and runs a KWin script, then unloads it
"""
import json
import os
import sys
import threading
import time

import gi

gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib  # noqa: E402

KWIN = "org.kde.KWin"


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(path, interface, method, parameters=None, reply=None):
    return bus().call_sync(KWIN, path, interface, method, parameters, reply and GLib.VariantType(reply),
                           Gio.DBusCallFlags.NONE, 10000, None)


def get_property(path, interface, name):
    return call(path, "org.freedesktop.DBus.Properties", "Get", GLib.Variant("(ss)", (interface, name)),
                "(v)").unpack()[0]


def set_property(path, interface, name, value):
    call(path, "org.freedesktop.DBus.Properties", "Set", GLib.Variant("(ssv)", (interface, name, value)))


def devices():
    found = []
    for sys_name in get_property("/org/kde/KWin/InputDevice", "org.kde.KWin.InputDeviceManager",
                                 "devicesSysNames"):
        path = f"/org/kde/KWin/InputDevice/{sys_name}"
        try:
            found.append({"path": path, "name": get_property(path, "org.kde.KWin.InputDevice", "name"),
                          "pointer": bool(get_property(path, "org.kde.KWin.InputDevice", "pointer"))})
        except GLib.Error:
            continue  # it went away meanwhile
    return found


def pointer_speed(profile, speed):
    for device in devices():
        if not device["pointer"]:
            continue
        interface = "org.kde.KWin.InputDevice"
        set_property(device["path"], interface, "pointerAccelerationProfileFlat", GLib.Variant("b", profile == "flat"))
        set_property(device["path"], interface, "pointerAccelerationProfileAdaptive",
                     GLib.Variant("b", profile != "flat"))
        set_property(device["path"], interface, "pointerAcceleration", GLib.Variant("d", speed))


def screenshot(out, x, y, width, height):
    read_end, write_end = os.pipe()
    chunks = []
    reader = threading.Thread(target=lambda: chunks.extend(iter(lambda: os.read(read_end, 1 << 20), b"")),
                              daemon=True)
    reader.start()
    fds = Gio.UnixFDList.new()
    fds.append(write_end)
    os.close(write_end)
    result, _ = bus().call_with_unix_fd_list_sync(
        KWIN, "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2", "CaptureArea",
        GLib.Variant("(iiuua{sv}h)", (x, y, width, height, {}, 0)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 20000, fds, None)
    del fds  # closes the list's copy of the write end, so that the reader sees the end of the data
    reader.join(30)
    info = result.unpack()[0]
    data = b"".join(chunks)
    width, height, stride, fmt = info["width"], info["height"], info["stride"], info["format"]
    # QImage formats: 4, 5, 6 are 32-bit ARGB words (B, G, R, A in memory here), 16, 17, 18 are R, G, B, A bytes.
    order = (2, 1, 0) if fmt in (4, 5, 6) else (0, 1, 2)
    pixels = bytearray(width * height * 3)
    for row in range(height):
        line = data[row * stride:row * stride + width * 4]
        target = row * width * 3
        for channel, source in enumerate(order):
            pixels[target + channel:target + width * 3:3] = line[source::4]
    with open(out, "wb") as f:
        f.write(b"P6\n%d %d\n255\n" % (width, height) + bytes(pixels))


def script(path):
    name = "testbed-" + str(os.getpid())
    number = call("/Scripting", "org.kde.kwin.Scripting", "loadScript", GLib.Variant("(ss)", (path, name)),
                  "(i)").unpack()[0]
    if number < 0:
        sys.exit(f"KWin did not load {path}")
    try:
        call(f"/Scripting/Script{number}", "org.kde.kwin.Script", "run")
    except GLib.Error:
        call(f"/{number}", "org.kde.kwin.Script", "run")  # KWin 5's place for it
    time.sleep(0.3)  # the script runs on KWin's main loop
    call("/Scripting", "org.kde.kwin.Scripting", "unloadScript", GLib.Variant("(s)", (name,)), "(b)")


def main(args):
    if args[:1] == ["inputs"]:
        print(json.dumps([{"name": d["name"], "pointer": d["pointer"]} for d in devices()]))
    elif args[:1] == ["pointer-speed"] and len(args) == 3:
        pointer_speed(args[1], float(args[2]))
    elif args[:1] == ["screenshot"] and len(args) == 6:
        screenshot(args[1], *(int(a) for a in args[2:]))
    elif args[:1] == ["script"] and len(args) == 2:
        script(args[1])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv[1:])
