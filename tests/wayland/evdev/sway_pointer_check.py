#!/usr/bin/env python3
"""Checks the evdev pass-through at a Wayland client under sway (run inside the Wayland test bed as root).

A uinput "physical" mouse plays the hand, the pass-through driver takes it, and wev, the focused client filling
the output, reports what sway delivered: clicks of every button, motion and both wheels must arrive, a stroke must
bring no button, a right click that drew nothing must arrive as one click. The pointer position the pass-through
follows for a stroke is compared with where the client saw the pointer (sway: flat profile, one 1280x800 output).

    sway_pointer_check.py DRIVER
"""
import os
import re
import subprocess
import sys
import time

import evdev
from evdev import UInput, ecodes as e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from pass_through_check import CAPS, Driver, check, failures, node_of, send, wait_until, TWIN_PREFIX  # noqa: E402

import pass_through_check  # noqa: E402

REL, KEY = e.EV_REL, e.EV_KEY
OUT = os.environ["VORTIXA_TESTBED_OUT"]
AS_USER = os.path.join(os.environ["VORTIXA_TESTBED_SOURCE"], "tests/wayland/guest/as-user")


def main():
    pass_through_check.DRIVER = sys.argv[1]
    driver = Driver(["--bounds", "1280x800"])
    mouse = UInput(CAPS, name="Testbed Mouse", phys="testbed/mouse0")
    check("the mouse is passed through", bool(wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 10)))
    time.sleep(1.5)  # sway takes the twin in
    log_path = os.path.join(OUT, "wev-pointer.log")
    log = open(log_path, "w")
    wev = subprocess.Popen([AS_USER, "stdbuf", "-oL", "wev", "-f", "wl_pointer"], stdout=log, stderr=subprocess.STDOUT)

    def events():
        with open(log_path) as text:
            return text.read()

    # Into the top-left corner, where sway and the followed pointer both stop, then to a known point.
    send(mouse, [(REL, e.REL_X, -5000), (REL, e.REL_Y, -5000)])
    wait_until(lambda: "enter" in events(), 10)
    send(mouse, [(REL, e.REL_X, 100), (REL, e.REL_Y, 50)])
    wait_until(lambda: "100.000000, 50.000000" in events(), 5)

    clicks = [(e.BTN_LEFT, 272), (e.BTN_MIDDLE, 274), (e.BTN_SIDE, 275), (e.BTN_EXTRA, 276)]
    for code, number in clicks:
        send(mouse, [(KEY, code, 1)], [(KEY, code, 0)])
        check("button %d arrives pressed and released" % number,
              bool(wait_until(lambda: len(re.findall(r"button: %d .*state: [01]" % number, events())) >= 2, 5)))

    send(mouse, [(REL, e.REL_WHEEL, 1), (REL, e.REL_WHEEL_HI_RES, 120)])
    check("the wheel arrives", bool(wait_until(lambda: re.search(r"axis: 0 \(vertical\)", events()), 5)))
    send(mouse, [(REL, e.REL_HWHEEL_HI_RES, 60)], [(REL, e.REL_HWHEEL, 1), (REL, e.REL_HWHEEL_HI_RES, 60)])
    check("the horizontal wheel arrives", bool(wait_until(lambda: re.search(r"axis: 1 \(horizontal\)", events()), 5)))

    before = events().count("button: 273")
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *[[(REL, e.REL_X, 10), (REL, e.REL_Y, 5)] for _ in range(20)],
         [(KEY, e.BTN_RIGHT, 0)])
    stroke = wait_until(lambda: driver.seen("stroke "), 5)
    time.sleep(1.0)
    check("a stroke brings no button to the client", events().count("button: 273") == before, events()[-400:])
    motions = re.findall(r"motion: time: \d+; x, y: ([-\d.]+), ([-\d.]+)", events())
    if stroke and motions:
        end = re.search(r"to ([-\d.]+),([-\d.]+)", stroke[-1])
        followed = (float(end.group(1)), float(end.group(2)))
        seen = (float(motions[-1][0]), float(motions[-1][1]))
        distance = ((followed[0] - seen[0]) ** 2 + (followed[1] - seen[1]) ** 2) ** 0.5
        print("  stroke end followed at %s, the client saw the pointer at %s: %.1f px apart" % (followed, seen, distance))
        check("the followed stroke ends where the client saw the pointer", distance < 1.0)
    else:
        check("the followed stroke ends where the client saw the pointer", False, "no stroke or no motion")

    send(mouse, [(KEY, e.BTN_RIGHT, 1)], [(KEY, e.BTN_RIGHT, 0)])
    check("a right click that drew nothing arrives as one click",
          bool(wait_until(lambda: len(re.findall(r"button: 273 .*state: [01]", events())) == before + 2, 5)))

    wev.terminate()
    wev.wait(timeout=10)
    driver.stop()
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
