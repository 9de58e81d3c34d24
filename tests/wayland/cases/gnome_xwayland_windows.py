#!/usr/bin/env python3
"""Vortixa's XWayland windows under GNOME Shell (Mutter is XWayland's window manager there and GNOME offers no layer
shell), with Vortixa's input through evdev, over a full-screen Wayland window that records what the pointer does:
with Vortixa running and its screen corners on, the idle overlay takes no pointer input (GNOME's pointer moved and
clicked through Mutter's RemoteDesktop interface reaches the window), the corners are painted black and a click at
(2, 2), inside the top left one, reaches the window below; a V draws its trail and runs; once its card is gone,
clicks reach the window again, in the corners too. While the overlay is mapped (the trail, the card) GNOME Shell 43
gives it the pointer after its first frame although its X input shape stays empty; Vortixa's GNOME Shell extension
lets the pointer through it: with the extension enabled, the shell's own pick (what Mutter gives the pointer to)
finds the window below during a stroke and its card, and a click during the card reaches it. The extension also
tells Vortixa where the shell puts the pointer while a stroke is drawn (Vortixa reads the mice below the compositor,
which moves the pointer further than their motion when it accelerates it): with the shell's pointer moved in step
with the mouse but elsewhere, the trail follows the shell's pointer.

The strokes come from a uinput mouse that Vortixa reads itself (the test bed's GNOME Shell opens no input devices).
Runs as root inside the test bed (scripts/wayland-testbed.sh --compositor gnome --suite). Files: vortixa.log,
recorder.log (what the Wayland window received), corners.ppm, during-stroke.ppm, vortixa-config/.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402
from layer_shell_desktop import (GREY, INSPECTOR_PORT, differs, distance_to_path, events, page_with_label,  # noqa: E402
                                 read_ppm, recorder_lines)
from gnome_shell_extension import STATE_ENABLED, UUID, extension_state  # noqa: E402

RADIUS = 24


def corners_on(config):
    """This case's configuration: the screen corners on, nothing excluded."""
    config["tools"]["screenCorners"] = {"enabled": True, "radius": RADIUS}
    config["inputControl"]["excludedApplicationPaths"] = []


def corner_windows():
    """Vortixa's corner windows as GNOME Shell holds them: override-redirect X11 windows."""
    return tb.gnome_eval("""
global.get_window_actors().map((a) => a.meta_window).filter((w) => w.is_override_redirect() &&
    w.get_wm_class() === 'Vortixa').map((w) => { const r = w.get_frame_rect();
    return {x: r.x, y: r.y, width: r.width, height: r.height, title: w.get_title()}; })""")


def overlay_mapped():
    return tb.gnome_eval("global.get_window_actors().some((a) => a.meta_window.get_title() === "
                         "'Vortixa Gesture Overlay')")


# The window whose actor the shell's pick (what Mutter gives the pointer to) finds at each point, and whether
# Vortixa's overlay was mapped then.
PICKS = """(() => { const Meta = imports.gi.Meta; const mapped = global.get_window_actors().some((a) =>
    a.meta_window.get_title() === 'Vortixa Gesture Overlay');
    return {mapped, found: %s.map(([x, y]) => {
        for (let a = global.stage.get_actor_at_pos(imports.gi.Clutter.PickMode.REACTIVE, x, y); a; a = a.get_parent())
            if (a instanceof Meta.WindowActor) return a.meta_window.get_wm_class() || a.meta_window.get_title();
        return null; })}; })()"""
PICK_POINTS = [(640, 400), (900, 300), (100, 700)]


def picks_while_mapped(what):
    """Samples the shell's pick until one sample falls while the overlay is mapped; every sample must find the
    recorder, never the overlay."""
    samples = []

    def sampled_while_mapped():
        sample = tb.gnome_eval(PICKS % json.dumps(PICK_POINTS))
        samples.append(sample)
        tb.check(all(found == "wl-recorder" for found in sample["found"]),
                 f"{what}: the shell's pick at {PICK_POINTS} found {sample['found']} (overlay mapped: "
                 f"{sample['mapped']})")
        return sample["mapped"]
    tb.wait_until(sampled_while_mapped, 10, f"{what}: a pick while the overlay is mapped", interval=0)
    return samples


