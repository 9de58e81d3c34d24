#!/usr/bin/env python3
"""Checks the evdev pass-through against real kernel devices (run inside the Wayland test bed, as root).

A uinput "physical" mouse plays the user's hand; the pass-through driver (vortixa_evdev_pass_through_driver)
grabs it and writes through its virtual twin, which this script reads like a compositor would. Each check sends
frames and requires exactly the expected frames on the twin, and nothing else.

    pass_through_check.py DRIVER            (prints one line per check, exits 1 when one failed)
"""
import errno
import os
import select
import subprocess
import sys
import threading
import time

import evdev
from evdev import UInput, InputDevice, ecodes as e

DRIVER = sys.argv[1]
TWIN_PREFIX = "Vortixa pass-through: "
CAPS = {
    e.EV_KEY: [e.BTN_LEFT, e.BTN_RIGHT, e.BTN_MIDDLE, e.BTN_SIDE, e.BTN_EXTRA],
    e.EV_REL: [e.REL_X, e.REL_Y, e.REL_WHEEL, e.REL_HWHEEL, e.REL_WHEEL_HI_RES, e.REL_HWHEEL_HI_RES],
    e.EV_MSC: [e.MSC_SCAN],
}
failures = []


def check(name, ok, detail=""):
    print(("ok   " if ok else "FAIL ") + name + ("" if ok else ": " + detail), flush=True)
    if not ok:
        failures.append(name)


def wait_until(predicate, seconds=10.0):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return predicate()


class Driver:
    """The pass-through process; its lines are collected as they come (and left in the run's folder)."""

    runs = 0

    def __init__(self, args=(), user=None):
        command = [DRIVER, "--retry-ms", "300", *args]
        if user:
            command = ["setpriv", "--reuid", user, "--regid", user, "--init-groups", *command]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        self.lines = []
        self.lock = threading.Lock()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.process.stdout:
            with self.lock:
                self.lines.append(line.rstrip("\n"))

    def seen(self, prefix):
        with self.lock:
            return [line for line in self.lines if line.startswith(prefix)]

    def stop(self, sig=15):
        self.process.send_signal(sig)
        self.process.wait(timeout=20)
        Driver.runs += 1
        folder = os.environ.get("VORTIXA_TESTBED_OUT")
        if folder:
            with open(os.path.join(folder, "driver-%d.log" % Driver.runs), "w") as log:
                log.write("\n".join(self.lines) + "\n")


def node_of(name):
    for path in evdev.list_devices():
        try:
            if InputDevice(path).name == name:
                return path
        except OSError:
            pass
    return None


class Twin:
    def __init__(self, physical_name):
        path = wait_until(lambda: node_of(TWIN_PREFIX + physical_name))
        if not path:
            raise RuntimeError("no virtual twin for " + physical_name)
        self.device = InputDevice(path)
        self.pending = []

    def frames(self, seconds, count=None):
        """The frames that arrive within `seconds`, or the first `count` of them as soon as they are in (each a
        list of (type, code, value), SYN_REPORT left out)."""
        frames = []
        deadline = time.monotonic() + seconds
        while count is None or len(frames) < count:
            left = deadline - time.monotonic()
            if left <= 0:
                break
            ready, _, _ = select.select([self.device.fd], [], [], left)
            if not ready:
                break
            try:
                events = list(self.device.read())
            except OSError:
                break
            for event in events:
                if event.type == e.EV_SYN and event.code == e.SYN_REPORT:
                    frames.append(self.pending)
                    self.pending = []
                elif event.type != e.EV_SYN:
                    self.pending.append((event.type, event.code, event.value))
        return frames

    def expect(self, name, expected, settle=0.3, first=5.0):
        """The expected frames (waited for up to `first` s) and nothing else within `settle` s after them."""
        got = self.frames(first, count=len(expected)) if expected else []
        got += self.frames(settle)
        check(name, got == expected, "expected %r, got %r" % (expected, got))


def send(mouse, *frames):
    for frame in frames:
        for event_type, code, value in frame:
            mouse.write(event_type, code, value)
        mouse.syn()


def grab_fails(name):
    path = node_of(name)
    try:
        device = InputDevice(path)
        device.grab()
        device.ungrab()
        return False
    except OSError as error:
        return error.errno == errno.EBUSY


REL, KEY, MSC = e.EV_REL, e.EV_KEY, e.EV_MSC


