#!/usr/bin/env python3
"""Times the whole program's input path in the Wayland test bed (as root): a uinput "physical" mouse plays the
hand, a client reports what it was given, and each figure runs from the write on the mouse to the client's line
for it, read as it comes. Without Vortixa, then with it, then without it again, in one run:

  motion        a relative move until the client's motion event
  left click    the press until the client's press
  right click   the release until the client's release (with Vortixa: of the click it replays for a press that
                drew nothing)
  right press   with Vortixa: the release until the press it replays
  V -> Ctrl+T   the release of a drawn V until the client's T press of the shortcut (and its Ctrl press); again
                with Vortixa's web processes stopped (SIGSTOP), which leaves the native path alone

Two arrangements:
  program_latency.py wayland VORTIXA [ROUNDS]   under sway: wev, the focused Wayland client filling the output,
                                                 and Vortixa with VORTIXA_INPUT=evdev
  program_latency.py x11 VORTIXA [ROUNDS]       no compositor: this script starts Xorg on the guest's input
                                                 devices; an X11 client (x_recorder) filling the screen, and
                                                 Vortixa with VORTIXA_INPUT=x11 (the X grab) and =evdev

Prints median / p90 / p99 in milliseconds and what each arrangement adds to the one without Vortixa. These are
benchmarks: nothing here fails on time. Inside the software-emulated machine the figures are far slower than on
hardware, and noisier the more the emulator's threads share the host; the added part is what counts.
"""
import fcntl
import os
import re
import select
import signal
import statistics
import subprocess
import sys
import time

import evdev
from evdev import UInput, ecodes as e

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from app_gesture_check import v_points  # noqa: E402
from pass_through_check import CAPS, node_of, wait_until, TWIN_PREFIX  # noqa: E402

