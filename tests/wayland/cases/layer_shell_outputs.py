#!/usr/bin/env python3
"""Vortixa's overlay on two outputs under sway's layer shell: a V that begins on the first output and ends on the
second draws its whole trail on both (a screenshot while the button is down; the trail's points within a few
pixels of the pointer's path), and its card where the stroke began, nothing on the other output; strokes on the
second output with the compositor's pointer acceleration end where the pointer really is (the surface there reads
the pointer); the overlay takes no keyboard focus and lets a click through on both outputs; one web process serves
the overlay on one output and on two.

A session with one output gets its second while Vortixa runs (`swaymsg create_output`), so the overlay follows an
output that comes; with two from the start (scripts/wayland-testbed.sh --outputs 2) it covers both from start-up.
sway 1.7 cannot disable or remove a headless output, so an output that goes is not tried here, and the created one
stays for the cases after this one (the keyboard focus goes back to the first output). That web process's memory
with one overlay surface and with two is a benchmark's (bench/wayland/overlay_memory.py).

Runs as root inside the test bed (scripts/wayland-testbed.sh --suite). Vortixa is build/src/vortixa of the
checkout, or $VORTIXA_EXECUTABLE, started as a login launch with a fresh home and its own session bus. Files:
vortixa.log, recorder-1.log and recorder-2.log (what the grey window on each output received), during-stroke.ppm,
card.ppm.
"""
import json
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402
from layer_shell_desktop import GREY, INSPECTOR_PORT, differs, distance_to_path, events, read_ppm  # noqa: E402

WIDTH, HEIGHT = tb.SCREEN
SECOND = "HEADLESS-2"


def outputs():
    return [o for o in json.loads(tb.swaymsg("-t", "get_outputs", "-r")) if o.get("active")]


def overlay_labels():
    """The labels of the overlay pages the inspector lists."""
    labels = []
    for path in tb.inspector_pages(INSPECTOR_PORT):
        try:
            page = tb.InspectorPage(INSPECTOR_PORT, path)
        except (OSError, tb.CaseFailure):
            continue
        try:
            label = page.evaluate("window.__VORTIXA_IPC__ ? window.__VORTIXA_IPC__.label : ''")
            if label and label.startswith("gesture-overlay"):
                labels.append(label)
        except tb.CaseFailure:
            pass
        finally:
            page.close()
    return sorted(labels)


def lines(log, prefix):
    """The whole lines of `log` that start with `prefix` (not the one the recorder is still writing)."""
    text = tb.read_text(tb.out_path(log))
    return [line for line in text[:text.rfind("\n") + 1].splitlines() if line.startswith(prefix)]


def shared_web_process(vortixa):
    """The one web process every page of a login launch shares, and the program's own process (or None): their
    process ids."""
    named = {pid: tb.read_text(f"/proc/{pid}/cmdline").replace("\0", " ") for pid in tb.descendants(vortixa.pid)}
    web = [pid for pid, line in named.items() if "WebKitWebProcess" in line]
    program = [pid for pid, line in named.items() if line.split(" ")[0].endswith("/vortixa")]
    tb.check(len(web) == 1, f"expected the one shared web process of a login launch, found {named}")
    return web[0], program[0] if program else None


def start(executable, home, mouse, processes):
    """A grey window on the first output, and over it Vortixa (a login launch with `home`) once its listener answers;
    both go into `processes`. Returns Vortixa's process."""
    tb.swaymsg("focus", "output", outputs()[0]["name"])
    first = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/wl_recorder.py")],
                             "recorder-1.log", env={"GDK_BACKEND": "wayland"})
    processes.append(first)
    tb.wait_until(lambda: lines("recorder-1.log", "mapped"), 60, "the grey window on the first output")
    vortixa = tb.start_vortixa(executable, home, ["--autostart"], port=INSPECTOR_PORT, twin_of=mouse)
    processes.append(vortixa)
    tb.while_running(vortixa, overlay_labels, 120, "the overlay page")
    mouse.home()
    mouse.move_to(640, 400, step=10)
    tb.click_until_listening(mouse, os.path.join(home["XDG_CONFIG_HOME"], "Vortixa"))
    return vortixa