def main():
    held_elsewhere = UInput(CAPS, name="Testbed Mouse Held Elsewhere", phys="testbed/held")
    mouse = UInput(CAPS, name="Testbed Mouse", phys="testbed/mouse0")
    time.sleep(0.5)
    other_holder = InputDevice(wait_until(lambda: node_of("Testbed Mouse Held Elsewhere")))
    other_holder.grab()

    driver = Driver()
    twin = Twin("Testbed Mouse")
    check("the physical mouse is grabbed", wait_until(lambda: grab_fails("Testbed Mouse"), 5))
    check("a mouse another program holds is reported by name",
          bool(wait_until(lambda: driver.seen("report leaves Testbed Mouse Held Elsewhere", ), 5)), str(driver.lines))
    check("no twin for the mouse another program holds", node_of(TWIN_PREFIX + "Testbed Mouse Held Elsewhere") is None)

    unchanged = [
        ("motion", [(REL, e.REL_X, 5), (REL, e.REL_Y, -3)]),
        ("left press", [(MSC, e.MSC_SCAN, 0x90001), (KEY, e.BTN_LEFT, 1)]),
        ("left release", [(MSC, e.MSC_SCAN, 0x90001), (KEY, e.BTN_LEFT, 0)]),
        ("middle press", [(KEY, e.BTN_MIDDLE, 1)]),
        ("middle release", [(KEY, e.BTN_MIDDLE, 0)]),
        ("side press", [(KEY, e.BTN_SIDE, 1)]),
        ("side release", [(KEY, e.BTN_SIDE, 0)]),
        ("extra press with motion", [(KEY, e.BTN_EXTRA, 1), (REL, e.REL_X, 1)]),
        ("extra release", [(KEY, e.BTN_EXTRA, 0)]),
        ("wheel detent", [(REL, e.REL_WHEEL, 1), (REL, e.REL_WHEEL_HI_RES, 120)]),
        ("wheel part of a detent", [(REL, e.REL_WHEEL_HI_RES, 40)]),
        ("horizontal detent", [(REL, e.REL_HWHEEL, -1), (REL, e.REL_HWHEEL_HI_RES, -120)]),
        ("horizontal part of a detent", [(REL, e.REL_HWHEEL_HI_RES, -30)]),
    ]
    for name, frame in unchanged:
        send(mouse, frame)
        twin.expect("unchanged: " + name, [frame])

    send(mouse, [(REL, e.REL_WHEEL, -2)])
    twin.expect("a detent alone gets its high resolution", [[(REL, e.REL_WHEEL, -2), (REL, e.REL_WHEEL_HI_RES, -240)]])

    send(mouse, [(MSC, e.MSC_SCAN, 0x90002), (KEY, e.BTN_RIGHT, 1)])
    twin.expect("a right press is held back", [])
    send(mouse, [(MSC, e.MSC_SCAN, 0x90002), (KEY, e.BTN_RIGHT, 0)])
    twin.expect("a right click that drew nothing arrives as a click", [[(KEY, e.BTN_RIGHT, 1)], [(KEY, e.BTN_RIGHT, 0)]])
    check("the driver replayed it", bool(wait_until(lambda: driver.seen("replay right"), 5)))

    send(mouse, [(KEY, e.BTN_RIGHT, 1)])
    motion = [[(REL, e.REL_X, 6), (REL, e.REL_Y, 2)] for _ in range(12)]
    send(mouse, *motion)
    twin.expect("a stroke's motion still moves the pointer", motion)
    send(mouse, [(KEY, e.BTN_RIGHT, 0)])
    twin.expect("a stroke's release is swallowed", [])
    check("the stroke reached the gesture logic", bool(wait_until(lambda: driver.seen("stroke "), 5)), str(driver.lines))

    # Keyboards, read without a grab: the modifiers at the press choose the trigger, Escape cancels a stroke.
    keyboard = UInput({e.EV_KEY: [e.KEY_ESC, e.KEY_LEFTSHIFT, e.KEY_LEFTCTRL] + list(range(e.KEY_Q, e.KEY_P + 1))
                       + list(range(e.KEY_A, e.KEY_L + 1)) + list(range(e.KEY_Z, e.KEY_M + 1))},
                      name="Testbed Keyboard", phys="testbed/keyboard0")
    time.sleep(1.0)
    check("a keyboard is not grabbed", not grab_fails("Testbed Keyboard"))
    send(keyboard, [(KEY, e.KEY_LEFTSHIFT, 1)])
    time.sleep(0.3)
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *motion[:4], [(KEY, e.BTN_RIGHT, 0)])
    send(keyboard, [(KEY, e.KEY_LEFTSHIFT, 0)])
    check("Shift held at the press starts screen drawing", bool(wait_until(lambda: driver.seen("phase draw-start"), 5)),
          str(driver.lines[-6:]))
    twin.frames(1.0)
    cancels_before = len(driver.seen("phase cancel"))
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *motion[:4])
    time.sleep(0.5)
    send(keyboard, [(KEY, e.KEY_ESC, 1)], [(KEY, e.KEY_ESC, 0)])
    check("Escape during a stroke cancels it",
          bool(wait_until(lambda: len(driver.seen("phase cancel")) > cancels_before, 5)), str(driver.lines[-6:]))
    twin.frames(1.0)
    send(mouse, [(KEY, e.BTN_RIGHT, 0)])
    twin.expect("the cancelled stroke's release is swallowed", [])
    keyboard.close()

    second = UInput(CAPS, name="Testbed Mouse Two", phys="testbed/mouse1")
    twin_two = Twin("Testbed Mouse Two")
    check("a mouse plugged in while running is grabbed", wait_until(lambda: grab_fails("Testbed Mouse Two"), 5))
    send(second, [(REL, e.REL_X, -4)])
    twin_two.expect("the new mouse passes through", [[(REL, e.REL_X, -4)]])

    # A second mouse clicking while the first draws neither ends the stroke nor is swallowed.
    strokes_before = len(driver.seen("stroke "))
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *motion[:6])
    twin.frames(1.0)
    send(second, [(KEY, e.BTN_RIGHT, 1)], [(KEY, e.BTN_RIGHT, 0)])
    twin_two.expect("a second mouse's right click during a stroke passes", [[(KEY, e.BTN_RIGHT, 1)], [(KEY, e.BTN_RIGHT, 0)]])
    send(mouse, *motion[:6], [(KEY, e.BTN_RIGHT, 0)])
    twin.frames(1.0)
    check("the stroke ended with its own release",
          bool(wait_until(lambda: len(driver.seen("stroke ")) > strokes_before, 5)), str(driver.lines[-8:]))

    # Unplugged mid-stroke: the kernel releases an unplugged device's buttons, so the stroke ends as if let go
    # (or, without that release, is cancelled); nothing waits for a release that cannot come.
    send(second, [(KEY, e.BTN_RIGHT, 1)], *motion[:6])
    time.sleep(1.0)
    ends_before = len(driver.seen("phase end")) + len(driver.seen("phase cancel"))
    second.close()
    check("a mouse unplugged mid-stroke ends the stroke",
          bool(wait_until(lambda: len(driver.seen("phase end")) + len(driver.seen("phase cancel")) > ends_before, 5)),
          str(driver.lines[-6:]))
    check("its twin goes with it", wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse Two") is None, 5))

    twin.expect("nothing else arrived", [])

    # Killed mid-stroke: the kernel lets the grab go with the process, and the twin goes with it.
    send(mouse, [(KEY, e.BTN_LEFT, 1)], [(KEY, e.BTN_RIGHT, 1)], *motion[:4])
    time.sleep(1.0)
    driver.stop(9)
    check("after kill -9 the mouse is free again", wait_until(lambda: not grab_fails("Testbed Mouse"), 5))
    check("after kill -9 no twin is left", wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse") is None, 5))
    send(mouse, [(KEY, e.BTN_LEFT, 0)], [(KEY, e.BTN_RIGHT, 0)])

    other_holder.ungrab()

    # Read late: the forwarding thread, held on one press, reads on along the mouse to the next press before it
    # comes to the Shift the keyboard sent between the two; that press still takes the Shift. The keyboard is there
    # before the driver starts, so it is open by the first press the driver reads.
    keyboard = UInput({e.EV_KEY: [e.KEY_ESC, e.KEY_LEFTSHIFT, e.KEY_LEFTCTRL] + list(range(e.KEY_A, e.KEY_L + 1))
                       + list(range(e.KEY_Z, e.KEY_M + 1))}, name="Testbed Keyboard Two", phys="testbed/keyboard1")
    subprocess.run(["udevadm", "settle", "--timeout=10"], check=False)
    # Held for less than the watchdog's 200 ms, so the mouse stays grabbed while the frames below wait.
    driver = Driver(["--stall-ms", "150"])
    twin = Twin("Testbed Mouse")
    wait_until(lambda: grab_fails("Testbed Mouse"), 5)
    send(mouse, [(KEY, e.BTN_RIGHT, 1)])
    deadline = time.monotonic() + 5
    while not driver.seen("stalling") and time.monotonic() < deadline:
        time.sleep(0.002)
    send(mouse, [(KEY, e.BTN_RIGHT, 0)])
    send(keyboard, [(KEY, e.KEY_LEFTSHIFT, 1)])
    send(mouse, [(KEY, e.BTN_RIGHT, 1)], *motion[:4], [(KEY, e.BTN_RIGHT, 0)])
    send(keyboard, [(KEY, e.KEY_LEFTSHIFT, 0)])
    check("a press read after a stall takes the Shift sent before it",
          bool(wait_until(lambda: driver.seen("phase draw-start"), 5)) and not driver.seen("stroke "),
          str(driver.lines[-8:]))
    check("and the stall was shorter than the watchdog's limit", not driver.seen("report input forwarding"),
          str(driver.lines[-8:]))
    twin.frames(0.5)
    driver.stop()
    keyboard.close()

    # Stalled: the watchdog lets the mouse go so the desktop keeps it, and takes it again on recovery.
    driver = Driver(["--stall-ms", "2500"])
    twin = Twin("Testbed Mouse")
    wait_until(lambda: grab_fails("Testbed Mouse"), 5)
    send(mouse, [(KEY, e.BTN_RIGHT, 1)])
    wait_until(lambda: driver.seen("stalling"), 5)

    def moving_until_let_go():
        send(mouse, [(REL, e.REL_X, 1)])  # a hand moving a frozen pointer
        return not grab_fails("Testbed Mouse")
    check("a stalled forwarding thread lets the grab go while input waits",
          bool(wait_until(moving_until_let_go, 2.0)) and not driver.seen("stall over"), str(driver.lines[-4:]))
    send(mouse, [(REL, e.REL_X, 3)], [(KEY, e.BTN_RIGHT, 0)])
    check("and takes it again once it recovers",
          bool(wait_until(lambda: driver.seen("report input forwarding is back"), 10)) and
          wait_until(lambda: grab_fails("Testbed Mouse"), 5), str(driver.lines[-4:]))
    twin.frames(0.5)
    send(mouse, [(REL, e.REL_X, 2)])
    twin.expect("the events of the stall are not written late", [[(REL, e.REL_X, 2)]])
    driver.stop()

    # Without access: the reason says what is missing; once access is given, the mice are taken without a restart.
    os.chmod("/dev/uinput", 0o600)
    nodes = [path for path in evdev.list_devices()]
    for path in nodes:
        os.chmod(path, 0o600)
    user = os.environ.get("VORTIXA_TESTBED_USER", "tester")
    driver = Driver(user=user)
    check("without access the driver says what is missing",
          bool(wait_until(lambda: driver.seen("report Vortixa global mouse listener waiting for event tap: Vortixa cannot read"), 10)),
          str(driver.lines))
    print("  message: " + (driver.seen("report Vortixa global")[:1] or ["(none)"])[0], flush=True)
    for path in [p for p in evdev.list_devices()]:
        os.chmod(path, 0o644)
    os.chmod("/dev/uinput", 0o666)
    check("with access given the mouse is taken without a restart", bool(wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 15)),
          str(driver.lines[-4:]))
    if node_of(TWIN_PREFIX + "Testbed Mouse"):
        twin = Twin("Testbed Mouse")
        time.sleep(0.5)
        send(mouse, [(REL, e.REL_Y, 7)])
        twin.expect("and passes it through", [[(REL, e.REL_Y, 7)]])
    driver.stop()
    check("on quit the grab is let go", wait_until(lambda: not grab_fails("Testbed Mouse"), 5))

    # A crash mid-click: before the process dies, the layer's crash handler releases what the twin holds.
    driver = Driver(["--crash-on-press", "1"])
    twin = Twin("Testbed Mouse")
    wait_until(lambda: grab_fails("Testbed Mouse"), 5)
    send(mouse, [(KEY, e.BTN_LEFT, 1)])
    twin.expect("left press before the crash", [[(KEY, e.BTN_LEFT, 1)]])
    send(mouse, [(KEY, e.BTN_RIGHT, 1)])
    twin.expect("a crash releases what the twin holds", [[(KEY, e.BTN_LEFT, 0)]], settle=0.5)
    check("the crash went through the handlers before it", bool(wait_until(lambda: driver.seen("crashed"), 5)))
    driver.process.wait(timeout=20)
    send(mouse, [(KEY, e.BTN_LEFT, 0)], [(KEY, e.BTN_RIGHT, 0)])
    wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse") is None, 5)

    # A mouse with a button down is taken only once it has none, so the desktop sees that button's release.
    send(mouse, [(KEY, e.BTN_LEFT, 1)])
    driver = Driver()
    Twin("Testbed Mouse")  # the twin is made at once, the grab waits
    check("a mouse with a button down is not taken", not grab_fails("Testbed Mouse"))
    send(mouse, [(KEY, e.BTN_LEFT, 0)])
    check("and is taken once the button comes up", wait_until(lambda: grab_fails("Testbed Mouse"), 5))
    driver.stop()

    print("%d failed" % len(failures) if failures else "all passed", flush=True)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
