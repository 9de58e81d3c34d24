#!/usr/bin/env python3
"""How far the trail Vortixa draws is from the pointer the compositor shows, with sway's pointer acceleration on
(run inside the Wayland test bed as root):

    scripts/wayland-testbed.sh --root -- python3 tests/wayland/evdev/pointer_drift.py [STROKES [x11|wayland ...]]

For each windows backend (VORTIXA_WINDOWS=x11: positions followed from the mice's relative motion only;
VORTIXA_WINDOWS=wayland: the layer-shell overlay reads the pointer while a stroke is drawn) Vortixa starts over a
fullscreen Wayland client that prints where the compositor puts the pointer; strokes of random shape are drawn at
accelerated speed, and each stroke's last trail point (its gesture-progress events) is compared with where the
client then sees the pointer. Prints the median and the largest distance per backend; writes drift.json."""
import json
import os
import random
import statistics
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402

TWIN_PREFIX = "Vortixa pass-through: "


def motions():
    return [line.split() for line in tb.read_text(tb.out_path("recorder.log")).splitlines()
            if line.startswith("motion ")]


def pointer_now(mouse):
    """Where the compositor has the pointer: a move to the right and back, as the client below reports it."""
    before = len(motions())
    mouse._move(1, 0)
    mouse._move(-1, 0)
    seen = tb.wait_until(lambda: motions()[before:] if len(motions()) >= before + 2 else None, 10,
                         "the recorder's report of the pointer")
    return int(seen[-1][1]), int(seen[-1][2])


def trail_points(log):
    points = []
    for line in tb.read_text(log).splitlines():
        if line.startswith("event gesture-progress "):
            points += [(p["x"], p["y"]) for p in json.loads(line[len("event gesture-progress "):])["points"]]
    return points


def measure(windows, strokes, mouse, rng):
    home = tb.fresh_home("vortixa-home.")
    log_name = f"vortixa-{windows}.log"
    vortixa = tb.start_as_user(["dbus-run-session", "--", os.path.join(tb.SOURCE, "build/src/vortixa"),
                                "--autostart"], log_name,
                               env={**home, "VORTIXA_PRINT_EVENTS": "1", "VORTIXA_WINDOWS": windows})
    try:
        tb.wait_until(lambda: any(n.startswith(TWIN_PREFIX) for n in tb.sway_input_names()), 60, "the twin")
        # Right clicks until the listener answers one (debug.log), which it does once the pipeline runs.
        debug_log = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa", "debug.log")
        mouse.move_to(640, 400, step=10)
        deadline = time.monotonic() + 120
        while "] input-" not in tb.read_text(debug_log):
            tb.check(time.monotonic() < deadline, "Vortixa's listener never answered a right click: " +
                     tb.read_text(debug_log)[-2000:])
            mouse.click()
            time.sleep(0.5)
        distances = []
        for _ in range(strokes):
            # A stroke from somewhere in the middle, in steps of 6 to 14 px every 4 ms (fast enough to accelerate).
            points = [(rng.randint(300, 900), rng.randint(200, 600))]
            for _ in range(rng.randint(3, 6)):
                points.append((max(50, min(1230, points[-1][0] + rng.randint(-250, 250))),
                               max(50, min(750, points[-1][1] + rng.randint(-200, 200)))))
            before = len(trail_points(tb.out_path(log_name)))
            mouse.move_to(*points[0], step=10)
            mouse.button("BTN_RIGHT", True)
            for point in points[1:]:
                mouse.move_to(*point, step=rng.randint(6, 14))
            mouse.button("BTN_RIGHT", False)
            tb.wait_until(lambda: len(trail_points(tb.out_path(log_name))) > before + 10, 10, "the stroke's trail")
            time.sleep(0.3)  # the last progress event follows the release
            trail = trail_points(tb.out_path(log_name))
            real = pointer_now(mouse)
            drawn = trail[-1]
            distances.append(((drawn[0] - real[0]) ** 2 + (drawn[1] - real[1]) ** 2) ** 0.5)
            # The stroke's card and any replayed click settle before the next one.
            time.sleep(2.2)
        return distances
    finally:
        tb.stop_tree(vortixa)


def main():
    strokes = int(sys.argv[1]) if len(sys.argv) > 1 else 12
    modes = sys.argv[2:] or ["x11", "wayland"]
    os.chmod("/dev/uinput", 0o666)
    mouse = tb.Mouse()
    for node in os.listdir("/dev/input"):
        if node.startswith("event"):
            os.chmod(os.path.join("/dev/input", node), 0o644)
    recorder = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/wl_recorder.py")],
                                "recorder.log", env={"GDK_BACKEND": "wayland"})
    try:
        mouse.wait_seen_by_sway()
        mouse.home()
        tb.wait_until(lambda: "mapped" in tb.read_text(tb.out_path("recorder.log")), 60, "the recorder")
        results = {}
        for windows in modes:
            # sway's adaptive acceleration on every pointer, the twins included.
            tb.swaymsg("input", "type:pointer", "accel_profile", "adaptive")
            tb.swaymsg("input", "type:pointer", "pointer_accel", "0.6")
            distances = measure(windows, strokes, mouse, random.Random(7))
            results[windows] = distances
            print(f"VORTIXA_WINDOWS={windows}: trail end to pointer, {len(distances)} strokes: median "
                  f"{statistics.median(distances):.1f} px, max {max(distances):.1f} px", flush=True)
        with open(tb.out_path("drift.json"), "w") as f:
            json.dump(results, f)
    finally:
        tb.stop(recorder)
        mouse.close()


if __name__ == "__main__":
    try:
        main()
    except tb.CaseFailure as failure:
        print(f"FAIL pointer_drift: {failure}")
        sys.exit(1)
