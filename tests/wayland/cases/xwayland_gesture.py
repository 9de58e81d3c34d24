#!/usr/bin/env python3
"""The X11 build of Vortixa under XWayland in sway or KWin: a V drawn with a uinput mouse over an XWayland window
runs the built-in V's Ctrl+T, which that window receives; a plain right click passes through to it; and the settings
page says once, at start, that gestures reach only X11 windows in a Wayland session. Under KWin the pointer speed
is set flat and the X11 window fills the screen.

Runs as root inside the test bed (scripts/wayland-testbed.sh --suite). Vortixa is build/src/vortixa of the checkout,
or $VORTIXA_EXECUTABLE; it starts with a fresh home and a session bus of its own (under KWin the session's), with
VORTIXA_INPUT=x11 (a Wayland session would otherwise take its input through evdev) and with GDK_BACKEND=x11 so that
its windows are X11 windows too (with GTK's Wayland backend sway tiles the overlay as an ordinary window). Files:
vortixa.log (its standard output with the page events, and its errors), recorder.log (what the X11 window received),
vortixa-config/ (its configuration folder afterwards), settings-note.png and after-v.png.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402

INSPECTOR_PORT = 9222
NOTE = "Gestures reach only X11 (XWayland) windows"
COUNT_NOTES = ("[...document.querySelectorAll('[data-testid=\"toast\"]')]"
               f".filter((toast) => toast.textContent.includes('{NOTE}')).length")


def lines(path, prefix):
    return [line for line in tb.read_text(path).splitlines() if line.startswith(prefix)]


def vortixa_window():
    for window in tb.windows():
        # KWin tells no XWayland window from a Wayland one here; Vortixa's are X11 windows anyway (GDK_BACKEND).
        if (window.get("shell", "xwayland") == "xwayland" and window["name"] and
                "vortixa" in f"{window['class']} {window['name']}".lower()):
            return window
    return None


def note_count(pages):
    """How often the note shows on the page that shows it (None while no page has its toasts yet)."""
    counts = []
    for path in pages:
        try:
            page = tb.InspectorPage(INSPECTOR_PORT, path)
            try:
                counts.append(page.evaluate(COUNT_NOTES))
            finally:
                page.close()
        except (OSError, tb.CaseFailure):
            continue
    return max((c for c in counts if isinstance(c, int)), default=None)


def main():
    if tb.COMPOSITOR not in ("sway", "kwin"):
        print("skipped: this case needs a compositor with XWayland")
        sys.exit(77)
    executable = tb.vortixa_executable()
    mouse = tb.Mouse()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    log = tb.out_path("vortixa.log")
    recorder_log = tb.out_path("recorder.log")
    try:
        mouse.wait_seen()
        tb.pointer_speed("flat", 0)  # KWin's default acceleration would stretch the moves
        mouse.home()
        vortixa = tb.start_vortixa(executable, home, port=INSPECTOR_PORT,
                                   env={"GDK_BACKEND": "x11", "VORTIXA_INPUT": "x11"})
        processes.append(vortixa)

        # The startup note, on the settings window a normal launch opens.
        settings = tb.while_running(vortixa, vortixa_window, 120, f"Vortixa's settings window in {tb.COMPOSITOR}")
        pages = tb.wait_until(lambda: tb.inspector_pages(INSPECTOR_PORT), 60, "Vortixa's pages in the inspector")
        count = tb.wait_until(lambda: (note_count(tb.inspector_pages(INSPECTOR_PORT)) or 0) >= 1 and
                              note_count(tb.inspector_pages(INSPECTOR_PORT)), 60,
                              f"the note {NOTE!r} on the settings page (pages: {pages})", interval=0.5)
        tb.check(count == 1, f"the Wayland note shows {count} times on the settings page, expected once")
        tb.screenshot("settings-note.png")
        print(f"settings page: the Wayland note shows once (window {settings['class']!r} {settings['name']!r})")

        # The gesture, over an X11 window that has the focus; the settings window goes to another workspace.
        tb.hide(settings)
        # sway tiles the window over the whole output; KWin is asked for the whole screen.
        recorder = tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/x_recorder.py"),
                                     *(["--fullscreen"] if tb.COMPOSITOR == "kwin" else [])], "recorder.log")
        processes.append(recorder)
        tb.wait_until(lambda: lines(recorder_log, "focus-in"), 30, "the recorder window's focus")
        window = tb.wait_until(lambda: next((w for w in tb.windows() if w["rect"]["width"] >= 1000 and
                                             (w["class"] or "").lower() == "testbedrecorder"), None),
                               10, f"the recorder window in {tb.COMPOSITOR}")
        rect = window["rect"]
        centre = (rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2)
        print(f"recorder window at {rect}")

        # A right click with no stroke: Vortixa's listener answers it (debug.log), and the click is replayed to
        # the window. Repeated until the listener has its grab.
        mouse.move_to(*centre)
        tb.click_until_listening(mouse, config_dir)
        tb.wait_until(lambda: lines(recorder_log, "button-release 3"), 10,
                      "the replayed right click at the recorder window")
        clicks = len(lines(recorder_log, "button-press 3"))

        # The V, drawn from the window's upper middle.
        origin = (centre[0] - 150, centre[1] - 150)
        stroke = tb.v_stroke(origin)
        tb.check(all(rect["x"] <= x < rect["x"] + rect["width"] and rect["y"] <= y < rect["y"] + rect["height"]
                     for x, y in stroke), "the V leaves the recorder window")
        mouse.draw(stroke)
        tb.wait_until(lambda: lines(recorder_log, "key-press ctrl+t"), 20,
                      "Ctrl+T at the recorder window after the V; it received:\n" + tb.read_text(recorder_log))
        tb.screenshot("after-v.png")
        captured = [line for line in lines(log, "event gesture-captured ")]
        tb.check(len(captured) == 1 and '"V Gesture (New Tab)"' in captured[0],
                 f"one captured V expected in Vortixa's events, found: {captured}")
        tb.check(len(lines(recorder_log, "button-press 3")) == clicks,
                 "the V's right button reached the window:\n" + tb.read_text(recorder_log))
        keys = lines(recorder_log, "key-")
        print("recorder received:", ", ".join(keys))
        print("gesture:", captured[0])
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        print("PASS xwayland_gesture")
    finally:
        tb.end_case(processes, [mouse], config_dir)


if __name__ == "__main__":
    tb.run_case("xwayland_gesture", main)
