#!/usr/bin/env python3
"""Vortixa's GNOME Shell extension inside the real GNOME Shell, with Vortixa's input through evdev: installed before
the shell started (as the package installs it) and not yet enabled, the settings page's start-up note says the
application under the pointer is unknown until the extension is enabled and the page offers to enable it; its
button enables it in the shell; the extension then reports the active window and the one under the pointer to
Vortixa (a Wayland client activated, an X11 client under the pointer, each with its own desktop entry, and Vortixa
accepts the reports); over the shell's top panel, in the overview and over Vortixa's own click-through screen
corner no window is under the pointer, though the windows' outlines or Vortixa's corner hold the point; a V drawn over each client is recorded with that client's desktop entry as its application,
and the same V over the excluded foot is let through; started again, Vortixa's note names the extension as the
source.

The test bed's GNOME Shell opens no input devices: its pointer is placed through Mutter's RemoteDesktop interface,
and the strokes come from a uinput mouse that Vortixa reads itself, moved in step with it. Runs as root inside the
test bed (scripts/wayland-testbed.sh --compositor gnome --suite). Files: vortixa.log and vortixa-again.log (Vortixa's
output with the page events), reports.log (the reports on the session bus), vortixa-config/, settings-note.png,
overview.png, windows.png.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402
from wayland_focus_shortcut import FOOT_ENTRY, INSPECTOR_PORT, exclude_foot, lines, session_notes  # noqa: E402

UUID = "window-reports@vortixa.app"
EXTENSION = f"imports.ui.main.extensionManager.lookup({json.dumps(UUID)})"
STATE_ENABLED = 1  # GNOME Shell's ExtensionState
OTHER = "testbed-other"
RECORDER = "testbed-recorder"
ENTRIES = {
    OTHER: f"[Desktop Entry]\nType=Application\nName=Testbed Other\nExec=foot --app-id {OTHER}\n",
    RECORDER: "[Desktop Entry]\nType=Application\nName=Testbed Recorder\nExec=python3 x_recorder.py\n"
              "StartupWMClass=TestbedRecorder\n",
}
APPLICATIONS = "/usr/share/applications"
NO_WINDOW = ("", "", "")
# What the shell's hit test finds at its pointer, from the actor up, for the log.
PICK_CHAIN = """(() => { const [x, y] = global.get_pointer(); const chain = [];
    for (let a = global.stage.get_actor_at_pos(imports.gi.Clutter.PickMode.REACTIVE, x, y); a; a = a.get_parent())
        chain.push(String(a));
    return {x, y, chain, windowGroupVisible: global.window_group.visible}; })()"""
CORNER = 24


def extension_state():
    return tb.gnome_eval(f"(() => {{ const e = {EXTENSION}; return e ? e.state : null; }})()")


def reports(member):
    """The reports the bus carried to Vortixa, from dbus-monitor's log: (desktop entry, app id, pid) each."""
    found, current = [], None
    for line in tb.read_text(tb.out_path("reports.log")).splitlines():
        if line.startswith("method call") and f"member={member}" in line:
            current = []
            found.append(current)
        elif line.startswith(("method call", "method return", "error", "signal")):
            current = None
        elif current is not None and line.strip().startswith("string "):
            current.append(json.loads(line.strip()[len("string "):]))
    return [tuple(report) for report in found if len(report) == 3]


def refusals():
    """Errors a program sent back on the bus (the bus itself answers the other programs' look-ups with errors)."""
    return [line for line in tb.read_text(tb.out_path("reports.log")).splitlines()
            if line.startswith("error") and "sender=org.freedesktop.DBus " not in line]


def settings_page():
    for path in tb.inspector_pages(INSPECTOR_PORT):
        try:
            page = tb.InspectorPage(INSPECTOR_PORT, path)
        except (OSError, tb.CaseFailure):
            continue
        try:
            if page.evaluate("!!document.querySelector('.settings-page')"):
                return page
        except tb.CaseFailure:
            pass
        page.close()
    return None


