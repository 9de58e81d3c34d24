#!/usr/bin/env python3
"""A fullscreen Wayland window (GTK on its Wayland backend) in one flat grey that prints what the pointer does
over it, one line each, flushed: `motion X Y`, `button-press N X Y`, `button-release N X Y`, `enter X Y`, `leave`,
in its own coordinates, which on a single output at 0,0 are the desktop's. The grey (128, 128, 128) lets a screenshot
tell what another surface painted over it."""
import sys

import gi

gi.require_version("Gdk", "3.0")
gi.require_version("Gtk", "3.0")
from gi.repository import Gdk, GLib, Gtk  # noqa: E402


def say(*words):
    print(*words, flush=True)


def main():
    GLib.set_prgname("wl-recorder")  # the Wayland app_id
    Gdk.set_allowed_backends("wayland")
    window = Gtk.Window(title="Testbed Wayland Recorder")
    css = Gtk.CssProvider()
    css.load_from_data(b"window { background: rgb(128, 128, 128); }")
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), css,
                                             Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    window.add_events(Gdk.EventMask.POINTER_MOTION_MASK | Gdk.EventMask.BUTTON_PRESS_MASK |
                      Gdk.EventMask.BUTTON_RELEASE_MASK | Gdk.EventMask.ENTER_NOTIFY_MASK |
                      Gdk.EventMask.LEAVE_NOTIFY_MASK)
    window.connect("motion-notify-event", lambda _w, e: say("motion", round(e.x), round(e.y)))
    window.connect("enter-notify-event", lambda _w, e: say("enter", round(e.x), round(e.y)))
    window.connect("leave-notify-event", lambda *_: say("leave"))
    window.connect("button-press-event", lambda _w, e: say("button-press", e.button, round(e.x), round(e.y)))
    window.connect("button-release-event", lambda _w, e: say("button-release", e.button, round(e.x), round(e.y)))
    window.connect("map-event", lambda *_: say("mapped"))
    window.connect("destroy", Gtk.main_quit)
    window.fullscreen()
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    sys.exit(main())