def click_reaches_recorder(pointer, at, what):
    """Moves GNOME's pointer to `at` in steps, as a hand does, until the recorder sees it there (motion or entry),
    then clicks; the recorder must see the press there."""
    presses = len(recorder_lines("button-press 1"))
    seen = len(tb.read_text(tb.out_path("recorder.log")).splitlines())
    target = [str(at[0]), str(at[1])]

    def arrived():
        return [line for line in tb.read_text(tb.out_path("recorder.log")).splitlines()[seen:]
                if line.split()[0] in ("motion", "enter") and line.split()[1:] == target]
    while (pointer.x, pointer.y) != at:
        step = (max(-40, min(40, at[0] - pointer.x)), max(-40, min(40, at[1] - pointer.y)))
        pointer.move_to(pointer.x + step[0], pointer.y + step[1])
    tb.wait_until(arrived, 10, f"{what}: the Wayland window's report of the pointer at {at} (its last lines: "
                  f"{tb.read_text(tb.out_path('recorder.log')).splitlines()[-5:]})")
    pointer.click("BTN_LEFT")

    def pressed_there():
        return [line for line in recorder_lines("button-press 1")[presses:] if line.split()[2:] == target]
    tb.wait_until(pressed_there, 10, f"{what}: the Wayland window's press at {at} (its last lines: "
                  f"{tb.read_text(tb.out_path('recorder.log')).splitlines()[-5:]})")