def add_second_output():
    """The second output, made while Vortixa runs (`swaymsg create_output`)."""
    tb.swaymsg("create_output")
    tb.wait_until(lambda: any(o["name"] == SECOND for o in outputs()), 20, f"the new output {SECOND}")


def main():
    if tb.COMPOSITOR != "sway":
        print("skipped: this case needs sway's headless outputs")
        sys.exit(77)
    executable = tb.vortixa_executable()
    os.chmod("/dev/uinput", 0o666)
    mouse, keyboard = tb.Mouse(), tb.Keyboard()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    try:
        mouse.wait_seen()
        tb.open_devices_to_the_user()
        tb.pointer_speed("flat", 0)
        started_with = len(outputs())
        tb.check(started_with <= 2, f"expected one or two outputs, found {[o['name'] for o in outputs()]}")
        vortixa = start(executable, home, mouse, processes)
        if started_with == 1:
            tb.check(overlay_labels() == ["gesture-overlay"], f"one output, overlay pages {overlay_labels()}")
            shared_web_process(vortixa)
            add_second_output()
        names = [o["name"] for o in outputs()]
        tb.check(len(names) == 2, f"expected two outputs, found {names}")
        rects = {o["name"]: o["rect"] for o in outputs()}
        print("outputs:", rects, "(the second made while Vortixa ran)" if started_with == 1 else "")
        tb.check(rects[names[1]] == {"x": WIDTH, "y": 0, "width": WIDTH, "height": HEIGHT},
                 f"the second output is not to the right of the first: {rects}")
        # The stroke below tells whether the second output shows the overlay; its page must have loaded by then.
        try:
            tb.wait_until(lambda: overlay_labels() == ["gesture-overlay", "gesture-overlay-1"], 120,
                          "an overlay page for the second output")
        except tb.CaseFailure as failure:
            print(failure)
        print("overlay pages:", overlay_labels())

        tb.swaymsg("focus", "output", names[1])
        second = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/wl_recorder.py")],
                                  "recorder-2.log", env={"GDK_BACKEND": "wayland"})
        processes.append(second)
        tb.wait_until(lambda: lines("recorder-2.log", "mapped"), 60, "the grey window on the second output")
        tb.swaymsg("focus", "output", names[0])
        recorder = tb.wait_until(lambda: [w for w in tb.windows() if w["app_id"] == "wl-recorder" and
                                          w["rect"]["x"] < WIDTH], 10, "the first output's grey window")[0]
        tb.focus(recorder)
        managed = [w for w in tb.windows() if w["name"] and "Vortixa" in w["name"]]
        tb.check(not managed, f"a Vortixa window is managed as an ordinary window: {managed}")

        # A V that begins on the first output and ends on the second, with a screenshot while the button is down.
        mouse.home()
        stroke = tb.v_stroke((1200, 250))
        tb.check(stroke[0][0] < WIDTH < stroke[-1][0], f"the V does not cross the outputs' edge: {stroke}")
        progress_before = len(events("gesture-progress"))
        mouse.move_to(*stroke[0])
        mouse.button("BTN_RIGHT", True)
        held = len(stroke) * 4 // 5
        for point in stroke[1:held]:
            mouse.move_to(*point)
        drawn = stroke[:held]
        tb.wait_until(lambda: [p for e in events("gesture-progress")[progress_before:] for p in e.get("points", [])
                               if p["x"] >= drawn[-2][0] - 8], 20, "the stroke's progress past the edge")
        path = drawn[2:-2]
        halves = (("first", [p for p in path if p[0] < WIDTH - 3]), ("second", [p for p in path if p[0] > WIDTH + 3]))
        tb.check(all(there for _, there in halves), f"the held part of the V does not reach both outputs: {path}")
        seen = []

        def trail_on_both():
            # Screenshots while the button stays down, until both pages have painted what was drawn (they paint
            # slowly in the emulated guest).
            tb.screenshot_ppm(tb.out_path("during-stroke.ppm"), (0, 0, 2 * WIDTH, HEIGHT))
            shot = read_ppm(tb.out_path("during-stroke.ppm"))[2]
            shown = [[p for p in there if any(differs(shot(p[0] + dx, p[1] + dy), GREY)
                                              for dx in (-2, 0, 2) for dy in (-2, 0, 2))] for _, there in halves]
            seen.append([len(hits) for hits in shown])
            return all(len(hits) >= 0.8 * len(there) for hits, (_, there) in zip(shown, halves)) and shot
        try:
            during = tb.wait_until(trail_on_both, 10, "the trail on both outputs", interval=0)
        except tb.CaseFailure:
            raise tb.CaseFailure("no screenshot during the stroke showed the trail at 80 % of the path's points on "
                                 f"both outputs ({[len(there) for _, there in halves]} points; shown, screenshot by "
                                 f"screenshot: {seen})")
        for (name, there), hits in zip(halves, seen[-1]):
            print(f"trail on the {name} output: shown at {hits} of {len(there)} path points")
        for point in stroke[held:]:
            mouse.move_to(*point)
        time.sleep(0.01)
        mouse.button("BTN_RIGHT", False)

        away = [(300, 650), (1000, 650), (WIDTH + 300, 650), (WIDTH + 1100, 150), (2 * WIDTH - 40, 700)]
        tb.check(all(during(*p) == GREY for p in away),
                 "the overlay darkens the desktop away from the trail: " + str([(p, during(*p)) for p in away]))
        points = [(p["x"], p["y"]) for e in events("gesture-progress")[progress_before:] for p in e.get("points", [])]
        gaps = sorted(distance_to_path(p, stroke) for p in points)
        print(f"trail: {len(points)} points, {sum(x >= WIDTH for x, _ in points)} on the second output; distance to "
              f"the pointer's path median {gaps[len(gaps) // 2]:.1f} px, max {gaps[-1]:.1f} px")
        tb.check(gaps[-1] <= 4, f"trail points up to {gaps[-1]:.1f} px from the pointer's path")

        # The card where the stroke began: on the first output, nothing of it on the second.
        captured = tb.wait_until(lambda: events("gesture-captured"), 20, "the V's gesture-captured event")
        tb.check(captured[-1]["matchedBinding"] == "V Gesture (New Tab)", f"the V was taken for {captured[-1]}")
        hud = tb.wait_until(lambda: events("gesture-hud"), 20, "the V's card")[-1]
        tb.check(hud.get("display") == {"x": 0.0, "y": 0.0, "width": float(WIDTH), "height": float(HEIGHT)},
                 f"the card's display is not the first output: {hud.get('display')}")
        grabs = []

        def card_on_screen():
            started = time.monotonic()
            tb.screenshot_ppm(tb.out_path("card.ppm"), (0, 0, 2 * WIDTH, 240))
            width, height, card = read_ppm(tb.out_path("card.ppm"))
            light = [(x, y) for x in range(0, width, 8) for y in range(0, height, 8) if min(card(x, y)) > 230]
            grabs.append((round(time.monotonic() - started, 2), len(light)))
            return len(light) > 50 and (card, light)
        found = None
        for attempt in range(4):
            if attempt:  # the emulated guest does not always get the 1.8 s card on screen in time
                mouse.draw(tb.v_stroke((1200 - 20 * attempt, 250)))
            try:
                found = tb.wait_until(card_on_screen, 5, "a card on screen", interval=0)
                break
            except tb.CaseFailure:
                continue
        print("card screenshots (seconds, light samples):", grabs)
        tb.check(found, "no card on screen after four Vs")
        card, light = found
        xs = [x for x, _ in light]
        print(f"card's light pixels from x {min(xs)} to {max(xs)}")
        tb.check(max(xs) < WIDTH and abs((min(xs) + max(xs)) / 2 - WIDTH / 2) < 40,
                 f"the card is not centred on the first output: x {min(xs)}..{max(xs)}")
        second_top = [(x, y) for x in range(WIDTH, 2 * WIDTH, 16) for y in range(0, 240, 16) if card(x, y) != GREY]
        tb.check(not second_top, f"the second output's top changed with the card: {second_top[:8]}")

        # The pointer on the second output, with the compositor's acceleration: each stroke's trail ends where the
        # pointer really is (the second output's surface reads it), where relative motion alone ends far away.
        before_errors, after_errors = [], []
        for stroke in ([(1600, 250), (1800, 450), (2000, 250), (1800, 150)],
                       [(1700, 500), (1900, 300), (1700, 150), (1550, 300)],
                       [(1600, 300), (1800, 150), (2000, 300), (2100, 500)]):
            tb.pointer_speed("flat", 0)
            mouse.home()
            mouse.move_to(*stroke[0], step=20, pause=0.002)
            tb.pointer_speed("adaptive", 0.3)
            known = len([p for e in events("gesture-progress") for p in e.get("points", [])])
            ends = len([e for e in events("gesture-progress") if e.get("phase") == "end"])
            mouse.button("BTN_RIGHT", True)
            # Quick enough for the acceleration to take the pointer well away from the relative motion, and long
            # enough (about a second) for the compositor's reports to come before the release.
            for point in stroke[1:]:
                mouse.move_to(*point, step=12, pause=0.02)
            mouse.button("BTN_RIGHT", False)
            tb.wait_until(lambda: len([e for e in events("gesture-progress") if e.get("phase") == "end"]) > ends, 20,
                          "the accelerated stroke's end")
            trail = [p for e in events("gesture-progress") for p in e.get("points", [])][known:]
            tb.check(trail, "no trail for the accelerated stroke")
            seen = len(lines("recorder-2.log", "motion"))
            deadline = time.monotonic() + 10
            while len(lines("recorder-2.log", "motion")) < seen + 2:
                tb.check(time.monotonic() < deadline, "the second output's window never saw the pointer after the "
                         "stroke")
                mouse._move(1, 0)
                mouse._move(-1, 0)
                time.sleep(0.2)
            x, y = (int(v) for v in lines("recorder-2.log", "motion")[-1].split()[1:3])
            real = (x + WIDTH, y)
            commanded, end = stroke[-1], (trail[-1]["x"], trail[-1]["y"])
            before_errors.append(((commanded[0] - real[0]) ** 2 + (commanded[1] - real[1]) ** 2) ** 0.5)
            after_errors.append(((end[0] - real[0]) ** 2 + (end[1] - real[1]) ** 2) ** 0.5)
        tb.pointer_speed("flat", 0)
        print("accelerated strokes on the second output, stroke end to the real pointer: relative motion alone "
              f"{[round(e) for e in before_errors]} px, the drawn trail {[round(e) for e in after_errors]} px")
        tb.check(sorted(before_errors)[1] > 40, f"the acceleration moved the pointer only {before_errors} px off")
        tb.check(sorted(after_errors)[1] <= 16, f"the trail ends {after_errors} px from the real pointer")

        # Never the keyboard, and click-through on both outputs once idle.
        focused = [w for w in tb.windows() if w.get("focused")]
        tb.check(focused and focused[0]["app_id"] == "wl-recorder", f"the keyboard focus went to {focused}")
        for log, at, local in (("recorder-1.log", (600, 700), (600, 700)),
                               ("recorder-2.log", (WIDTH + 600, 700), (600, 700))):
            before = len(lines(log, "button-press 1"))
            mouse.home()
            mouse.move_to(*at, step=20, pause=0.002)
            mouse.click("BTN_LEFT")
            press = tb.wait_until(lambda: lines(log, "button-press 1")[before:], 10, f"the click at {at}")
            tb.check(press[0].split()[2:] == [str(c) for c in local], f"the click at {at} arrived as {press[0]!r}")
        print("no keyboard focus taken; clicks through on both outputs")

        shared_web_process(vortixa)
        print("one web process for the overlay on both outputs")
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        print("PASS layer_shell_outputs")
    finally:
        try:
            tb.pointer_speed("flat", 0)
            tb.swaymsg("focus", "output", "HEADLESS-1")
        except subprocess.CalledProcessError:
            pass
        tb.end_case(processes, [mouse, keyboard], config_dir)


if __name__ == "__main__":
    tb.run_case("layer_shell_outputs", main)
