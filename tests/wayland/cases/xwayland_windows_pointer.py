#!/usr/bin/env python3
"""Vortixa's windows on XWayland (VORTIXA_WINDOWS=x11, as on a desktop without layer shell) under sway, with its
input through evdev: a native Wayland window keeps getting the pointer once Vortixa runs (motion and a left click),
a V still draws its trail (a screenshot during the stroke) and runs, and once its card is gone the window gets the
pointer again. A mapped XWayland window takes the pointer over its whole surface whatever its X input shape, so an
idle overlay that stayed mapped would keep it.

Runs as root inside the test bed (scripts/wayland-testbed.sh --suite). Vortixa is build/src/vortixa of the
checkout, or $VORTIXA_EXECUTABLE, started as a login launch with a fresh home and its own session bus. Files:
vortixa.log (its output with the page events), recorder.log (what the Wayland window under it received),
during-stroke.ppm.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402
from layer_shell_desktop import (GREY, INSPECTOR_PORT, differs, events, page_with_label,  # noqa: E402
                                 recorder_lines, screenshot)


def pointer_reaches_recorder(mouse, at, what, timeout=30):
    """Moves the pointer to `at` and left-clicks there until the recorder has seen motion and the click at `at`
    (the overlay lets the pointer go once its card is gone, which the emulated guest paints slowly)."""
    motions, presses = len(recorder_lines("motion")), len(recorder_lines("button-press 1"))
    deadline = time.monotonic() + timeout
    while True:
        mouse.move_to(at[0] - 20, at[1], step=4)
        mouse.move_to(*at, step=4)
        mouse.click("BTN_LEFT")
        press = [line for line in recorder_lines("button-press 1")[presses:] if line.split()[2:] == [str(at[0]),
                                                                                                  str(at[1])]]
        if press and len(recorder_lines("motion")) > motions:
            return
        tb.check(time.monotonic() < deadline, f"{what}: the Wayland window got no pointer motion and click at {at} "
                 f"(its last lines: {tb.read_text(tb.out_path('recorder.log')).splitlines()[-5:]})")
        time.sleep(0.5)


def main():
    if os.environ["VORTIXA_TESTBED_COMPOSITOR"] != "sway":
        # Under KWin the fullscreen GTK recorder now and then stops reporting motion (see README), which this
        # case's positions rest on.
        print("skipped: this case reads sway's inputs, and exact pointer positions from the recorder")
        sys.exit(77)
    executable = tb.vortixa_executable()
    os.chmod("/dev/uinput", 0o666)
    mouse = tb.Mouse()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    try:
        mouse.wait_seen()
        tb.open_devices_to_the_user()  # once sway has the mouse, its event node exists
        recorder = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/wl_recorder.py")],
                                    "recorder.log", env={"GDK_BACKEND": "wayland"})
        processes.append(recorder)
        tb.wait_until(lambda: recorder_lines("mapped"), 60, "the Wayland recorder window")
        vortixa = tb.start_vortixa(executable, home, ["--autostart"], port=INSPECTOR_PORT,
                                   env={"VORTIXA_WINDOWS": "x11"}, twin_of=mouse)
        processes.append(vortixa)
        tb.while_running(vortixa, lambda: page_with_label("gesture-overlay"), 120, "the overlay page")
        mouse.home()
        mouse.move_to(640, 400, step=10)
        tb.click_until_listening(mouse, config_dir)

        pointer_reaches_recorder(mouse, (700, 500), "with Vortixa running")
        print("before the stroke: the Wayland window gets the pointer's motion and a left click")

        # The V, with a screenshot while the button is still down.
        mouse.home()
        stroke = tb.v_stroke((400, 250))
        mouse.move_to(*stroke[0])
        known = sum(len(e.get("points", [])) for e in events("gesture-progress"))
        mouse.button("BTN_RIGHT", True)
        half = len(stroke) // 2 + 4
        for point in stroke[1:half]:
            mouse.move_to(*point)
        tb.wait_until(lambda: sum(len(e.get("points", [])) for e in events("gesture-progress")) > known + 20, 20,
                      "the stroke's progress events")
        drawn = stroke[2:half - 2]

        def trail_on_screen():
            _, _, shot = screenshot("during-stroke.ppm")
            on_trail = [p for p in drawn if any(differs(shot(p[0] + dx, p[1] + dy), GREY)
                                                for dx in (-2, 0, 2) for dy in (-2, 0, 2))]
            return len(on_trail) >= 0.8 * len(drawn) and on_trail
        on_trail = tb.wait_until(trail_on_screen, 10, "the trail on screen during the stroke", interval=0)
        for point in stroke[half:]:
            mouse.move_to(*point)
        mouse.button("BTN_RIGHT", False)
        captured = tb.wait_until(lambda: events("gesture-captured"), 20, "the V's gesture-captured event")
        tb.check(captured[-1]["matchedBinding"] == "V Gesture (New Tab)", f"the V was taken for {captured[-1]}")
        print(f"stroke: the trail on screen at {len(on_trail)} of {len(drawn)} path points; "
              f"captured as {captured[-1]['matchedBinding']!r}")

        pointer_reaches_recorder(mouse, (600, 450), "after the V's card")
        print("after the card: the Wayland window gets the pointer again")
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        print("PASS xwayland_windows_pointer")
    finally:
        tb.end_case(processes, [mouse], config_dir)


if __name__ == "__main__":
    tb.run_case("xwayland_windows_pointer", main)
