#!/usr/bin/env python3
"""Vortixa's layer-shell surfaces when an output goes while it runs (a monitor unplugged, a laptop lid closed),
under KWin with two outputs side by side (scripts/wayland-testbed.sh --compositor kwin --outputs 2): the second is
disabled through KDE's output management (kscreen-doctor), which takes its wl_output away as an unplug does, and
the compositor closes the layer surfaces on it.

With the screen corners on, a V across both outputs shows the overlay on both (a page and a surface for each);
then the second output goes, and Vortixa keeps running without a GTK or GDK critical or warning, its overlay and
corner surfaces are those of the remaining output only (KWin's windows), a V there runs, and a corner still lets a
click through to the window below. Then, with the output back: the drawing mode's toolbar open on the second
output when it goes again, and after it the scratchpad, opened with the pointer last on the second output and
typed into: Vortixa must not crash, the toolbar ends up on the remaining output or gone, and the scratchpad shows
on the remaining output with its text, or closes as closing it by hand does (its text on the clipboard).

Runs as root inside the test bed; exits 77 without KWin and two outputs. Vortixa is build/src/vortixa of the
checkout, or $VORTIXA_EXECUTABLE, started as a login launch with a fresh home. Files: vortixa.log, recorder.log,
windows-*.json (KWin's windows at each step), outputs-*.json (kscreen-doctor's outputs).
"""
import json
import os
import re
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402
from layer_shell_desktop import INSPECTOR_PORT, events, invoke, page_with_label, recorder_lines  # noqa: E402
from layer_shell_outputs import overlay_labels  # noqa: E402

WIDTH, HEIGHT = tb.SCREEN
# What GLib's logging prints for GTK's, GDK's and GLib's own criticals and warnings (and the web process's).
COMPLAINT = re.compile(r"\b(CRITICAL|WARNING)\b|\*\*: ")


def kscreen(*args, check_status=True):
    return tb.run_as_user("timeout", "30", "kscreen-doctor", *args, check_status=check_status, timeout=40)


def outputs(tag=None):
    """kscreen-doctor's outputs: dicts with id, name, enabled, connected, pos and size."""
    answer = kscreen("-j").stdout
    listed = json.loads(answer[answer.index("{"):])["outputs"]
    if tag:
        with open(tb.out_path(f"outputs-{tag}.json"), "w") as f:
            json.dump(listed, f, indent=1)
    return listed


def enabled_outputs():
    return sorted((o for o in outputs() if o.get("enabled")), key=lambda o: o["pos"]["x"])


def vortixa_surfaces(tag):
    """Vortixa's layer surfaces among KWin's windows, by kind: overlays (an output's size), corners (small), others."""
    found = [w for w in tb.windows() if w["app_id"] == "vortixa"]
    with open(tb.out_path(f"windows-{tag}.json"), "w") as f:
        json.dump(found, f, indent=1)
    kinds = {"overlays": [], "corners": [], "others": []}
    for window in found:
        rect = window["rect"]
        if (rect["width"], rect["height"]) == (WIDTH, HEIGHT):
            kinds["overlays"].append(rect)
        elif rect["width"] <= 64 and rect["height"] <= 64:
            kinds["corners"].append(rect)
        else:
            kinds["others"].append(window)
    return kinds


def on_first(rect):
    return rect["x"] >= 0 and rect["x"] + rect["width"] <= WIDTH


def complaints(log, since):
    return [line for line in tb.read_text(log)[since:].splitlines() if COMPLAINT.search(line)]


