#!/usr/bin/env python3
"""Vortixa with its input through evdev under sway or KWin, between two Wayland clients: with foot's desktop entry
excluded, a V drawn over foot (focused, as clicking it would) is ignored and reaches foot as a plain right drag,
while the same V over another Wayland client runs; the scratchpad's shortcut, pressed on a uinput keyboard, opens
the scratchpad; and the settings page's start-up note says what this Wayland session supports. Under sway the
shortcut is the chord read from the keyboards; under KWin it goes through the desktop portal's GlobalShortcuts
(KDE's backend, which binds it in the kglobalaccel KWin hosts), and the press arrives as the portal's Activated
signal for Vortixa's session (portal-signals.log, from dbus-monitor).

Runs as root inside the test bed (scripts/wayland-testbed.sh --suite). Vortixa is build/src/vortixa of the checkout,
or $VORTIXA_EXECUTABLE; it starts with a fresh home, its own session bus and a configuration that excludes foot and
sets the scratchpad shortcut to Ctrl+Shift+Space. Files: vortixa.log (its output with the page events),
vortixa-config/ (its configuration folder afterwards), settings-note.png, after-strokes.png.
"""
import os
import subprocess
import sys

import evdev

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402

INSPECTOR_PORT = 9223
PORTAL = tb.COMPOSITOR == "kwin"
PORTAL_SESSION = "vortixa_CTRL_SHIFT_space"  # the portal session's token names the trigger
FOOT_ENTRY = "/usr/share/applications/foot.desktop"
OTHER_APP_ID = "testbed-other"
SHORTCUT = "Ctrl+Shift+Space"
NOTE_START = "This Wayland session:"
READ_NOTES = ("[...document.querySelectorAll('[data-testid=\"toast\"]')]"
              f".map((toast) => toast.textContent).filter((text) => text.includes('{NOTE_START}'))")


def lines(path, prefix):
    return [line for line in tb.read_text(path).splitlines() if line.startswith(prefix)]


def exclude_foot(config):
    """This case's configuration: foot excluded, the scratchpad on SHORTCUT."""
    config["inputControl"]["excludedApplicationPaths"] = [FOOT_ENTRY]
    config["tools"]["scratchpad"]["shortcut"] = SHORTCUT


def session_notes(port):
    notes = []
    for path in tb.inspector_pages(port):
        try:
            page = tb.InspectorPage(port, path)
            try:
                found = page.evaluate(READ_NOTES)
                notes.extend(found if isinstance(found, list) else [])
            finally:
                page.close()
        except (OSError, tb.CaseFailure):
            continue
    return notes


def window_of(predicate, what):
    return tb.wait_until(lambda: next((w for w in tb.windows() if predicate(w)), None), 30, what)


def centre(window):
    rect = window["rect"]
    return rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2


