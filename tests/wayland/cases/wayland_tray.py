#!/usr/bin/env python3
"""Vortixa's tray icon under sway's swaybar: with a session bus at the user's runtime folder (where swaybar's sd-bus
looks for it), swaybar's tray is the StatusNotifierWatcher, and Vortixa's item registers with it.

Runs as root inside the test bed (scripts/wayland-testbed.sh --suite). Files: vortixa.log, dbus.log, tray.png.
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "lib"))
import testbed as tb  # noqa: E402


def registered_items(address):
    """The watcher's RegisteredStatusNotifierItems, or None while no watcher answers."""
    result = tb.run_as_user("env", f"DBUS_SESSION_BUS_ADDRESS={address}", "python3", "-c", (
        "from gi.repository import Gio, GLib\n"
        "bus = Gio.bus_get_sync(Gio.BusType.SESSION)\n"
        "reply = bus.call_sync('org.kde.StatusNotifierWatcher', '/StatusNotifierWatcher',"
        " 'org.freedesktop.DBus.Properties', 'Get',"
        " GLib.Variant('(ss)', ('org.kde.StatusNotifierWatcher', 'RegisteredStatusNotifierItems')),"
        " None, Gio.DBusCallFlags.NONE, 2000)\n"
        "print('\\n'.join(reply.unpack()[0]))\n"), check_status=False)
    return result.stdout.split() if result.returncode == 0 else None


def main():
    if os.environ["VORTIXA_TESTBED_COMPOSITOR"] != "sway":
        print("skipped: this case needs swaybar")
        sys.exit(77)
    executable = os.environ.get("VORTIXA_EXECUTABLE", os.path.join(tb.SOURCE, "build/src/vortixa"))
    runtime = tb.run_as_user("sh", "-c", "echo $XDG_RUNTIME_DIR").stdout.strip()
    address = f"unix:path={runtime}/bus"
    processes = []
    home = tb.fresh_home("vortixa-home.")
    try:
        processes.append(tb.start_as_user(["dbus-daemon", "--session", "--nofork", f"--address={address}"],
                                          "dbus.log"))
        tb.wait_until(lambda: os.path.exists(f"{runtime}/bus"), 10, "the session bus socket")
        # The bar is restarted with the configuration, now that a bus is there for its tray.
        tb.swaymsg("reload")
        tb.swaymsg("bar", "bar-0", "mode", "dock")
        tb.wait_until(lambda: registered_items(address) is not None, 30, "swaybar's StatusNotifierWatcher")
        print("watcher: swaybar answers; items before Vortixa:", registered_items(address))
        processes.append(tb.start_as_user([executable, "--autostart"], "vortixa.log", env={
            **home, "DBUS_SESSION_BUS_ADDRESS": address, "VORTIXA_INPUT": "x11", "GDK_BACKEND": "x11"}))
        items = tb.wait_until(lambda: registered_items(address) or None, 60,
                              "Vortixa's item among the watcher's registered items")
        print("registered items:", items)
        tb.screenshot("tray.png")
        missing = "no system tray" in tb.read_text(tb.out_path("vortixa.log"))
        tb.check(not missing, "Vortixa said there is no tray although swaybar's is there")
        print("PASS wayland_tray")
    finally:
        for process in reversed(processes):
            tb.stop(process)
        # The cases after this one find the output as the configuration leaves it: no bar taking room.
        tb.swaymsg("bar", "bar-0", "mode", "invisible")


if __name__ == "__main__":
    try:
        main()
    except tb.CaseFailure as failure:
        print(f"FAIL wayland_tray: {failure}")
        sys.exit(1)
