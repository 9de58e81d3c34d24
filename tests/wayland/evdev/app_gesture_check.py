#!/usr/bin/env python3
"""The whole program under sway with its input through evdev (run inside the Wayland test bed as root): a uinput
mouse draws the presets' strokes and their shortcuts must reach the focused Wayland client (wev).

    app_gesture_check.py VORTIXA
"""
import os
import re
import subprocess
import sys
import time

import evdev
from evdev import UInput, ecodes as e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pass_through_check import CAPS, check, failures, node_of, send, wait_until, TWIN_PREFIX  # noqa: E402

REL, KEY = e.EV_REL, e.EV_KEY
OUT = os.environ["VORTIXA_TESTBED_OUT"]
AS_USER = os.path.join(os.environ["VORTIXA_TESTBED_SOURCE"], "tests/wayland/guest/as-user")
VORTIXA = os.path.abspath(sys.argv[1])


def v_points():
    points = [(50.0 + 52.0 * k / 9.0, 120.0 + 62.0 * k / 9.0) for k in range(10)]
    points += [(104.375, 188.625), (107.5, 192.5), (111.375, 193.625)]
    points += [(116.0 + 114.0 * (i - 12) / 19.0, 192.0 - 132.0 * (i - 12) / 19.0) for i in range(13, 32)]
    return points


def swipe_points(leftwards):
    import math
    return [((200.0 - 150.0 * k / 15.0) if leftwards else (50.0 + 150.0 * k / 15.0),
             100.0 + 3.0 * math.sin(math.pi * k / 15.0)) for k in range(16)]


def draw(mouse, points, scale=1.5):
    """A right-button stroke through `points` (scaled), in small relative steps as a hand makes them."""
    send(mouse, [(KEY, e.BTN_RIGHT, 1)])
    x, y = points[0][0] * scale, points[0][1] * scale
    done_x, done_y = x, y
    for px, py in points[1:]:
        tx, ty = px * scale, py * scale
        steps = max(1, int(max(abs(tx - x), abs(ty - y)) / 3))
        for s in range(1, steps + 1):
            wx, wy = x + (tx - x) * s / steps, y + (ty - y) * s / steps
            dx, dy = round(wx - done_x), round(wy - done_y)
            if dx or dy:
                send(mouse, [(REL, e.REL_X, dx), (REL, e.REL_Y, dy)])
                done_x += dx
                done_y += dy
            time.sleep(0.008)
        x, y = tx, ty
    send(mouse, [(KEY, e.BTN_RIGHT, 0)])


def pressed(log_path):
    text = open(log_path).read()
    out, first = [], None
    lines = text.splitlines()
    for i, line in enumerate(lines):
        m = re.match(r"\[(\d+):\s+wl_keyboard\] key:.*state: 1 \(pressed\)", line)
        if m and i + 1 < len(lines):
            first = first or m.group(1)
            if m.group(1) == first:
                out.append(lines[i + 1].split()[1])
    return out


def main():
    os.chmod("/dev/uinput", 0o666)
    mouse = UInput(CAPS, name="Testbed Mouse", phys="testbed/mouse0")
    time.sleep(0.5)
    for path in evdev.list_devices():
        os.chmod(path, 0o644)
    wev_log = os.path.join(OUT, "wev-app.log")
    wev = subprocess.Popen([AS_USER, "stdbuf", "-oL", "wev", "-f", "wl_keyboard"], stdout=open(wev_log, "w"),
                           stderr=subprocess.STDOUT)
    app_log = open(os.path.join(OUT, "vortixa.log"), "w")
    app = subprocess.Popen([AS_USER, "env", "VORTIXA_INPUT=evdev", "VORTIXA_PRINT_EVENTS=1", "dbus-run-session", "--", VORTIXA, "--autostart"],
                           stdout=app_log, stderr=subprocess.STDOUT)
    check("the program takes the mouse", bool(wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 60)))
    check("the program makes its shortcut keyboard", bool(wait_until(lambda: node_of("Vortixa shortcut keyboard"), 60)))
    for path in evdev.list_devices():
        os.chmod(path, 0o644)
    wait_until(lambda: "enter" in open(wev_log).read(), 30)
    time.sleep(8)  # the program's start-up in the emulated machine; strokes before its pipeline runs are plain clicks
    # The program's own windows may have taken the focus as they were made; the client gets it back.
    subprocess.run([AS_USER, "swaymsg", "[app_id=wev] focus"], stdout=subprocess.DEVNULL)
    time.sleep(1.0)
    send(mouse, [(REL, e.REL_X, -5000), (REL, e.REL_Y, -5000)], [(REL, e.REL_X, 300), (REL, e.REL_Y, 200)])
    time.sleep(0.5)
    for name, points, expected in [("V", v_points(), ["Control_L", "t"]),
                                   ("swipe left", swipe_points(True), ["Alt_L", "Left"]),
                                   ("swipe right", swipe_points(False), ["Alt_L", "Right"])]:
        before = len(pressed(wev_log))
        draw(mouse, points)
        got = wait_until(lambda: pressed(wev_log)[before:] if len(pressed(wev_log)) >= before + 2 else None, 15)
        check("the %s stroke types its shortcut at the focused Wayland client" % name, got == expected,
              "got %r" % (got,))
        time.sleep(1.0)
        send(mouse, [(REL, e.REL_X, -300)])
    app.terminate()
    try:
        app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        app.kill()
    wev.terminate()
    log = open(os.path.join(OUT, "vortixa.log")).read()
    print("\n".join(line[:300] for line in log.splitlines() if "gesture-captured" in line or "Vortixa" in line)[-3000:])
    subprocess.run([AS_USER, "swaymsg", "-t", "get_tree"], stdout=open(os.path.join(OUT, "tree.json"), "w"))
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