REL, KEY = e.EV_REL, e.EV_KEY
OUT = os.environ["VORTIXA_TESTBED_OUT"]
SOURCE = os.environ["VORTIXA_TESTBED_SOURCE"]
AS_USER = os.path.join(SOURCE, "tests/wayland/guest/as-user")
MODE = sys.argv[1]
VORTIXA = os.path.abspath(sys.argv[2])
ROUNDS = int(sys.argv[3]) if len(sys.argv) > 3 else 200
STROKES = max(10, ROUNDS // 10)


class Client:
    """A client's standard output, read line by line as it comes; `await_line` times the first line after the
    call that a predicate accepts."""

    def __init__(self, command, log_name, env=None):
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env)
        fd = self.process.stdout.fileno()
        fcntl.fcntl(fd, fcntl.F_SETFL, fcntl.fcntl(fd, fcntl.F_GETFL) | os.O_NONBLOCK)
        self.fd = fd
        self.buffer = b""
        self.pending = []  # lines read and not yet looked at, with the time they came
        self.log = open(os.path.join(OUT, log_name), "w", buffering=1)
        self.previous = ""

    def _lines(self, timeout):
        if self.pending:
            lines, self.pending = self.pending, []
            return lines
        ready, _, _ = select.select([self.fd], [], [], timeout)
        if not ready:
            return []
        stamp = time.perf_counter_ns()
        try:
            chunk = os.read(self.fd, 65536)
        except BlockingIOError:
            return []
        self.buffer += chunk
        *complete, self.buffer = self.buffer.split(b"\n")
        lines = [line.decode(errors="replace") for line in complete]
        self.log.write("".join(line + "\n" for line in lines))
        return [(stamp, line) for line in lines]

    def await_line(self, accept, seconds=2.0):
        """The time (perf_counter ns) the first accepted line arrived, or None."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            lines = self._lines(max(0.0, deadline - time.monotonic()))
            for i, (stamp, line) in enumerate(lines):
                found = accept(self.previous, line)
                self.previous = line
                if found:
                    self.pending = lines[i + 1:] + self.pending
                    return stamp
        return None

    def drain(self, seconds=0.05):
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            for _, line in self._lines(max(0.0, end - time.monotonic())):
                self.previous = line

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


# What a client line means, for wev and for x_recorder.
if MODE == "wayland":
    def is_motion(_, line):
        return "] motion:" in line

    def is_button(number, state):
        return lambda _, line: "] button:" in line and ("button: %d " % number) in line and ("state: %d" % state) in line

    def is_key(name):
        # wev prints a key line, then its keysym on the next.
        return lambda previous, line: "state: 1 (pressed)" in previous and re.search(r"sym: %s\s" % name, line)
    LEFT, RIGHT = 272, 273
else:
    def is_motion(_, line):
        return line.startswith("motion ")

    def is_button(number, state):
        word = "button-press" if state else "button-release"
        return lambda _, line: line.startswith("%s %d " % (word, number))

    def is_key(name):
        return lambda _, line: line.startswith("key-press") and (line.endswith("+" + name) or line.endswith(" " + name))
    LEFT, RIGHT = 1, 3


def send(mouse, *frames):
    for frame in frames:
        for event_type, code, value in frame:
            mouse.write(event_type, code, value)
        mouse.syn()


def timed(mouse, client, frame, accept):
    start = time.perf_counter_ns()
    send(mouse, frame)
    arrived = client.await_line(accept)
    return None if arrived is None else (arrived - start) / 1e6


def since(start, stamp):
    return None if stamp is None else (stamp - start) / 1e6


def measure_pointer(mouse, client, replayed):
    """Motion, left and right click figures (lists of ms; lost events counted apart). `replayed`: a right press
    arrives only with its release, replayed."""
    figures = {"motion": [], "left click": [], "right click": []}
    if replayed:
        figures["right press"] = []
    lost = {name: 0 for name in figures}

    def keep(name, value):
        if value is None:
            lost[name] += 1
        else:
            figures[name].append(value)

    client.drain(0.5)
    for i in range(ROUNDS):
        if i >= 10 and all(not samples for samples in figures.values()):
            break  # nothing arrives at all: a broken arrangement, reported as such
        step = 3 if i % 2 == 0 else -3
        keep("motion", timed(mouse, client, [(REL, e.REL_X, step), (REL, e.REL_Y, step)], is_motion))
        time.sleep(0.003)
        keep("left click", timed(mouse, client, [(KEY, e.BTN_LEFT, 1)], is_button(LEFT, 1)))
        # libinput holds back a release that follows its press within its debouncing time (25 ms).
        time.sleep(0.04)
        send(mouse, [(KEY, e.BTN_LEFT, 0)])
        client.await_line(is_button(LEFT, 0))
        time.sleep(0.003)
        send(mouse, [(KEY, e.BTN_RIGHT, 1)])
        client.drain(0.04)
        start = time.perf_counter_ns()
        send(mouse, [(KEY, e.BTN_RIGHT, 0)])
        if replayed:  # the press held back comes with the release, as a click
            keep("right press", since(start, client.await_line(is_button(RIGHT, 1))))
        keep("right click", since(start, client.await_line(is_button(RIGHT, 0))))
        client.drain(0.01)
    return figures, lost


def measure_strokes(mouse, client, scale):
    """V -> Ctrl and V -> T figures: the stroke drawn in small steps, timed from its release."""
    to_t, to_ctrl, lost = [], [], 0
    points = v_points()
    for _ in range(STROKES):
        send(mouse, [(KEY, e.BTN_RIGHT, 1)])
        x, y = points[0][0] * scale, points[0][1] * scale
        done_x, done_y = x, y
        for px, py in points[1:]:
            tx, ty = px * scale, py * scale
            steps = max(1, int(max(abs(tx - x), abs(ty - y)) / 3))
            for s in range(1, steps + 1):
                dx = round(x + (tx - x) * s / steps - done_x)
                dy = round(y + (ty - y) * s / steps - done_y)
                if dx or dy:
                    send(mouse, [(REL, e.REL_X, dx), (REL, e.REL_Y, dy)])
                    done_x += dx
                    done_y += dy
                time.sleep(0.008)
            x, y = tx, ty
        client.drain(0.05)
        start = time.perf_counter_ns()
        send(mouse, [(KEY, e.BTN_RIGHT, 0)])
        ctrl = client.await_line(is_key("Control_L" if MODE == "wayland" else "control_l"), 10)
        t = client.await_line(is_key("t"), 10) if ctrl else None
        if ctrl is None or t is None:
            lost += 1
        else:
            to_ctrl.append((ctrl - start) / 1e6)
            to_t.append((t - start) / 1e6)
        client.drain(0.3)
        # Back to where the stroke started, for the next one.
        send(mouse, [(REL, e.REL_X, -round(done_x - points[0][0] * scale)),
                     (REL, e.REL_Y, -round(done_y - points[0][1] * scale))])
        client.drain(0.2)
    return {"V -> Ctrl": to_ctrl, "V -> T": to_t}, lost


def summary(samples):
    if not samples:
        return None
    ordered = sorted(samples)
    pick = lambda q: ordered[min(len(ordered) - 1, int(q * len(ordered)))]  # noqa: E731
    return statistics.median(ordered), pick(0.9), pick(0.99)


def report(results, baseline_names):
    """One line per figure and arrangement, and what each adds to the first baseline."""
    lines = []
    names = []
    for arrangement in results.values():
        for name in arrangement["figures"]:
            if name not in names:
                names.append(name)
    for name in names:
        base = summary(results[baseline_names[0]]["figures"].get(name, []))
        for label, arrangement in results.items():
            samples = arrangement["figures"].get(name)
            if samples is None:
                continue
            s = summary(samples)
            text = "%-12s %-22s n=%-4d lost=%-3d" % (name, label, len(samples), arrangement["lost"].get(name, 0))
            if s:
                text += " %8.3f / %8.3f / %8.3f" % s
                if base and label not in baseline_names:
                    text += "   added %+.3f / %+.3f / %+.3f" % tuple(s[i] - base[i] for i in range(3))
            lines.append(text)
    return lines


def start_vortixa(input_choice, env_extra):
    log = open(os.path.join(OUT, "vortixa-%s.log" % input_choice), "w")
    command = [AS_USER, "env", "VORTIXA_INPUT=" + input_choice, *env_extra, "dbus-run-session", "--", VORTIXA,
               "--autostart"]
    # A session of its own: dbus-run-session leaves the program running when it is ended itself.
    return subprocess.Popen(command, stdout=log, stderr=subprocess.STDOUT, start_new_session=True)


def stop_vortixa(app):
    os.killpg(app.pid, signal.SIGTERM)
    try:
        app.wait(timeout=20)
    except subprocess.TimeoutExpired:
        pass
    # The next arrangement must not share the machine with any of its processes, nor its devices.
    def ended():
        return subprocess.run(["pgrep", "-s", str(app.pid)], stdout=subprocess.DEVNULL).returncode != 0
    if not wait_until(ended, 20):
        os.killpg(app.pid, signal.SIGKILL)
        wait_until(ended, 10)
    wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse") is None and node_of("Vortixa shortcut keyboard") is None)


# Unmaps the XWayland windows that cover the screen without being managed: Vortixa's overlay. Its X input shape is
# empty, but this XWayland gives its surface the whole input region, so under it a Wayland client gets no pointer.
UNMAP_COVERING = """
from Xlib import X, display
d = display.Display()
count = 0
for window in d.screen().root.query_tree().children:
    attributes = window.get_attributes()
    geometry = window.get_geometry()
    if attributes.map_state == X.IsViewable and attributes.override_redirect and geometry.width >= 640:
        window.unmap()
        count += 1
