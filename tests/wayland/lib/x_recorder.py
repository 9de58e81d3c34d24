#!/usr/bin/env python3
"""An X11 client that records what it receives: one line per event on standard output, flushed at once.

  mapped X Y W H           the window is mapped (its position on the screen and size)
  focus-in | focus-out     keyboard focus came or went
  key-press ctrl+t         a key with the modifiers held (shift, ctrl, alt, super) and its keysym's name in
                           lower case (control_l, return, t)
  key-release ctrl+t
  button-press 3 X Y       a button at a root position
  button-release 3 X Y
  motion X Y               the pointer moved (only with --motion)

Runs until killed. Usage: x_recorder.py [--fullscreen] [--motion] [TITLE]   (--fullscreen asks the window manager
for the whole screen, so that the window is at (0, 0) under any compositor)
"""
import sys

from Xlib import X, XK, Xatom, display

MODIFIERS = ((X.ShiftMask, "shift"), (X.ControlMask, "ctrl"), (X.Mod1Mask, "alt"), (X.Mod4Mask, "super"))
# Keysym names as X spells them (Control_L, Return, t), from python-xlib's tables.
KEYSYM_NAMES = {}
for _group in ("latin1", "miscellany", "xkb"):
    XK.load_keysym_group(_group)
for _name, _value in vars(XK).items():
    if _name.startswith("XK_"):
        KEYSYM_NAMES.setdefault(_value, _name[3:])


def emit(*words):
    print(*words, flush=True)


def key_name(d, event):
    keysym = d.keycode_to_keysym(event.detail, 0)
    name = KEYSYM_NAMES.get(keysym, f"keysym-{keysym:#x}")
    held = [label for mask, label in MODIFIERS if event.state & mask]
    return "+".join(held + [name.lower()])


def main():
    args = sys.argv[1:]
    fullscreen = "--fullscreen" in args
    motion = "--motion" in args
    args = [arg for arg in args if arg not in ("--fullscreen", "--motion")]
    title = args[0] if args else "testbed-recorder"
    d = display.Display()
    screen = d.screen()
    window = screen.root.create_window(
        0, 0, 800, 600, 0, screen.root_depth, X.InputOutput, X.CopyFromParent,
        background_pixel=screen.white_pixel,
        event_mask=X.KeyPressMask | X.KeyReleaseMask | X.ButtonPressMask | X.ButtonReleaseMask
        | X.StructureNotifyMask | X.FocusChangeMask | (X.PointerMotionMask if motion else 0))
    window.set_wm_name(title)
    window.set_wm_class("testbed-recorder", "TestbedRecorder")
    if fullscreen:
        window.change_property(d.intern_atom("_NET_WM_STATE"), Xatom.ATOM, 32,
                               [d.intern_atom("_NET_WM_STATE_FULLSCREEN")])
    window.map()
    d.flush()
    while True:
        event = d.next_event()
        if event.type == X.MapNotify:
            geometry = window.get_geometry()
            origin = window.translate_coords(screen.root, 0, 0)
            emit("mapped", -origin.x, -origin.y, geometry.width, geometry.height)
        elif event.type == X.FocusIn:
            emit("focus-in")
        elif event.type == X.FocusOut:
            emit("focus-out")
        elif event.type in (X.KeyPress, X.KeyRelease):
            emit("key-press" if event.type == X.KeyPress else "key-release", key_name(d, event))
        elif event.type in (X.ButtonPress, X.ButtonRelease):
            emit("button-press" if event.type == X.ButtonPress else "button-release",
                 event.detail, event.root_x, event.root_y)
        elif event.type == X.MotionNotify:
            emit("motion", event.root_x, event.root_y)


if __name__ == "__main__":
    main()
