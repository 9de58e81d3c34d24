#!/usr/bin/env python3
"""The test bed's own input path, under any compositor: a uinput mouse's click and a uinput keyboard's Ctrl+T
reach the focused XWayland window, and under sway the click lands exactly where the mouse was moved (the cases
that draw strokes rely on that). Files: recorder.log (what the window received)."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402


def lines(prefix):
    return [line for line in tb.read_text(tb.out_path("recorder.log")).splitlines() if line.startswith(prefix)]


def main():
    if os.environ["VORTIXA_TESTBED_COMPOSITOR"] == "none":
        print("skipped: no compositor, no XWayland")
        sys.exit(77)
    if os.environ["VORTIXA_TESTBED_COMPOSITOR"] == "gnome":
        print("skipped: the test bed's headless GNOME Shell opens no input devices; its pointer moves through "
              "Mutter's RemoteDesktop interface")
        sys.exit(77)
    sway = os.environ["VORTIXA_TESTBED_COMPOSITOR"] == "sway"
    mouse, keyboard = tb.Mouse(), tb.Keyboard()
    recorder = None
    try:
        recorder = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/x_recorder.py"),
                                     "--fullscreen"], "recorder.log")
        tb.wait_until(lambda: lines("focus-in"), 60, "the recorder window's focus")
        if sway:
            mouse.wait_seen()
        target = (400, 300)
        # The compositor may take a moment to open a new device: click until one arrives.
        deadline = time.monotonic() + 30
        while not lines("button-release 1"):
            tb.check(time.monotonic() < deadline, "no click of the uinput mouse reached the window:\n" +
                     tb.read_text(tb.out_path("recorder.log")))
            mouse.home()
            mouse.move_to(*target, step=20)
            mouse.click("BTN_LEFT")
            time.sleep(0.5)
        press = lines("button-press 1")[-1].split()
        print("click arrived:", " ".join(press))
        if sway:
            tb.check((int(press[2]), int(press[3])) == target, f"the click landed at {press[2:]}, aimed at {target}")
        keyboard.chord("KEY_LEFTCTRL", "KEY_T")
        tb.wait_until(lambda: lines("key-press ctrl+t"), 20, "Ctrl+T from the uinput keyboard at the window")
        print("keys arrived:", ", ".join(lines("key-")))
        print("PASS uinput_input")
    finally:
        if recorder:
            tb.stop(recorder)
        mouse.close()
        keyboard.close()


if __name__ == "__main__":
    try:
        main()
    except tb.CaseFailure as failure:
        print(f"FAIL uinput_input: {failure}")
        sys.exit(1)
