#!/usr/bin/env python3
"""Checks the evdev pass-through across what a suspend and resume does to input devices (run inside the Wayland
test bed as root, no compositor needed): the guest goes through a suspend to idle and its resume with a button
held (the kernel's suspend test: every task frozen for 5 s); a mouse is re-enumerated
mid-stroke (removed and added again under the same name, as a USB mouse whose reset on resume failed); and the
driver's device descriptors are revoked with a button held, so its reads fail while the nodes stay. After each,
nothing may be left pressed on the virtual twin, the mouse must be grabbed again, and a stroke and a click must
work.

    suspend_check.py DRIVER
"""
import os
import subprocess
import sys
import time

import evdev
from evdev import UInput, InputDevice, ecodes as e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import pass_through_check  # noqa: E402
from pass_through_check import CAPS, Driver, Twin, TWIN_PREFIX, check, failures, grab_fails, node_of, send, \
    wait_until  # noqa: E402

REL, KEY = e.EV_REL, e.EV_KEY
NAME = "Testbed Mouse"


def twin_keys():
    """The buttons the twin holds down now, by the kernel's state of it (None: no twin)."""
    path = node_of(TWIN_PREFIX + NAME)
    if not path:
        return None
    try:
        return InputDevice(path).active_keys()
    except OSError:
        return None


def stroke(mouse):
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *[[(REL, e.REL_X, 8), (REL, e.REL_Y, 4)] for _ in range(15)],
         [(KEY, e.BTN_RIGHT, 0)])


def works_after(driver, mouse, what):
    """A stroke reaches the gesture logic, a click that drew nothing is replayed, nothing stays pressed."""
    strokes = len(driver.seen("stroke "))
    replays = len(driver.seen("replay right"))
    stroke(mouse)
    check("after %s a stroke reaches the gesture logic" % what,
          bool(wait_until(lambda: len(driver.seen("stroke ")) > strokes, 5)), "\n".join(driver.lines[-10:]))
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], [(KEY, e.BTN_RIGHT, 0)])
    check("after %s a right click is replayed" % what,
          bool(wait_until(lambda: len(driver.seen("replay right")) > replays, 5)))
    check("after %s the twin holds nothing down" % what, wait_until(lambda: twin_keys() == [], 5), str(twin_keys()))


def suspend_to_idle():
    """Takes the guest through a suspend to idle and its resume; what the kernel said about it. The emulated
    machine never comes back from a real one (rtcwake -m freeze: its clock's alarm does not wake it), nor from the
    kernel's suspend test at the devices level, so the test stops at the freezer: every task frozen for 5 s and
    thawed, as around a real sleep. Neither uinput nor evdev devices have suspend callbacks of their own; what a
    resume does to a real mouse (re-enumerated, its descriptors failing) is played separately below."""
    states = open("/sys/power/state").read().split()
    if "freeze" not in states or not os.path.exists("/sys/power/pm_test"):
        return False, "the guest offers no suspend to idle or no suspend test (/sys/power/state: %s)" % " ".join(states)
    before = subprocess.run(["dmesg"], capture_output=True, text=True).stdout.count("PM: suspend exit")
    with open("/sys/power/pm_test", "w") as test:
        test.write("freezer")
    try:
        with open("/sys/power/state", "w") as state:
            state.write("freeze")
        said = "suspend to idle with pm_test=freezer"
    except OSError as error:
        said = "the suspend failed: %s" % error
    finally:
        with open("/sys/power/pm_test", "w") as test:
            test.write("none")
    log = subprocess.run(["dmesg"], capture_output=True, text=True).stdout
    resumed = log.count("PM: suspend exit") > before
    return resumed, said + "; " + "; ".join(line.split("] ", 1)[-1] for line in log.splitlines()
                                          if "PM: " in line or "suspend" in line.lower())[-600:]


def main():
    pass_through_check.DRIVER = sys.argv[1]
    driver = Driver()
    mouse = UInput(CAPS, name=NAME, phys="testbed/mouse0")
    check("the mouse is grabbed", wait_until(lambda: grab_fails(NAME), 10))
    twin = Twin(NAME)

    # A real suspend to idle with the left button held through it, released after the resume.
    send(mouse, [(KEY, e.BTN_LEFT, 1)])
    twin.expect("the held press passes through before the suspend", [[(KEY, e.BTN_LEFT, 1)]])
    resumed, said = suspend_to_idle()
    print("  suspend to idle: %s (%s)" % ("resumed" if resumed else "did not suspend", said), flush=True)
    check("the guest suspended to idle and resumed", resumed, said)
    send(mouse, [(KEY, e.BTN_LEFT, 0)])
    twin.expect("the release after the resume passes through", [[(KEY, e.BTN_LEFT, 0)]])
    check("after the resume the mouse is still grabbed", grab_fails(NAME))
    works_after(driver, mouse, "the resume")

    # Re-enumerated mid-stroke: the mouse goes away with the trigger held and comes back under the same name.
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *[[(REL, e.REL_X, 6), (REL, e.REL_Y, 3)] for _ in range(5)])
    time.sleep(1.0)

    def ended():  # the kernel releases the buttons of a device that goes, so the stroke ends as if let go
        return sum(len(driver.seen("phase " + word)) for word in ("end", "cancel", "input-interrupted"))
    ends_before = ended()
    mouse.close()
    check("the twin goes with the mouse", wait_until(lambda: node_of(TWIN_PREFIX + NAME) is None, 5))
    check("the stroke it was drawing ends", bool(wait_until(lambda: ended() > ends_before, 5)),
          "\n".join(driver.lines[-10:]))
    mouse = UInput(CAPS, name=NAME, phys="testbed/mouse0")
    check("the mouse that comes back is grabbed", wait_until(lambda: grab_fails(NAME), 10))
    check("its new twin holds nothing down", wait_until(lambda: twin_keys() == [], 5), str(twin_keys()))
    works_after(driver, mouse, "a re-enumeration")

    # Descriptors revoked with the left button held: the reads fail, the nodes stay.
    twin = Twin(NAME)
    send(mouse, [(KEY, e.BTN_LEFT, 1)])
    twin.expect("the press before the revocation passes through", [[(KEY, e.BTN_LEFT, 1)]])
    old_twin = node_of(TWIN_PREFIX + NAME)
    driver.process.send_signal(10)  # SIGUSR1
    check("the driver's descriptors are revoked", bool(wait_until(lambda: driver.seen("revoked "), 5)))
    print("  " + (driver.seen("revoked ") or ["?"])[-1], flush=True)
    check("the driver opens the mouse again", bool(wait_until(lambda: driver.seen("report opens "), 5)),
          "\n".join(driver.lines[-10:]))
    check("no twin is left holding the press", wait_until(
        lambda: node_of(TWIN_PREFIX + NAME) != old_twin or twin_keys() == [], 5), str(twin_keys()))
    check("a mouse with its button still down is not taken yet", not grab_fails(NAME))
    send(mouse, [(KEY, e.BTN_LEFT, 0)])
    check("and is taken again once it comes up", wait_until(lambda: grab_fails(NAME), 5))
    works_after(driver, mouse, "a revocation")

    driver.stop()
    check("on quit the grab is let go", wait_until(lambda: not grab_fails(NAME), 5))
    mouse.close()
    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
