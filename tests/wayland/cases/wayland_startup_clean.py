#!/usr/bin/env python3
"""Vortixa starts and quits under the compositor without a GLib critical or warning of its own making: run with
G_DEBUG=fatal-criticals, a critical ends it at once. A normal launch (the settings window, the overlay and the tray
with no status-notifier host, so the tray's fallback is tried) ends with SIGTERM once Vortixa has told that there is
no tray.

Runs as root inside the test bed (scripts/wayland-testbed.sh --suite). Files: vortixa.log.
"""
import os
import signal
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402


def main():
    if os.environ["VORTIXA_TESTBED_COMPOSITOR"] != "sway":
        # Under KWin the session may hold a status-notifier host, and the tray's note would never come.
        print("skipped: this case waits for the note that sway's session has no tray")
        sys.exit(77)
    executable = os.environ.get("VORTIXA_EXECUTABLE", os.path.join(tb.SOURCE, "build/src/vortixa"))
    tb.check(os.access(executable, os.X_OK), f"no Vortixa executable at {executable}: build it first")
    home = tb.fresh_home("vortixa-home.")
    log = tb.out_path("vortixa.log")
    vortixa = tb.start_as_user([*tb.session_bus_command(), executable], "vortixa.log",
                               env={**home, "G_DEBUG": "fatal-criticals"})
    status = None
    try:
        tb.wait_until(lambda: "found no system tray" in tb.read_text(log) or vortixa.poll() is not None, 120,
                      "Vortixa's note that there is no tray")
        tb.check(vortixa.poll() is None, f"Vortixa ended at start-up:\n{tb.read_text(log)}")
        below = [pid for pid in tb.descendants(vortixa.pid) if tb.read_text(f"/proc/{pid}/comm").strip() == "vortixa"]
        tb.check(len(below) == 1, f"one Vortixa process expected, found {below}")
        os.kill(below[0], signal.SIGTERM)
        status = vortixa.wait(30)
    finally:
        tb.end_case([vortixa], [], os.path.join(home["XDG_CONFIG_HOME"], "Vortixa"))
    text = tb.read_text(log)
    tb.check(status == 0, f"Vortixa ended with status {status}:\n{text}")
    for level in ("CRITICAL", "WARNING"):
        lines = [line for line in text.splitlines() if f"-{level} **" in line]
        tb.check(not lines, f"Vortixa's log has {level.lower()}s:\n" + "\n".join(lines))
    print("PASS wayland_startup_clean")


if __name__ == "__main__":
    tb.run_case("wayland_startup_clean", main)