def main():
    if tb.COMPOSITOR != "gnome":
        print("skipped: this case runs XWayland windows under GNOME Shell")
        sys.exit(77)
    executable = tb.vortixa_executable()
    os.chmod("/dev/uinput", 0o666)
    mouse = tb.Mouse()
    pointer = tb.ShellPointer()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    try:
        tb.wait_until(lambda: mouse.name in tb.kernel_input_names(), 20, "the uinput mouse's device node")
        tb.open_devices_to_the_user()
        recorder = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/wl_recorder.py")],
                                    "recorder.log", env={"GDK_BACKEND": "wayland"})
        processes.append(recorder)
        tb.wait_until(lambda: recorder_lines("mapped"), 60, "the Wayland recorder window")
        tb.wait_until(lambda: any(w["app_id"] == "wl-recorder" and w["rect"] == {"x": 0, "y": 0, "width": 1280,
                                                                                  "height": 800}
                                  for w in tb.windows()), 20, "the recorder full screen")
        pointer.home()
        click_reaches_recorder(pointer, (300, 300), "before Vortixa")
        # Without the extension first (an earlier case in the same guest may have enabled it).
        tb.gnome_eval(f"imports.ui.main.extensionManager.disableExtension({json.dumps(UUID)})")
        tb.wait_until(lambda: extension_state() != STATE_ENABLED, 30, "the extension disabled")

        tb.write_configuration(config_dir, corners_on)
        vortixa = tb.start_vortixa(executable, home, ["--autostart"], port=INSPECTOR_PORT, twin_of=mouse)
        processes.append(vortixa)
        tb.while_running(vortixa, lambda: page_with_label("gesture-overlay"), 120, "the overlay page")
        corners = tb.wait_until(lambda: len(corner_windows()) >= 4 and corner_windows(), 60,
                                "Vortixa's four corner windows")
        print("corner windows:", corners)

        # The corners: black at the screen's corner, the Wayland window's grey inside the rounding.
        def corners_painted():
            tb.screenshot_ppm(tb.out_path("corners.ppm"), (0, 0, RADIUS, RADIUS))
            _, _, shot = read_ppm(tb.out_path("corners.ppm"))
            return shot(0, 0) == (0, 0, 0) and shot(2, 2) == (0, 0, 0) and shot(RADIUS - 1, RADIUS - 1) == GREY
        tb.wait_until(corners_painted, 20, "the painted top left corner")
        click_reaches_recorder(pointer, (2, 2), "inside the top left corner")
        click_reaches_recorder(pointer, (640, 400), "with the idle overlay")
        print("idle: the corners are painted; clicks at (2, 2) and (640, 400) reach the Wayland window")

        mouse.home()
        mouse.move_to(640, 400, step=20)
        tb.click_until_listening(mouse, config_dir)

        # A V, held half way while its trail shows.
        mouse.home()
        stroke = tb.v_stroke((300, 200))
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
            tb.screenshot_ppm(tb.out_path("during-stroke.ppm"))
            _, _, shot = read_ppm(tb.out_path("during-stroke.ppm"))
            on_trail = [p for p in drawn if any(differs(shot(p[0] + dx, p[1] + dy), GREY)
                                                for dx in (-2, 0, 2) for dy in (-2, 0, 2))]
            return len(on_trail) >= 0.8 * len(drawn) and on_trail
        on_trail = tb.wait_until(trail_on_screen, 20, "the trail on screen during the stroke", interval=0)

        for point in stroke[half:]:
            mouse.move_to(*point)
        mouse.button("BTN_RIGHT", False)
        captured = tb.wait_until(lambda: events("gesture-captured"), 20, "the V's gesture-captured event")
        tb.check(captured[-1]["matchedBinding"] == "V Gesture (New Tab)", f"the V was taken for {captured[-1]}")
        print(f"stroke: the trail on screen at {len(on_trail)} of {len(drawn)} path points; captured as "
              f"{captured[-1]['matchedBinding']!r}")
        # While the overlay is mapped (the trail, the card) Mutter may give it the pointer although its X input shape
        # stays empty (an open fault); once the card is gone the overlay is put away (unmapped) and nothing holds
        # the pointer.
        tb.wait_until(lambda: not overlay_mapped(), 30, "the overlay put away after the card")
        click_reaches_recorder(pointer, (900, 300), "after the card")
        click_reaches_recorder(pointer, (2, 2), "inside the top left corner after the card")
        click_reaches_recorder(pointer, (20, 2), "inside the top left corner's square after the card")
        print("after the card: clicks reach the Wayland window, in the corner and its square too")

        # With the extension: the overlay lets the pointer through while it shows the trail and the card.
        tb.gnome_eval(f"imports.ui.main.extensionManager.enableExtension({json.dumps(UUID)})")
        tb.wait_until(lambda: extension_state() == STATE_ENABLED, 30, "the extension enabled in the shell")
        click_reaches_recorder(pointer, (900, 300), "with the extension enabled")
        mouse.home()
        mouse.move_to(*stroke[0])
        captured_before = len(events("gesture-captured"))
        mouse.button("BTN_RIGHT", True)
        for point in stroke[1:half]:
            mouse.move_to(*point)
        during_stroke = picks_while_mapped("during the stroke")
        for point in stroke[half:]:
            mouse.move_to(*point)
        mouse.button("BTN_RIGHT", False)
        tb.wait_until(lambda: len(events("gesture-captured")) > captured_before, 20, "the second V's gesture-captured")
        tb.wait_until(lambda: events("gesture-hud"), 20, "the second V's card")
        during_card = picks_while_mapped("during the card")
        presses = len(recorder_lines("button-press 1"))
        pointer.move_to(905, 300)
        pointer.click("BTN_LEFT")
        tb.wait_until(lambda: [line for line in recorder_lines("button-press 1")[presses:]
                               if line.split()[2:] == ["905", "300"]], 10,
                      "the Wayland window's press at (905, 300) during the card")
        still_mapped = overlay_mapped()

        # The shell's pointer in step with the mouse, but elsewhere: the trail follows the shell's pointer.
        tb.wait_until(lambda: not overlay_mapped(), 30, "the overlay put away after the second card")
        mouse.home()
        mouse.move_to(*stroke[0])
        pointer.move_to(500, 250)
        offset = (500 - stroke[0][0], 250 - stroke[0][1])
        progress_before = len(events("gesture-progress"))
        captured_before = len(events("gesture-captured"))
        mouse.button("BTN_RIGHT", True)
        for point in stroke[1:]:
            mouse.move_to(*point)
            pointer.move_to(point[0] + offset[0], point[1] + offset[1])
        mouse.button("BTN_RIGHT", False)
        tb.wait_until(lambda: len(events("gesture-captured")) > captured_before, 20, "the third V's gesture-captured")
        trail = [(p["x"], p["y"]) for e in events("gesture-progress")[progress_before:] for p in e.get("points", [])]
        tb.check(trail, "no trail points for the third V")
        # From its first reading of the shell's pointer on, a few milliseconds into the stroke.
        later = trail[len(trail) // 4:]
        shifted = [(x + offset[0], y + offset[1]) for x, y in stroke]
        to_shell = sorted(distance_to_path(p, shifted) for p in later)
        to_mouse = sorted(distance_to_path(p, stroke) for p in later)
        print(f"trail with the shell's pointer {offset} px from the mouse's: {len(trail)} points; distance to the "
              f"shell pointer's path median {to_shell[len(to_shell) // 2]:.1f} px, max {to_shell[-1]:.1f} px; to "
              f"the mouse's own path median {to_mouse[len(to_mouse) // 2]:.1f} px")
        tb.check(to_shell[len(to_shell) // 2] <= 4,
                 f"the trail does not follow the shell's pointer: median {to_shell[len(to_shell) // 2]:.1f} px from "
                 f"its path, {to_mouse[len(to_mouse) // 2]:.1f} px from the mouse's")
        print(f"with the extension: the shell's pick found the recorder in {len(during_stroke)} samples during the stroke and {len(during_card)} "
              f"during the card; a click during the card reached the recorder (overlay still mapped after it: "
              f"{still_mapped})")
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        print("PASS gnome_xwayland_windows")
    finally:
        pointer.close()
        tb.end_case(processes, [mouse], config_dir)


if __name__ == "__main__":
    tb.run_case("gnome_xwayland_windows", main)
