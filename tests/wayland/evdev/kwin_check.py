#!/usr/bin/env python3
"""The evdev input layer under KWin (run inside the Wayland test bed as root, `--compositor kwin`): an XWayland
client filling the screen reports what it was given. The pass-through driver takes a uinput mouse: clicks of the
left and middle buttons and the wheel arrive, a right click that drew nothing arrives replayed, a stroke brings
no button. The shortcut keyboard types Ctrl+T with the layout KWin announces. The whole program with
VORTIXA_INPUT=evdev types the V stroke's Ctrl+T at the client. (KWin accelerates the pointer, so positions are
not compared.)

    kwin_check.py PASS_THROUGH_DRIVER KEY_SENDER_DRIVER VORTIXA
"""
import os
import subprocess
import sys
import time

import evdev
from evdev import UInput, ecodes as e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pass_through_check  # noqa: E402
from app_gesture_check import draw, v_points  # noqa: E402
from pass_through_check import CAPS, Driver, TWIN_PREFIX, check, failures, node_of, send, wait_until  # noqa: E402

REL, KEY = e.EV_REL, e.EV_KEY
OUT = os.environ["VORTIXA_TESTBED_OUT"]
SOURCE = os.environ["VORTIXA_TESTBED_SOURCE"]
AS_USER = os.path.join(SOURCE, "tests/wayland/guest/as-user")
RECORDER_LOG = os.path.join(OUT, "recorder.log")


def lines(prefix):
    with open(RECORDER_LOG, errors="replace") as log:
        return [line for line in log.read().splitlines() if line.startswith(prefix)]


def count(prefix):
    return len(lines(prefix))


def click_arrives(mouse, code, number, what):
    before = count("button-release %d " % number)
    send(mouse, [(KEY, code, 1)])
    time.sleep(0.05)
    send(mouse, [(KEY, code, 0)])
    check(what, bool(wait_until(lambda: count("button-release %d " % number) > before, 5)))


def main():
    pass_through_check.DRIVER = sys.argv[1]
    key_sender, vortixa = sys.argv[2], os.path.abspath(sys.argv[3])
    os.chmod("/dev/uinput", 0o666)
    recorder = subprocess.Popen([AS_USER, "python3", "-u", os.path.join(SOURCE, "tests/wayland/lib/x_recorder.py"),
                                 "--fullscreen"], stdout=open(RECORDER_LOG, "w"), stderr=subprocess.STDOUT)
    check("the XWayland client is mapped and focused", bool(wait_until(lambda: lines("focus-in"), 60)))

    driver = Driver()
    mouse = UInput(CAPS, name="Testbed Mouse", phys="testbed/mouse0")
    check("the mouse is passed through", bool(wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 10)))
    # KWin opens a new device in its own time: click until the first click arrives.
    deadline = time.monotonic() + 30
    while not lines("button-release 1") and time.monotonic() < deadline:
        send(mouse, [(REL, e.REL_X, 40), (REL, e.REL_Y, 30)], [(KEY, e.BTN_LEFT, 1)], [(KEY, e.BTN_LEFT, 0)])
        time.sleep(0.5)
    check("a left click through the twin reaches the client", bool(lines("button-release 1")))
    click_arrives(mouse, e.BTN_MIDDLE, 2, "a middle click reaches the client")
    replays = len(driver.seen("replay right"))
    click_arrives(mouse, e.BTN_RIGHT, 3, "a right click that drew nothing reaches the client, replayed")
    check("the driver replayed it", len(driver.seen("replay right")) > replays)
    before = count("button-release 4 ")
    send(mouse, [(REL, e.REL_WHEEL, -1), (REL, e.REL_WHEEL_HI_RES, -120)])
    before_up = count("button-release 5 ")
    check("the wheel reaches the client", bool(wait_until(
        lambda: count("button-release 4 ") > before or count("button-release 5 ") > before_up, 5)))
    presses = count("button-press 3 ")
    strokes = len(driver.seen("stroke "))
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *[[(REL, e.REL_X, 10), (REL, e.REL_Y, 5)] for _ in range(20)],
         [(KEY, e.BTN_RIGHT, 0)])
    check("a stroke reaches the gesture logic", bool(wait_until(lambda: len(driver.seen("stroke ")) > strokes, 5)))
    time.sleep(1.0)
    check("and brings no button to the client", count("button-press 3 ") == presses)
    driver.stop()

    # The shortcut keyboard with the keymap KWin announces (as the user, whose session it is).
    before = count("key-press ctrl+t")
    sender = subprocess.run([AS_USER, key_sender, "--settle-ms", "3000", "--compositor-keymap", "ctrl+t"],
                            capture_output=True, text=True, timeout=60)
    print("  key sender: " + (sender.stdout + sender.stderr).strip().replace("\n", "; "), flush=True)
    check("the shortcut keyboard types Ctrl+T at the client",
          bool(wait_until(lambda: count("key-press ctrl+t") > before, 10)), "\n".join(lines("key-")))

    # The whole program.
    app_log = open(os.path.join(OUT, "vortixa.log"), "w")
    for path in evdev.list_devices():
        os.chmod(path, 0o644)
    app = subprocess.Popen([AS_USER, "env", "VORTIXA_INPUT=evdev", "dbus-run-session", "--", vortixa, "--autostart"],
                           stdout=app_log, stderr=subprocess.STDOUT, start_new_session=True)
    check("the program takes the mouse", bool(wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 60)))
    check("the program makes its shortcut keyboard",
          bool(wait_until(lambda: node_of("Vortixa shortcut keyboard"), 60)))
    time.sleep(10)  # its start-up in the emulated machine: strokes before its pipeline runs are plain clicks
    got = False
    for _ in range(3):  # the focus may still be settling after the program's windows appeared
        before = count("key-press ctrl+t")
        send(mouse, [(REL, e.REL_X, -200), (REL, e.REL_Y, -100)])
        draw(mouse, v_points())
        got = bool(wait_until(lambda: count("key-press ctrl+t") > before, 10))
        if got:
            break
    check("the program's V stroke types Ctrl+T at the client", got, "\n".join(lines("key-")[-8:]))
    os.killpg(app.pid, 15)
    try:
        app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        os.killpg(app.pid, 9)
    recorder.terminate()
    mouse.close()
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