def main():
    if tb.COMPOSITOR == "gnome":
        print("skipped: the test bed's headless GNOME Shell takes no uinput devices (gnome_shell_extension covers "
              "GNOME)")
        sys.exit(77)
    executable = tb.vortixa_executable()
    mouse = tb.Mouse()
    keyboard = tb.Keyboard()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    config_dir = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    log = tb.out_path("vortixa.log")
    try:
        mouse.wait_seen()
        tb.wait_until(lambda: keyboard.name in tb.input_names(), 20, "the compositor to list the uinput keyboard")
        tb.open_devices_to_the_user()
        mouse.home()
        tb.write_configuration(config_dir, exclude_foot)
        portal_log = tb.out_path("portal-signals.log")
        if PORTAL:
            processes.append(tb.start_as_user(
                ["dbus-monitor", "--session", "type='signal',interface='org.freedesktop.portal.Request'",
                 "type='signal',interface='org.freedesktop.portal.GlobalShortcuts'"], "portal-signals.log"))
            tb.wait_until(lambda: "NameAcquired" in tb.read_text(portal_log) or "member=" in tb.read_text(portal_log),
                          20, "dbus-monitor watching the portal's signals")
        vortixa = tb.start_vortixa(executable, home, port=INSPECTOR_PORT, twin_of=mouse)
        processes.append(vortixa)
        tb.open_devices_to_the_user()
        tb.pointer_speed("flat", 0)  # KWin starts every new pointer, the twin too, with its adaptive acceleration
        mouse.home()  # where the pointer is again, after moves the adaptive acceleration may have stretched

        # The note, on the settings window a normal launch opens.
        # A titled window: KWin lists the untitled layer-shell overlay among its windows too.
        settings = window_of(lambda w: w["name"] and "vortixa" in f"{w['class']} {w['app_id']} {w['name']}".lower(),
                             "Vortixa's settings window")
        notes = tb.wait_until(lambda: session_notes(INSPECTOR_PORT), 90, "the Wayland note on the settings page",
                              interval=0.5)
        tb.screenshot("settings-note.png")
        print("note:", notes[0])
        tb.check(len(notes) == 1, f"the Wayland note shows {len(notes)} times, expected once")
        focus_source = ("exclusions follow the focused window" if tb.COMPOSITOR == "sway" else
                        "the application under the pointer comes from a KWin script Vortixa loads")
        shortcut_path = ("the scratchpad shortcut goes through the desktop's global shortcuts" if PORTAL else
                         "its keys also reach the focused application")
        for part in ("Gestures reach every window", focus_source, shortcut_path):
            tb.check(part.lower() in notes[0].lower(), f"the note does not say {part!r}: {notes[0]!r}")
        tb.hide(settings)

        # Two Wayland clients side by side: foot (excluded) and another foot with its own app id.
        processes.append(tb.start_as_user(["foot", "--app-id", OTHER_APP_ID], "other.log"))
        other = window_of(lambda w: w["app_id"] == OTHER_APP_ID, "the other client's window")
        processes.append(tb.start_as_user(["foot"], "foot.log"))
        foot = window_of(lambda w: w["app_id"] == "foot", "foot's window")
        if tb.COMPOSITOR == "kwin":  # sway tiles them; KWin places them by its own rule
            tb.place(foot, (0, 0, 640, 800))
            tb.place(other, (640, 0, 640, 800))
        tb.wait_until(lambda: sorted(w["rect"]["x"] for w in tb.windows() if w["id"] in (foot["id"], other["id"]))
                      == [0, 640], 10, "the two clients side by side")
        foot = window_of(lambda w: w["app_id"] == "foot", "foot's window")
        other = window_of(lambda w: w["app_id"] == OTHER_APP_ID, "the other client's window")
        print(f"foot at {foot['rect']}, {OTHER_APP_ID} at {other['rect']}")

        # The listener answers a right click over the other client once its pass runs.
        mouse.move_to(*centre(other))
        tb.click_until_listening(mouse, config_dir)

        def draw_v_over(window):
            x, y = centre(window)
            mouse.move_to(x, y)
            # Focused through the compositor: a click would go to the client first, a right press to Vortixa.
            tb.focus(window)
            tb.wait_until(lambda: next(w for w in tb.windows() if w["id"] == window["id"])["focused"], 10,
                          f"{window['app_id']} focused")
            stroke = tb.v_stroke((x - 100, y - 120))
            rect = window["rect"]
            tb.check(all(rect["x"] <= px < rect["x"] + rect["width"] and rect["y"] <= py < rect["y"] + rect["height"]
                         for px, py in stroke), f"the V leaves {window['app_id']}'s window")
            mouse.draw(stroke)

        def blocked_lines():
            return [line for line in tb.listener_lines(config_dir) if "input-blocked" in line]

        # The V over the other client runs; over foot, focused, its press is let through at once (the listener
        # records that it blocked the capture), and no stroke follows.
        captured_before = len(lines(log, "event gesture-captured "))
        draw_v_over(other)
        tb.wait_until(lambda: len(lines(log, "event gesture-captured ")) > captured_before, 30,
                      "the V over the other client in Vortixa's events")
        blocked_before = len(blocked_lines())
        draw_v_over(foot)
        tb.wait_until(lambda: len(blocked_lines()) > blocked_before, 20,
                      "the listener letting the press over foot through:\n" +
                      "\n".join(tb.listener_lines(config_dir)[-10:]))
        tb.screenshot("after-strokes.png")
        captured = lines(log, "event gesture-captured ")[captured_before:]
        # Captured is what matters here (the stroke was drawn and recognized, matched or not), not which gesture.
        tb.check(len(captured) == 1, f"only the V over {OTHER_APP_ID} should be captured, found: {captured}")
        print("gestures: over the other client:", captured[0][:160], "; over foot: let through")
        twin = next((path for path in evdev.list_devices()
                     if evdev.InputDevice(path).name == f"Vortixa pass-through: {mouse.name}"), None)
        if twin:
            held = subprocess.run(["evtest", "--query", twin, "EV_KEY", "BTN_RIGHT"]).returncode
            tb.check(held == 0, "the right button stays down on Vortixa's twin after the drag over foot")

        # The scratchpad's shortcut on the keyboard.
        def activations():
            # dbus-monitor prints a signal's header line, then its arguments.
            return tb.read_text(portal_log).count("member=Activated")

        if PORTAL:
            # KDE's portal answers the session with the shortcuts it bound.
            tb.wait_until(lambda: PORTAL_SESSION in tb.read_text(portal_log) and
                          "tool-shortcut" in tb.read_text(portal_log), 30,
                          "the portal's session answer with the bound shortcut:\n" + tb.read_text(portal_log)[-2000:])
        opened_before = len(lines(log, "event scratchpad-reset"))
        activated_before = activations()
        keyboard.chord("KEY_LEFTCTRL", "KEY_LEFTSHIFT", "KEY_SPACE")
        tb.wait_until(lambda: len(lines(log, "event scratchpad-reset")) > opened_before, 20,
                      f"the scratchpad opened by {SHORTCUT}:\n" + tb.read_text(log)[-3000:] +
                      ("\nportal signals:\n" + tb.read_text(portal_log)[-2000:] if PORTAL else ""))
        if PORTAL:
            tb.wait_until(lambda: activations() > activated_before, 10, "the portal's Activated signal")
            activated = tb.read_text(portal_log).rsplit("member=Activated", 1)[1]
            tb.check(PORTAL_SESSION in activated and '"tool-shortcut"' in activated,
                     f"the Activated signal is not for Vortixa's session and shortcut: {activated[:400]!r}")
            print(f"scratchpad: opened by {SHORTCUT} on the uinput keyboard, through the portal's Activated signal")
        else:
            print(f"scratchpad: opened by {SHORTCUT} on the uinput keyboard")
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        print("PASS wayland_focus_shortcut")
    finally:
        tb.end_case(processes, [mouse, keyboard], config_dir)


if __name__ == "__main__":
    tb.run_case("wayland_focus_shortcut", main)
