#!/usr/bin/env python3
"""Vortixa's own windows as layer-shell surfaces under sway or KWin, with its input through evdev: a V drawn with a
uinput mouse over a Wayland window shows its trail where the pointer is (a screenshot during the stroke; the trail's points
within a few pixels of the pointer's path), then its card, which darkens nothing away from itself; the screen
corners are painted black and let a click through to the window below; the scratchpad opens with the keyboard and
its text is on the clipboard after Escape; Shift with the right button draws ink and shows the drawing mode's
toolbar, whose exit button ends the mode; the settings note names what this session supports.

Runs as root inside the test bed (scripts/wayland-testbed.sh --suite). Vortixa is build/src/vortixa of the
checkout, or $VORTIXA_EXECUTABLE, started as a login launch (no settings window) with a fresh home and its own
session bus, the session choosing its backends. Files: vortixa.log (its output with the page events), recorder.log
(what the Wayland window under it received), during-stroke.ppm, card.ppm, corners.ppm, scratchpad.ppm,
drawing.ppm. Where the compositor gives no screenshots (the test bed's KWin with its default QPainter compositing)
the pixel checks are left out and the card is its event, the corners KWin's small windows; under KWin's OpenGL
compositing (VORTIXA_TESTBED_KWIN_COMPOSE=O2) the trail, corners and drawing are checked by their pixels, the card by
its event, and the accelerated strokes are left to the QPainter run.
"""
import json
import os
import re
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402

INSPECTOR_PORT = 9224
GREY = (128, 128, 128)
SCREEN = (1280, 800)


def read_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
    tb.check(match, f"{path} is no binary PPM")
    width, height = int(match.group(1)), int(match.group(2))
    pixels = data[match.end():]

    def pixel(x, y):
        offset = (y * width + x) * 3
        return tuple(pixels[offset:offset + 3])
    return width, height, pixel


def screenshot(name):
    tb.screenshot_ppm(tb.out_path(name))
    return read_ppm(tb.out_path(name))


def recorder_lines(prefix):
    # Whole lines only: the recorder may be writing the last one.
    return [line for line in tb.read_text(tb.out_path("recorder.log")).split("\n")[:-1] if line.startswith(prefix)]


def events(name):
    found = []
    for line in tb.read_text(tb.out_path("vortixa.log")).splitlines():
        if line.startswith(f"event {name} "):
            try:
                found.append(json.loads(line[len(f"event {name} "):]))
            except json.JSONDecodeError:
                continue
    return found


def page_with_label(label):
    for path in tb.inspector_pages(INSPECTOR_PORT):
        try:
            page = tb.InspectorPage(INSPECTOR_PORT, path)
        except (OSError, tb.CaseFailure):
            continue
        try:
            if page.evaluate("window.__VORTIXA_IPC__ ? window.__VORTIXA_IPC__.label : ''") == label:
                return page
        except tb.CaseFailure:
            pass
        page.close()
    return None


def invoke(page, command, args=None):
    """Runs a native command through the page's bridge and waits for its answer."""
    page.evaluate("window.__answer = undefined; window.__VORTIXA_IPC__.invoke(%s, %s).then("
                  "(v) => { window.__answer = {ok: v === undefined ? null : v}; },"
                  "(e) => { window.__answer = {error: String(e)}; }); true" % (json.dumps(command), json.dumps(args or {})))
    answer = tb.wait_until(lambda: page.evaluate("window.__answer === undefined ? null : window.__answer"), 30,
                           f"the answer to {command}")
    tb.check("error" not in answer, f"{command} failed: {answer}")
    return answer["ok"]


def distance_to_path(point, path):
    """How far `point` is from the polyline `path`."""
    px, py = point
    best = float("inf")
    for (ax, ay), (bx, by) in zip(path, path[1:]):
        dx, dy = bx - ax, by - ay
        length = dx * dx + dy * dy
        t = 0 if length == 0 else max(0, min(1, ((px - ax) * dx + (py - ay) * dy) / length))
        cx, cy = ax + t * dx, ay + t * dy
        best = min(best, ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5)
    return best


def differs(pixel, reference, by=24):
    return max(abs(a - b) for a, b in zip(pixel, reference)) > by