d.sync()
print(count)
"""


def uncover(client, mouse):
    count = subprocess.run([AS_USER, "python3", "-c", UNMAP_COVERING], capture_output=True, text=True).stdout.strip()
    print("unmapped %s covering XWayland window(s) for the pointer figures" % count, flush=True)
    send(mouse, [(REL, e.REL_X, 1)], [(REL, e.REL_X, -1)])
    client.await_line(lambda _, line: "] enter:" in line, 5)
    client.drain(0.5)


def web_processes(app):
    found = subprocess.run(["pgrep", "-s", str(app.pid), "-f", "WebKitWebProcess"], capture_output=True, text=True)
    return [int(pid) for pid in found.stdout.split()]


def open_nodes():
    # After udev has handled the devices: it sets a new node's mode when it gets to it.
    subprocess.run(["udevadm", "settle", "--timeout=20"])
    for path in evdev.list_devices():
        os.chmod(path, 0o644)


def wayland_session(mouse):
    client = Client([AS_USER, "stdbuf", "-oL", "wev", "-f", "wl_pointer", "-f", "wl_keyboard"], "wev.log")
    open_nodes()
    # Into the top-left corner, then to the middle of the client, where moves never meet an edge.
    send(mouse, [(REL, e.REL_X, -5000), (REL, e.REL_Y, -5000)])
    client.await_line(lambda _, line: "] enter:" in line, 30)
    send(mouse, [(REL, e.REL_X, 300), (REL, e.REL_Y, 200)])
    client.drain(1.0)

    def with_vortixa():
        app = start_vortixa("evdev", ["VORTIXA_PRINT_EVENTS=1"])
        ok = wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 60) and \
            wait_until(lambda: node_of("Vortixa shortcut keyboard"), 60)
        open_nodes()
        time.sleep(8)  # the program's start-up in the emulated machine: strokes before its pipeline runs are clicks
        subprocess.run([AS_USER, "swaymsg", "[app_id=wev] focus"], stdout=subprocess.DEVNULL)
        client.drain(1.0)
        with open(os.path.join(OUT, "tree-with-vortixa.json"), "w") as tree:
            subprocess.run([AS_USER, "swaymsg", "-t", "get_tree"], stdout=tree)
        with open(os.path.join(OUT, "inputs-with-vortixa.json"), "w") as inputs:
            subprocess.run([AS_USER, "swaymsg", "-t", "get_inputs"], stdout=inputs)
        return app, ok

    return client, with_vortixa, True


def x11_session(mouse):
    xorg_log = open(os.path.join(OUT, "xorg.out"), "w")
    xorg = subprocess.Popen(["Xorg", ":1", "-config", os.path.join(SOURCE, "tests/wayland/evdev/xorg-testbed.conf"),
                             "-noreset", "-nolisten", "tcp", "-ac", "-logfile", os.path.join(OUT, "xorg.log"), "vt1"],
                            stdout=xorg_log, stderr=subprocess.STDOUT)
    env = dict(os.environ, DISPLAY=":1")
    env.pop("WAYLAND_DISPLAY", None)
    ready = wait_until(lambda: subprocess.run(["xdpyinfo"], env=env, stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL).returncode == 0, 60)
    if not ready:
        raise RuntimeError("Xorg did not start: " + open(os.path.join(OUT, "xorg.out")).read()[-2000:])
    recorder = os.path.join(SOURCE, "tests/wayland/lib/x_recorder.py")
    client = Client([AS_USER, "env", "DISPLAY=:1", "python3", "-u", recorder, "--motion", "latency"], "x-recorder.log")
    client.await_line(lambda _, line: line.startswith("mapped"), 30)
    send(mouse, [(REL, e.REL_X, -5000), (REL, e.REL_Y, -5000)], [(REL, e.REL_X, 300), (REL, e.REL_Y, 200)])
    client.drain(1.0)

    def with_vortixa(choice):
        def start():
            app = start_vortixa(choice, ["DISPLAY=:1", "XDG_SESSION_TYPE=x11", "WAYLAND_DISPLAY="])
            ok = True
            if choice == "evdev":
                ok = bool(wait_until(lambda: node_of(TWIN_PREFIX + "Testbed Mouse"), 60) and
                          wait_until(lambda: node_of("Vortixa shortcut keyboard"), 60))
                open_nodes()
            time.sleep(8)
            client.drain(1.0)
            return app, ok
        return start

    return client, with_vortixa, xorg


def main():
    os.chmod("/dev/uinput", 0o666)
    mouse = UInput(CAPS, name="Testbed Mouse", phys="testbed/mouse0")
    wait_until(lambda: node_of("Testbed Mouse"), 10)
    open_nodes()
    time.sleep(1.0)
    results = {}
    if MODE == "wayland":
        client, with_vortixa, _ = wayland_session(mouse)
        arrangements = [("without Vortixa", None), ("Vortixa (evdev)", with_vortixa), ("without Vortixa again", None)]
        scale = 1.5
        xorg = None
    else:
        client, starter, xorg = x11_session(mouse)
        arrangements = [("without Vortixa", None), ("Vortixa (x11 grab)", starter("x11")),
                        ("Vortixa (evdev)", starter("evdev")), ("without Vortixa again", None)]
        scale = 1.5
    baselines = [label for label, start in arrangements if start is None]
    problems = []
    for label, start in arrangements:
        app = None
        figures, lost = {}, {}
        if start:
            app, ok = start()
            if not ok:
                problems.append("%s: the program did not take the mouse" % label)
                stop_vortixa(app)
                continue
            figures, stroke_lost = measure_strokes(mouse, client, scale)
            lost = {name: stroke_lost for name in figures}
            # Again with the web processes (trail, card) stopped: what the native path alone takes.
            pages = web_processes(app)
            for pid in pages:
                os.kill(pid, signal.SIGSTOP)
            quiet, quiet_lost = measure_strokes(mouse, client, scale)
            for pid in pages:
                os.kill(pid, signal.SIGCONT)
            for name, samples in quiet.items():
                figures[name + ", pages stopped"] = samples
                lost[name + ", pages stopped"] = quiet_lost
            if MODE == "wayland":
                uncover(client, mouse)
        pointer, pointer_lost = measure_pointer(mouse, client, replayed=start is not None)
        figures.update(pointer)
        lost.update(pointer_lost)
        if app:
            stop_vortixa(app)
            time.sleep(2.0)
            open_nodes()
        results[label] = {"figures": figures, "lost": lost}
        print("measured: %s" % label, flush=True)
    client.stop()
    if xorg:
        xorg.terminate()
    print("%s: %d rounds of pointer events, %d strokes; ms from the write on the mouse to the client's line "
          "(median / p90 / p99)" % (MODE, ROUNDS, STROKES))
    lines = report(results, baselines)
    print("\n".join(lines))
    with open(os.path.join(OUT, "latency-%s.txt" % MODE), "w") as text:
        text.write("\n".join(lines) + "\n")
    for problem in problems:
        print("problem: " + problem)
    # A figure that could not be taken at all is a broken bench, not a slow one.
    broken = [label for label, arrangement in results.items()
              if any(not samples for samples in arrangement["figures"].values())]
    for label in broken:
        print("no samples for some figure of: " + label)
    return 1 if broken or problems else 0


if __name__ == "__main__":
    sys.exit(main())