def main():
    if tb.COMPOSITOR != "kwin":
        print("skipped: this case takes an output away through KDE's output management, which only KWin has here")
        sys.exit(77)
    executable = tb.vortixa_executable()
    try:
        shown = enabled_outputs()
    except (subprocess.CalledProcessError, ValueError, KeyError) as error:
        print(f"skipped: kscreen-doctor lists no outputs ({error})")
        sys.exit(77)
    if len(shown) != 2:
        print(f"skipped: this case needs two outputs (scripts/wayland-testbed.sh --outputs 2), found "
              f"{[o['name'] for o in shown]}")
        sys.exit(77)
    first, second = shown
    tb.check(first["pos"] == {"x": 0, "y": 0} and second["pos"] == {"x": WIDTH, "y": 0},
             f"the outputs are not side by side at 1280 x 800: {shown}")
    print("outputs:", [(o["id"], o["name"], o["pos"]) for o in shown], flush=True)
    # Taken away and brought back by id: KWin names both virtual GPUs' connectors alike.
    gone, back = f"output.{second['id']}.disable", [f"output.{second['id']}.enable",
                                                    f"output.{second['id']}.position.{WIDTH},0"]

    os.chmod("/dev/uinput", 0o666)
    mouse, keyboard = tb.Mouse(), tb.Keyboard()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    log = tb.out_path("vortixa.log")
    try:
        mouse.wait_seen()
        tb.wait_until(lambda: keyboard.name in tb.input_names(), 20, "the compositor to list the uinput keyboard")
        tb.open_devices_to_the_user()
        recorder = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/wl_recorder.py")],
                                    "recorder.log", env={"GDK_BACKEND": "wayland"})
        processes.append(recorder)
        tb.wait_until(lambda: recorder_lines("mapped"), 60, "the Wayland recorder window")
        grey = tb.wait_until(lambda: next((w for w in tb.windows() if w["app_id"] == "wl-recorder"), None), 20,
                             "the recorder among KWin's windows")
        # On the first output, whole: the output that stays.
        tb.place(grey, (0, 0, WIDTH, HEIGHT))
        vortixa = tb.start_vortixa(executable, home, ["--autostart"], port=INSPECTOR_PORT, twin_of=mouse)
        processes.append(vortixa)

        def overlay_command(command, args=None):
            # A page of its own each time: the inspector may drop a connection while the outputs change.
            page = tb.while_running(vortixa, lambda: page_with_label("gesture-overlay"), 120, "the overlay page")
            try:
                return invoke(page, command, args)
            finally:
                page.close()
        tb.while_running(vortixa, lambda: page_with_label("gesture-overlay"), 120, "the overlay page").close()
        tb.pointer_speed("flat", 0)  # KWin starts every new pointer, the twin too, with its adaptive acceleration
        mouse.home()
        mouse.move_to(640, 400, step=10)
        tb.click_until_listening(mouse, config_dir)
        tb.focus(next(w for w in tb.windows() if w["app_id"] == "wl-recorder"))
        overlay_command("save_screen_corners", {"enabled": True, "radius": 24})

        def v_runs(origin, what):
            captured = len(events("gesture-captured"))
            mouse.home()
            mouse.draw(tb.v_stroke(origin))
            found = tb.wait_until(lambda: events("gesture-captured")[captured:], 30, f"the V's capture {what}")
            tb.check(found[-1]["matchedBinding"] == "V Gesture (New Tab)", f"the V {what} was taken for {found[-1]}")
            return found[-1]

        # Both outputs: a page and a surface each, corners on both, and a V across them drawn on both.
        tb.wait_until(lambda: overlay_labels() == ["gesture-overlay", "gesture-overlay-1"], 120,
                      "an overlay page for each output")
        progress = len(events("gesture-progress"))
        v_runs((1200, 250), "across the outputs")
        points = [p["x"] for e in events("gesture-progress")[progress:] for p in e.get("points", [])]
        tb.check(min(points) < WIDTH < max(points), f"the V's trail is not on both outputs: x {min(points)}..{max(points)}")
        both = tb.wait_until(lambda: (lambda k: len(k["overlays"]) == 2 and len(k["corners"]) == 8 and k)(
            vortixa_surfaces("both")), 30, "two overlay surfaces and eight corners in KWin's windows")
        print("with both outputs: overlays", both["overlays"], "corners", len(both["corners"]), flush=True)

        def take_second_away(tag):
            since = len(tb.read_text(log))
            kscreen(gone)
            tb.wait_until(lambda: len(enabled_outputs()) == 1, 30, "the second output disabled")
            # GDK tells the program of the output's removal; its surfaces there go, or move to the first output.
            left = tb.wait_until(lambda: (lambda k: all(on_first(r) for r in k["overlays"] + k["corners"]) and
                                          len(k["corners"]) == 4 and len(k["overlays"]) <= 1 and k)(
                vortixa_surfaces(tag)), 30, "Vortixa's surfaces on the remaining output only")
            # A command the main thread answers comes after whatever the removal's signals did there.
            overlay_command("get_paused")
            tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()} when the output went:\n"
                     f"{tb.read_text(log)[since:][-3000:]}")
            said = complaints(log, since)
            tb.check(not said, "Vortixa complained when the output went:\n" + "\n".join(said[:20]))
            return left, since

        def bring_second_back(tag):
            kscreen(*back)
            tb.wait_until(lambda: len(enabled_outputs()) == 2, 30, "the second output enabled again")
            tb.wait_until(lambda: (lambda k: len(k["corners"]) == 8 and len(k["overlays"]) == 2 and k)(
                vortixa_surfaces(tag)), 30, "the corners and overlay surfaces of both outputs again")
            # The second output's overlay surface reads the pointer there once its page runs.
            tb.wait_until(lambda: overlay_labels() == ["gesture-overlay", "gesture-overlay-1"], 120,
                          "an overlay page for each output again")
            tb.place(next(w for w in tb.windows() if w["app_id"] == "wl-recorder"), (0, 0, WIDTH, HEIGHT))

        left, since = take_second_away("gone")
        print("after the output went: overlays", left["overlays"], "corners", left["corners"], flush=True)
        tb.check(len(overlay_labels()) == 1, f"overlay pages after the output went: {overlay_labels()}")
        v_runs((400, 250), "on the remaining output")
        tb.check(vortixa_surfaces("after-v")["overlays"] == [] or
                 all(on_first(r) for r in vortixa_surfaces("after-v")["overlays"]),
                 "an overlay surface off the remaining output after the V")
        # The bottom-left corner (KWin's top-left one is a screen edge with an action of its own).
        before = len(recorder_lines("button-press 1"))
        mouse.home()
        mouse.move_to(2, HEIGHT - 3, step=10)
        mouse.click("BTN_LEFT")
        press = tb.wait_until(lambda: recorder_lines("button-press 1")[before:], 10,
                              "the click in the corner at the window below")
        tb.check(press[0].split()[2:] == ["2", str(HEIGHT - 3)], f"the corner click arrived as {press[0]!r}")
        tb.check(not complaints(log, since), "Vortixa complained after the output went:\n" +
                 "\n".join(complaints(log, since)[:20]))
        print("one output: a V ran, a corner let the click through, nothing complained", flush=True)

        # The drawing mode's toolbar on the second output when it goes.
        bring_second_back("back-1")
        e = keyboard.ecodes
        for attempt in range(3):
            # The kernel has Shift queued for Vortixa before the button is even written.
            captures = len(events("gesture-captured"))
            mouse.home()
            keyboard.device.write(e.EV_KEY, e.KEY_LEFTSHIFT, 1)
            keyboard.device.syn()
            mouse.draw([(WIDTH + 500 + 10 * k, 600 - 20 * attempt) for k in range(30)])
            keyboard.device.write(e.EV_KEY, e.KEY_LEFTSHIFT, 0)
            keyboard.device.syn()
            # A Shift stroke the test bed delivers as a plain gesture (layer_shell_desktop says more) is tried again.
            drawn = tb.wait_until(lambda: ("drawn" if any(p.get("phase") == "draw-end" for p in
                                                          events("gesture-progress")) else
                                           len(events("gesture-captured")) > captures and "captured"), 20,
                                  "the drawing stroke on the second output")
            if drawn == "drawn":
                break
            print("the Shift stroke was read as a plain gesture; drawing again", flush=True)
        tb.check(drawn == "drawn", "three Shift strokes were read as plain gestures, not as drawing")
        toolbar = tb.wait_until(lambda: [w for w in vortixa_surfaces("toolbar")["others"]
                                         if w["rect"]["x"] >= WIDTH], 30, "the toolbar on the second output")
        print("toolbar on the second output:", toolbar[0]["rect"], flush=True)
        take_second_away("toolbar-gone")
        others = vortixa_surfaces("toolbar-gone")["others"]
        tb.check(all(on_first(w["rect"]) for w in others), f"a toolbar off the remaining output: {others}")
        print("toolbar after the output went:", [w["rect"] for w in others] or "gone", flush=True)
        keyboard.chord("KEY_ESC")  # out of the drawing mode, whether its toolbar shows or not

        # The scratchpad, opened with the pointer last on the second output, typed into, when that output goes.
        bring_second_back("back-2")
        v_runs((WIDTH + 400, 250), "on the second output")
        overlay_command("open_scratchpad")
        pad = tb.wait_until(lambda: page_with_label("scratchpad"), 60, "the scratchpad page")
        tb.wait_until(lambda: pad.evaluate("document.hasFocus() && !!document.activeElement && "
                                           "document.activeElement.tagName === 'TEXTAREA'"), 20,
                      "the scratchpad's text area with the keyboard focus")
        for key in ("KEY_H", "KEY_E", "KEY_L", "KEY_L", "KEY_O"):
            keyboard.chord(key)
        tb.wait_until(lambda: pad.evaluate("document.activeElement.value") == "hello", 10,
                      "the typed text in the scratchpad")
        note = tb.wait_until(lambda: [w for w in vortixa_surfaces("scratchpad")["others"]
                                      if w["rect"]["x"] >= WIDTH], 30, "the scratchpad on the second output")
        print("scratchpad on the second output:", note[0]["rect"], flush=True)
        take_second_away("scratchpad-gone")

        def kept():
            notes = [w for w in vortixa_surfaces("scratchpad-gone")["others"] if w["rect"]["width"] > 340]
            if notes:
                page = page_with_label("scratchpad")
                try:
                    text = page and page.evaluate("document.querySelector('textarea').value")
                finally:
                    if page:
                        page.close()
                return on_first(notes[0]["rect"]) and text == "hello" and f"shown on the remaining output at " \
                    f"{notes[0]['rect']} with its text"
            pasted = tb.run_as_user("timeout", "5", "wl-paste", "--no-newline", check_status=False).stdout
            return pasted == "hello" and "closed, its text on the clipboard"
        outcome = tb.wait_until(kept, 30, "the scratchpad on the remaining output with its text, or its text on "
                                "the clipboard")
        print("scratchpad after the output went:", outcome, flush=True)
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        print("PASS layer_shell_output_removed")
    finally:
        try:
            if len(enabled_outputs()) < 2:
                kscreen(*back, check_status=False)
            tb.pointer_speed("flat", 0)
        except (subprocess.CalledProcessError, ValueError, KeyError):
            pass
        tb.end_case(processes, [mouse, keyboard], config_dir)


if __name__ == "__main__":
    tb.run_case("layer_shell_output_removed", main)