def main():
    if tb.COMPOSITOR == "gnome":
        print("skipped: GNOME Shell offers no layer shell (gnome_shell_extension covers GNOME)")
        sys.exit(77)
    executable = tb.vortixa_executable()
    os.chmod("/dev/uinput", 0o666)
    mouse, keyboard = tb.Mouse(), tb.Keyboard()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    try:
        # Only once udev has handled the new devices (the compositor lists them then): an earlier mode would be
        # taken back, leaving the keyboard unreadable to Vortixa.
        mouse.wait_seen()
        tb.wait_until(lambda: keyboard.name in tb.input_names(), 20, "the compositor to list the uinput keyboard")
        tb.open_devices_to_the_user()
        recorder = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/wl_recorder.py")],
                                    "recorder.log", env={"GDK_BACKEND": "wayland"})
        processes.append(recorder)
        tb.wait_until(lambda: recorder_lines("mapped"), 60, "the Wayland recorder window")
        vortixa = tb.start_vortixa(executable, home, ["--autostart"], port=INSPECTOR_PORT, twin_of=mouse)
        processes.append(vortixa)
        overlay = tb.while_running(vortixa, lambda: page_with_label("gesture-overlay"), 120, "the overlay page")
        # KWin starts every new pointer, the twin too, with its adaptive acceleration.
        tb.pointer_speed("flat", 0)
        managed = [w for w in tb.windows() if w["name"] and "Vortixa" in w["name"] and w.get("normal", True)]
        tb.check(not managed, f"a Vortixa window is managed as an ordinary window: {managed}")
        mouse.home()
        mouse.move_to(640, 400, step=10)
        tb.click_until_listening(mouse, config_dir)
        tb.focus(next(w for w in tb.windows() if w["app_id"] == "wl-recorder"))

        shots = tb.can_screenshot()
        # KWin's OpenGL compositing through llvmpipe in the emulated guest (VORTIXA_TESTBED_KWIN_COMPOSE=O2) gives
        # screenshots, but a grab takes up to 3 s, longer than a card shows, and its pointer reports reach the
        # overlay late: there the trail, corners and drawing are checked by their pixels, the card by its event.
        slow_paint = tb.COMPOSITOR == "kwin" and os.environ.get("VORTIXA_TESTBED_KWIN_COMPOSE") == "O2"
        # The V, with a screenshot while the button is still down.
        mouse.home()
        stroke = tb.v_stroke((400, 250))
        mouse.move_to(*stroke[0])
        mouse.button("BTN_RIGHT", True)
        half = len(stroke) // 2 + 4
        for point in stroke[1:half]:
            mouse.move_to(*point)
        tb.wait_until(lambda: sum(len(e.get("points", [])) for e in events("gesture-progress")) > 20, 20,
                      "the stroke's progress events")
        drawn = stroke[:half]
        on_trail = []
        during = None
        if shots:
            seen = []

            def trail_on_screen():
                # Screenshots while the button stays down, until the page has painted what was drawn (it paints
                # slowly in the emulated guest).
                shot = screenshot("during-stroke.ppm")[2]
                hits = [p for p in drawn[2:-2] if any(differs(shot(p[0] + dx, p[1] + dy), GREY)
                                                      for dx in (-2, 0, 2) for dy in (-2, 0, 2))]
                seen.append(len(hits))
                return len(hits) >= 0.8 * len(drawn[2:-2]) and (shot, hits)
            try:
                during, on_trail = tb.wait_until(trail_on_screen, 10, "the trail on screen", interval=0)
            except tb.CaseFailure:
                tb.check(False, f"no screenshot during the stroke showed the trail at 80 % of the {len(drawn[2:-2])} "
                         f"points of the pointer's path (points shown, screenshot by screenshot: {seen})")
        for point in stroke[half:]:
            mouse.move_to(*point)
        time.sleep(0.01)
        mouse.button("BTN_RIGHT", False)
        if during:
            away = [(1000, 650), (150, 650), (1100, 150)]
            tb.check(all(during(*p) == GREY for p in away), "the overlay darkens the desktop away from the trail: " +
                     str([during(*p) for p in away]))
        points = [(p["x"], p["y"]) for e in events("gesture-progress") for p in e.get("points", [])]
        tb.check(points, "no stroke points in the progress events")
        gaps = sorted(distance_to_path(p, stroke) for p in points)
        print(f"trail: {len(points)} points; distance to the pointer's path median {gaps[len(gaps) // 2]:.1f} px, "
              f"max {gaps[-1]:.1f} px; screenshot shows it at {len(on_trail)}/{len(drawn[2:-2])} path points"
              if during else f"trail: {len(points)} points; distance to the pointer's path median "
              f"{gaps[len(gaps) // 2]:.1f} px, max {gaps[-1]:.1f} px (no screenshot)")
        tb.check(gaps[-1] <= 4, f"trail points up to {gaps[-1]:.1f} px from the pointer's path")

        # The card, and nothing darkened away from it.
        captured = tb.wait_until(lambda: events("gesture-captured"), 20, "the V's gesture-captured event")
        print("captured:", json.dumps(captured[-1])[:200])
        tb.check(captured[-1]["matchedBinding"] == "V Gesture (New Tab)", f"the V was taken for {captured[-1]}")
        if not shots or slow_paint:
            cards = tb.wait_until(lambda: events("gesture-hud"), 20, "the V's card")
            print("card (no screenshot):", [e.get("title") for e in cards])
        else:
            grabs = []

            def card_on_screen():
                # The top half only, where the card shows: a smaller grab is quicker, and the card shows for 1.8 s.
                started = time.monotonic()
                tb.screenshot_ppm(tb.out_path("card.ppm"), (0, 0, 1280, 400))
                width, height, card = read_ppm(tb.out_path("card.ppm"))
                # The card: a light box above the stroke, where the trail is thin and coloured. The pointer, white
                # where the stroke ended, is in the grab too.
                light = [(x, y) for x in range(0, width, 8) for y in range(0, height, 8) if min(card(x, y)) > 230
                         and not (abs(x - mouse.x) <= 24 and abs(y - mouse.y) <= 32)]
                grabs.append((round(time.monotonic() - started, 2), len(light)))
                return len(light) > 50 and (card, light)
            # The V's card shows for 1.8 s, which the emulated guest does not always get on screen in time (WebKit
            # paints slowly there): up to three more Vs until one card is seen.
            found = None
            for attempt in range(4):
                if attempt:
                    mouse.draw(tb.v_stroke((400 + 40 * attempt, 250)))
                try:
                    found = tb.wait_until(card_on_screen, 5, "a card on screen", interval=0)
                    break
                except tb.CaseFailure:
                    continue
            print("card screenshots (seconds, light samples):", grabs)
            tb.check(found, "no card on screen after four Vs")
            card, light = found
            print("cards:", [e.get("title") for e in events("gesture-hud")])
            xs, ys = [x for x, _ in light], [y for _, y in light]
            box = (min(xs), min(ys), max(xs), max(ys))
            tb.check(box[2] - box[0] < 400 and box[3] - box[1] < 150, f"the card's light box spans {box}")
            # Nothing of the desktop darkened away from the card and its shadow (80 px; the trail is lower down).
            away = [(x, y) for x in range(0, 1280, 16) for y in range(0, 400, 16)
                    if (x < box[0] - 80 or x > box[2] + 80 or y > box[3] + 80) and y < 230]
            darkened = [(x, y, card(x, y)) for x, y in away if card(x, y) != GREY]
            tb.check(not darkened, f"the desktop away from the card changed: {darkened[:8]}")
            print(f"card on screen within {box}; {len(away)} pixels away from it unchanged")

        # The screen corners: black in the corners, the window below still gets a click there.
        width, height = SCREEN
        invoke(overlay, "save_screen_corners", {"enabled": True, "radius": 24})
        if shots:
            tb.wait_until(lambda: screenshot("corners.ppm")[2](0, 0) == (0, 0, 0), 20, "the painted top-left corner")
            _, _, corners = screenshot("corners.ppm")
            for x, y in [(0, 0), (width - 1, 0), (0, height - 1), (width - 1, height - 1)]:
                tb.check(corners(x, y) == (0, 0, 0), f"corner pixel ({x}, {y}) is {corners(x, y)}, not black")
            for x, y in [(24, 24), (width - 25, 24), (300, 0), (0, 300)]:
                tb.check(corners(x, y) == GREY, f"({x}, {y}) inside the rounded corner is {corners(x, y)}")
        else:
            # KWin lists layer-shell surfaces among its windows: four small ones in the corners.
            small = tb.wait_until(lambda: [w["rect"] for w in tb.windows() if w["app_id"] == "vortixa" and
                                           w["rect"]["width"] <= 64 and w["rect"]["height"] <= 64][3:] and
                                  [w["rect"] for w in tb.windows() if w["app_id"] == "vortixa" and
                                   w["rect"]["width"] <= 64], 20, "four corner surfaces in KWin's windows")
            print("corner surfaces:", small)
        before = len(recorder_lines("button-press 1"))
        # KWin's top-left corner is a screen edge with an action of its own: the bottom-left one there.
        corner = (2, 2) if tb.COMPOSITOR == "sway" else (2, height - 3)
        mouse.move_to(*corner)
        mouse.click("BTN_LEFT")
        press = tb.wait_until(lambda: recorder_lines("button-press 1")[before:], 10,
                              "the click in the corner at the window below")
        tb.check(press[0].split()[2:] == [str(c) for c in corner], f"the corner click arrived as {press[0]!r}")
        print("corners: painted and click-through")

        # The scratchpad: opened, typed into, Escape copies its text.
        scratchpad_failure = None
        invoke(overlay, "open_scratchpad")
        pad = tb.wait_until(lambda: page_with_label("scratchpad"), 60, "the scratchpad page")
        # A failure here is kept for the end, so that one run also tells what the drawing mode does.
        try:
            tb.wait_until(lambda: pad.evaluate("document.hasFocus() && !!document.activeElement && "
                                               "document.activeElement.tagName === 'TEXTAREA'"), 20,
                          "the scratchpad's text area with the keyboard focus")
            for key in ("KEY_H", "KEY_E", "KEY_L", "KEY_L", "KEY_O"):
                keyboard.chord(key)
            tb.wait_until(lambda: pad.evaluate("document.activeElement.value") == "hello", 10,
                          "the typed text in the scratchpad")
            if shots:
                screenshot("scratchpad.ppm")
            keyboard.chord("KEY_ESC")
            pasted = tb.wait_until(lambda: tb.run_as_user("timeout", "5", "wl-paste", "--no-newline",
                                                          check_status=False).stdout == "hello" and "hello", 20,
                                   "the scratchpad's text on the clipboard")
            print(f"scratchpad: {pasted!r} on the clipboard after Escape")
        except tb.CaseFailure as failure:
            scratchpad_failure = failure
            print(f"scratchpad FAILED: {failure}; the windows: {tb.windows()}", flush=True)
            keyboard.chord("KEY_ESC")

        # The drawing mode (Shift with the right button): ink on the overlay, the toolbar centred 78 px above the
        # output's bottom edge, and its exit button ends the mode. The kernel has Shift queued for Vortixa before
        # the button is even written, so the stroke follows the key at once.
        e = keyboard.ecodes
        captures_before = len(events("gesture-captured"))
        keyboard.device.write(e.EV_KEY, e.KEY_LEFTSHIFT, 1)
        keyboard.device.syn()
        mouse.draw([(500 + 10 * k, 600) for k in range(30)])
        keyboard.device.write(e.EV_KEY, e.KEY_LEFTSHIFT, 0)
        keyboard.device.syn()

        def drawn_or_captured():
            if any(p.get("phase") == "draw-end" for p in events("gesture-progress")):
                return "drawn"
            return len(events("gesture-captured")) > captures_before and "captured as a gesture"
        outcome = tb.wait_until(drawn_or_captured, 20, "the drawing stroke's end")
        unread = [line for line in tb.read_text(tb.out_path("vortixa.log")).splitlines() if "cannot read" in line]
        tb.check(outcome == "drawn", f"the Shift stroke was read as a plain gesture, not as drawing; {unread}")
        # The toolbar: 336 × 50, its exit button ("Clear & Exit") at its right end.
        toolbar = (round((width - 336) / 2), height - 78, 336, 50)
        exit_button = (toolbar[0] + toolbar[2] - 28, toolbar[1] + 25)

        def toolbar_shown():
            _, _, shot = screenshot("drawing.ppm")
            inside = [shot(x, y) for x in range(toolbar[0] + 8, toolbar[0] + toolbar[2] - 8, 8)
                      for y in range(toolbar[1] + 6, toolbar[1] + 44, 4)]
            ink = [shot(x, 600) for x in range(520, 780, 10)]
            return (sum(pixel != GREY for pixel in inside) > len(inside) // 2 and
                    sum(pixel != GREY for pixel in ink) > len(ink) // 2 and shot)
        if shots:
            shot = tb.wait_until(toolbar_shown, 20, "the toolbar and the ink on screen", interval=0)
            tb.check(all(shot(x, y) == GREY for x, y in [(200, 400), (1000, 400), (640, 300)]),
                     "the drawing mode darkens the desktop away from its ink and toolbar")
        mouse.move_to(*exit_button)
        deadline = time.monotonic() + 30
        while not any(p.get("phase") == "draw-exit" for p in events("gesture-progress")):
            tb.check(time.monotonic() < deadline, "the toolbar's button did not end the drawing mode")
            mouse.click("BTN_LEFT")
            time.sleep(0.5)
        print("drawing mode: " + ("ink and toolbar shown" if shots else "drawn (no screenshot)") +
              ", its exit button ended the mode")

        if slow_paint:
            print("accelerated strokes: left out under OpenGL compositing, where KWin's pointer reports reach the "
                  "overlay too late in the emulated guest (the suite's QPainter run checks them)")
        else:
            # With the compositor's pointer acceleration the pointer goes further than the mice's relative motion says: the
            # commanded path is what following that motion alone draws, the trail what Vortixa drew. Where the
            # recorder then sees the pointer (a move right and back) is where it really is.
            tb.pointer_speed("adaptive", 0.3)
            before_errors, after_errors = [], []
            strokes = ([(200, 200), (300, 300), (400, 200)], [(400, 300), (300, 220), (200, 320)],
                       [(200, 300), (300, 180), (400, 300)], [(250, 200), (400, 220), (350, 320)])
            for stroke in strokes:
                mouse.home()
                mouse.move_to(*stroke[0], step=3)
                known = len([p for e in events("gesture-progress") for p in e.get("points", [])])
                ends = len([e for e in events("gesture-progress") if e.get("phase") == "end"])
                mouse.button("BTN_RIGHT", True)
                # At a hand's pace (a stroke of about a second): the compositor's first report of the pointer takes
                # a main-loop hop and a frame, which in the emulated guest is longer than a flick.
                for point in stroke[1:]:
                    mouse.move_to(*point, step=6, pause=0.02)
                released_at = len(recorder_lines(""))
                mouse.button("BTN_RIGHT", False)
                tb.wait_until(lambda: len([e for e in events("gesture-progress") if e.get("phase") == "end"]) > ends, 20,
                              "the accelerated stroke's end")
                trail = [p for e in events("gesture-progress") for p in e.get("points", [])][known:]
                tb.check(trail, "no trail for the accelerated stroke")
                # The overlay holds the pointer during the stroke (the recorder's "leave") and lets it go a frame after
                # the release: where the recorder has it again, entered at or moved to (small moves right and back), is
                # where it really is. GTK hands a window its motion on a frame of its own, which KWin need not give a
                # window nothing changed on, so the entry alone may be all the recorder says.
                def seen_again():
                    after = recorder_lines("")[released_at:]
                    if "leave" in after:
                        after = after[len(after) - after[::-1].index("leave"):]
                    return next((line for line in reversed(after) if line.startswith(("enter ", "motion "))), None)

                deadline = time.monotonic() + 10
                while not seen_again():
                    tb.check(time.monotonic() < deadline, "the recorder never saw the pointer after the stroke (its "
                             f"last lines: {tb.read_text(tb.out_path('recorder.log')).splitlines()[-6:]})")
                    mouse._move(1, 0)
                    mouse._move(-1, 0)
                    time.sleep(0.2)
                real = seen_again().split()[1:]
                real = (int(real[0]), int(real[1]))
                commanded, drawn = stroke[-1], (trail[-1]["x"], trail[-1]["y"])
                before_errors.append(((commanded[0] - real[0]) ** 2 + (commanded[1] - real[1]) ** 2) ** 0.5)
                after_errors.append(((drawn[0] - real[0]) ** 2 + (drawn[1] - real[1]) ** 2) ** 0.5)
            print("accelerated strokes, stroke end to the real pointer: relative motion alone "
                  f"{[round(e) for e in before_errors]} px, the drawn trail {[round(e) for e in after_errors]} px")
            # Most strokes end within a stroke's last moves of the pointer (the compositor's reports come a main-loop
            # hop late); relative motion alone ends hundreds of pixels away.
            tb.check(sorted(after_errors)[len(after_errors) // 2] <= 16,
                     f"the trail ends {sorted(after_errors)} px from the real pointer")
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        if scratchpad_failure:
            raise scratchpad_failure
        print("PASS layer_shell_desktop")
    finally:
        # The flat pointer speed the test bed's configuration sets, for the cases after this one.
        try:
            tb.pointer_speed("flat", 0)
        except subprocess.CalledProcessError:
            pass
        tb.end_case(processes, [mouse, keyboard], config_dir)


if __name__ == "__main__":
    tb.run_case("layer_shell_desktop", main)