def trace():
    path = os.path.join(CONFIG_DIR, "recognition.jsonl")
    return [json.loads(line) for line in tb.read_text(path).splitlines() if line.strip()]


def configure(config):
    """This case's configuration: foot excluded, as wayland_focus_shortcut has it, and the screen corners on."""
    exclude_foot(config)
    config["tools"]["screenCorners"] = {"enabled": True, "radius": CORNER}


CONFIG_DIR = None


def main():
    global CONFIG_DIR
    if tb.COMPOSITOR != "gnome":
        print("skipped: this case runs GNOME Shell's extension")
        sys.exit(77)
    executable = tb.vortixa_executable()
    os.chmod("/dev/uinput", 0o666)
    mouse = tb.Mouse()
    pointer = tb.ShellPointer()
    processes = []
    home = tb.fresh_home("vortixa-home.")
    CONFIG_DIR = os.path.join(home["XDG_CONFIG_HOME"], "Vortixa")
    try:
        tb.wait_until(lambda: mouse.name in tb.kernel_input_names(), 20, "the uinput mouse's device node")
        tb.open_devices_to_the_user()
        for name, text in ENTRIES.items():
            with open(os.path.join(APPLICATIONS, f"{name}.desktop"), "w", encoding="utf-8") as f:
                f.write(text)
        tb.check(extension_state() not in (None, STATE_ENABLED),
                 f"the shell should know the installed extension, not enabled (state {extension_state()})")

        # Three clients side by side: foot (excluded), another foot with its own app id, an X11 client.
        processes.append(tb.start_as_user(["foot"], "foot.log"))
        processes.append(tb.start_as_user(["foot", "--app-id", OTHER], "other.log"))
        processes.append(tb.start_as_user(["python3", "-u", os.path.join(tb.SOURCE, "tests/wayland/lib/x_recorder.py"),
                                           RECORDER], "recorder.log"))
        places = {"foot": (20, 60, 400, 700), OTHER: (440, 60, 400, 700), "TestbedRecorder": (860, 60, 400, 700)}

        def placed():
            found = {w["app_id"] or w["class"]: w for w in tb.windows()}
            if not all(key in found for key in places):
                return None
            for key, (x, y, width, height) in places.items():
                r = found[key]["rect"]
                # A terminal may round its size to whole cells.
                if (r["x"], r["y"]) != (x, y) or abs(r["width"] - width) > 20 or abs(r["height"] - height) > 20:
                    tb.place(found[key], (x, y, width, height))
                    return None
            return found
        clients = tb.wait_until(placed, 60, "the three clients placed side by side", interval=0.5)
        entries = {key: window["entry"] for key, window in clients.items()}
        print("GNOME Shell's windows:", {key: (w["entry"], w["rect"]) for key, w in clients.items()})
        tb.check(entries == {"foot": "foot.desktop", OTHER: f"{OTHER}.desktop",
                             "TestbedRecorder": f"{RECORDER}.desktop"},
                 f"GNOME Shell matched the clients to other desktop entries: {entries}")

        tb.write_configuration(CONFIG_DIR, configure)
        monitor = tb.start_as_user(["stdbuf", "-oL", "dbus-monitor", "--session",
                                    "interface='app.vortixa.Vortixa.WindowReports1'", "type='error'"], "reports.log")
        processes.append(monitor)
        vortixa = tb.start_vortixa(executable, home, port=INSPECTOR_PORT, twin_of=mouse)
        processes.append(vortixa)

        # Before the extension runs: the note says what is missing, the page offers the extension.
        notes = tb.wait_until(lambda: session_notes(INSPECTOR_PORT), 120, "the Wayland note on the settings page",
                              interval=0.5)
        tb.screenshot("settings-note.png")
        print("note:", notes[0])
        tb.check("unknown until the Vortixa GNOME Shell extension is enabled" in notes[0],
                 f"the note does not say the extension is needed: {notes[0]!r}")
        page = tb.wait_until(settings_page, 30, "the settings page")
        try:
            page.evaluate("document.querySelectorAll('.overview .header-actions button')[1].click(); true")
            tb.wait_until(lambda: page.evaluate(
                "!!document.querySelector('[data-testid=\"exclusions-unavailable\"] button')"), 20,
                "the settings page's offer to enable the extension")
            page.evaluate("document.querySelector('[data-testid=\"exclusions-unavailable\"] button').click(); true")
            tb.wait_until(lambda: extension_state() == STATE_ENABLED, 30, "the extension enabled in the shell")
            tb.wait_until(lambda: not page.evaluate(
                "!!document.querySelector('[data-testid=\"exclusions-unavailable\"]')"), 30,
                "the settings page to stop saying exclusions are unavailable")
        finally:
            page.close()
        print("extension: enabled through the settings page")
        # The settings window goes out of the way of the clients (it is Vortixa's own: reported, never excluded).
        for window in tb.windows():
            if "vortixa" in f"{window['class']} {window['app_id']} {window['name']}".lower():
                tb.hide(window)
        tb.wait_until(lambda: all(w["minimized"] for w in tb.windows()
                                  if "vortixa" in f"{w['class']} {w['app_id']} {w['name']}".lower()), 10,
                      "Vortixa's settings window minimized")
        tb.check(not refusals(), f"Vortixa refused reports: {refusals()}")

        # One client active, the pointer over another: both reported, and accepted.
        pointer.home()
        tb.focus(clients[OTHER])
        recorder = clients["TestbedRecorder"]
        pointer.move_to(recorder["rect"]["x"] + 200, recorder["rect"]["y"] + 350)
        active = tb.wait_until(lambda: [r for r in reports("ActiveWindow") if r[0] == f"{OTHER}.desktop"], 20,
                               "the active window's report:\n" + tb.read_text(tb.out_path("reports.log"))[-2000:])
        under = tb.wait_until(lambda: [r for r in reports("PointerWindow") if r[0] == f"{RECORDER}.desktop"], 20,
                              "the report of the window under the pointer")
        tb.check(active[-1][1] == OTHER and int(active[-1][2]) == clients[OTHER]["pid"],
                 f"the active window's report names {active[-1]}")
        tb.check(int(under[-1][2]) == recorder["pid"], f"the pointer window's report names {under[-1]}")
        tb.check(not refusals(), f"Vortixa refused reports: {refusals()}")
        print(f"reports: active {active[-1]}, under the pointer {under[-1]}")

        def pointer_reported(expected, what):
            tb.wait_until(lambda: reports("PointerWindow") and reports("PointerWindow")[-1] == expected, 20,
                          f"{what}: the reports were {reports('PointerWindow')[-3:]}")

        # What would take a click counts, not whose outline holds the point: the top panel (away from the
        # hot corner), the overview over the windows, and Vortixa's own screen corner, which takes no input.
        pointer.move_to(recorder["rect"]["x"] + 200, 5)
        pointer_reported(NO_WINDOW, "no window under the pointer over the top panel")
        under_recorder = under[-1]
        pointer.move_to(recorder["rect"]["x"] + 200, recorder["rect"]["y"] + 350)
        pointer_reported(under_recorder, "the X11 client under the pointer again")
        tb.gnome_eval("imports.ui.main.overview.show(); true")
        try:
            tb.wait_until(lambda: tb.gnome_eval("imports.ui.main.overview.visible"), 20, "the overview open")
            print("overview: the shell's pick at the pointer", tb.gnome_eval(PICK_CHAIN))
            tb.screenshot("overview.png")
            pointer_reported(NO_WINDOW, "no window under the pointer in the overview")
        finally:
            tb.gnome_eval("imports.ui.main.overview.hide(); true")
        tb.wait_until(lambda: not tb.gnome_eval("imports.ui.main.overview.visible"), 20, "the overview closed")
        pointer_reported(under_recorder, "the X11 client under the pointer after the overview")
        height = tb.gnome_eval("global.screen_height")
        tb.wait_until(lambda: tb.gnome_eval(f"""global.get_window_actors().some((a) => {{
            const w = a.meta_window, r = w.get_frame_rect();
            return w.get_wm_class() === 'Vortixa' && r.x <= 3 && r.x + r.width > 3 && r.y <= {height - 3} &&
                r.y + r.height > {height - 3}; }})"""), 60, "Vortixa's bottom left screen corner window")
        pointer.move_to(3, height - 3)
        pointer_reported(NO_WINDOW, "no window under the pointer over Vortixa's bottom left screen corner")
        print("reports: no window over the top panel, in the overview and over Vortixa's screen corner")

        # Strokes from the uinput mouse, which Vortixa reads; GNOME's pointer is over the same window.
        mouse.home()
        mouse.move_to(640, 400, step=20)
        tb.click_until_listening(mouse, CONFIG_DIR)

        def v_over(window):
            rect = window["rect"]
            x, y = rect["x"] + rect["width"] // 2, rect["y"] + rect["height"] // 2
            pointer.move_to(x, y)
            tb.wait_until(lambda: reports("PointerWindow") and reports("PointerWindow")[-1][0] == window["entry"], 20,
                          f"the pointer reported over {window['entry']}")
            stroke = tb.v_stroke((rect["x"] + 20, y - 120))  # 360 pixels wide
            tb.check(all(rect["x"] <= px < rect["x"] + rect["width"] and rect["y"] <= py < rect["y"] + rect["height"]
                         for px, py in stroke), f"the V leaves {window['entry']}'s window")
            mouse.draw(stroke)

        for key in ("TestbedRecorder", OTHER):
            before = len(trace())
            v_over(clients[key])
            recorded = tb.wait_until(lambda: trace()[before:], 30, f"the V over {key} in recognition.jsonl")
            application = recorded[-1].get("application")
            expected = os.path.join(APPLICATIONS, clients[key]["entry"])
            tb.check(application == expected, f"the V over {key} was recorded over {application!r}, not {expected}")
            print(f"stroke over {key}: application {application}, action {recorded[-1].get('action')}")

        def blocked():
            return [line for line in tb.listener_lines(CONFIG_DIR) if "input-blocked" in line]

        captured_before = len(lines(tb.out_path("vortixa.log"), "event gesture-captured "))
        blocked_before = len(blocked())
        traced_before = len(trace())
        v_over(clients["foot"])
        tb.wait_until(lambda: len(blocked()) > blocked_before, 20, "the listener letting the press over foot "
                      "through:\n" + "\n".join(tb.listener_lines(CONFIG_DIR)[-10:]))
        tb.check(len(lines(tb.out_path("vortixa.log"), "event gesture-captured ")) == captured_before and
                 len(trace()) == traced_before, "the V over the excluded foot was captured")
        print(f"stroke over foot ({FOOT_ENTRY}, excluded): let through")
        tb.screenshot("windows.png")

        # Started again with the extension enabled, Vortixa's note names it as the source.
        tb.stop_tree(vortixa)
        processes.remove(vortixa)
        # Another inspector port: the last one may not be free again yet.
        vortixa = tb.start_vortixa(executable, home, port=INSPECTOR_PORT + 10, twin_of=mouse,
                                   log_name="vortixa-again.log")
        processes.append(vortixa)
        notes = tb.wait_until(lambda: session_notes(INSPECTOR_PORT + 10), 120, "the note after starting again",
                              interval=0.5)
        print("note after starting again:", notes[0])
        tb.check("the application under the pointer comes from the vortixa gnome shell extension" in notes[0].lower(),
                 f"the note does not name the extension as the source: {notes[0]!r}")
        tb.check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()}")
        print("PASS gnome_shell_extension")
    finally:
        pointer.close()
        tb.end_case(processes, [mouse], CONFIG_DIR)


if __name__ == "__main__":
    tb.run_case("gnome_shell_extension", main)
