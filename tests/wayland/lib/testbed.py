"""Helpers for test cases that run inside the Wayland test bed's guest (scripts/wayland-testbed.sh), as root.

A case starts programs as the compositor's user (`start_as_user`), drives a uinput mouse (`Mouse`), reads the
compositor's windows and devices (`windows`, `input_names`: sway's IPC, or KWin's D-Bus interfaces and scripts),
takes screenshots into the run's folder and reaches WebKit pages (`inspector_pages`).
"""
import base64
import json
import os
import pwd
import re
import shutil
import signal
import socket
import struct
import subprocess
import tempfile
import time

OUT = os.environ["VORTIXA_TESTBED_OUT"]
SOURCE = os.environ["VORTIXA_TESTBED_SOURCE"]
USER = os.environ["VORTIXA_TESTBED_USER"]
AS_USER = os.path.join(SOURCE, "tests/wayland/guest/as-user")
COMPOSITOR = os.environ.get("VORTIXA_TESTBED_COMPOSITOR", "sway")
SCREEN = (1280, 800)


class CaseFailure(Exception):
    """A check of a test case failed; the message says what was expected and what happened."""


def check(condition, message):
    if not condition:
        raise CaseFailure(message)


def wait_until(predicate, timeout, what, interval=0.05):
    """Polls `predicate` until it returns something true; returns that, or fails naming `what`."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise CaseFailure(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def out_path(name):
    return os.path.join(OUT, name)


def read_text(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def run_as_user(*args, check_status=True, timeout=120, **kwargs):
    return subprocess.run([AS_USER, *args], check=check_status, capture_output=True, text=True, timeout=timeout,
                          **kwargs)


def start_as_user(args, log_name, env=None):
    """Starts `args` as the compositor's user with standard output and error in the run's folder."""
    log = open(out_path(log_name), "wb")
    extra = [f"{key}={value}" for key, value in (env or {}).items()]
    return subprocess.Popen([AS_USER, "env", *extra, *args], stdout=log, stderr=subprocess.STDOUT,
                            stdin=subprocess.DEVNULL)


def stop(process, timeout=5):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def end_case(processes, devices, config_dir):
    """What every case does at its end, passed or failed: its processes ended (the last started first, with what
    they started), its uinput devices closed, and Vortixa's configuration folder kept with the run's files."""
    for process in reversed(processes):
        stop_tree(process)
    for device in devices:
        device.close()
    if os.path.isdir(config_dir):
        shutil.copytree(config_dir, out_path("vortixa-config"), dirs_exist_ok=True)


def run_case(name, main):
    """Runs a case's `main`; a CaseFailure is its FAIL line and exit status 1."""
    try:
        main()
    except CaseFailure as failure:
        print(f"FAIL {name}: {failure}")
        raise SystemExit(1)


def descendants(pid):
    """The processes below `pid`, from /proc."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open(f"/proc/{entry}/stat") as f:
                    parent = int(f.read().rsplit(")", 1)[1].split()[1])
            except (OSError, ValueError, IndexError):
                continue
            children.setdefault(parent, []).append(int(entry))
    found, queue = [], [pid]
    while queue:
        for child in children.get(queue.pop(), []):
            found.append(child)
            queue.append(child)
    return found


def stop_tree(process):
    """Ends `process` and what it started: dbus-run-session leaves its child running when it is terminated, and a
    Vortixa left behind would keep the mouse for the next case."""
    below = descendants(process.pid)
    stop(process)
    for pid in reversed(below):
        try:
            os.kill(pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
    deadline = time.monotonic() + 15
    while time.monotonic() < deadline and any(os.path.exists(f"/proc/{pid}") for pid in below):
        time.sleep(0.1)
    for pid in below:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass


def tail(path, count=40):
    """The last `count` lines of a text file, for a failure message."""
    return "\n".join(read_text(path).splitlines()[-count:])


def fresh_home(prefix):
    """An empty home folder of the compositor's user with its XDG folders, as a fresh account has them."""
    account = pwd.getpwnam(USER)
    home = tempfile.mkdtemp(prefix=prefix, dir="/tmp")
    for sub in (".config", ".local/share", ".local/state", ".cache"):
        os.makedirs(os.path.join(home, sub), exist_ok=True)
    for root, dirs, _ in os.walk(home):
        for name in [root, *(os.path.join(root, d) for d in dirs)]:
            os.chown(name, account.pw_uid, account.pw_gid)
    return {"HOME": home, "XDG_CONFIG_HOME": f"{home}/.config", "XDG_DATA_HOME": f"{home}/.local/share",
            "XDG_STATE_HOME": f"{home}/.local/state", "XDG_CACHE_HOME": f"{home}/.cache"}


def screenshot(name):
    """The whole output in the run's folder for a reader: PNG under sway and GNOME, PPM under KWin (whose grab this
    module converts), nothing where the compositor gives none."""
    if COMPOSITOR == "gnome":
        gnome_session("screenshot", out_path(name))
    elif COMPOSITOR != "kwin":
        run_as_user("grim", out_path(name))
    elif can_screenshot():
        kwin_session("screenshot", out_path(name), 0, 0, *SCREEN)


_screenshots = []


def can_screenshot():
    """Whether the compositor gives screenshots: KWin's ScreenShot2 needs OpenGL compositing, which the test bed's
    KWin (software QPainter compositing on a virtual GPU) does not have."""
    if COMPOSITOR != "kwin":
        return True
    if not _screenshots:
        try:
            kwin_session("screenshot", out_path("probe.ppm"), 0, 0, 1, 1)
            _screenshots.append(True)
        except subprocess.CalledProcessError as error:
            print("no screenshots under KWin:", error.stderr.strip().splitlines()[-1:], flush=True)
            _screenshots.append(False)
    return _screenshots[0]


def screenshot_ppm(path, area=None):
    """The output, or the area (x, y, width, height) of it, as binary PPM."""
    x, y, width, height = area or (0, 0, *SCREEN)
    if COMPOSITOR == "kwin":
        kwin_session("screenshot", path, x, y, width, height)
    elif COMPOSITOR == "gnome":
        gnome_session("screenshot-ppm", path, x, y, width, height)
    else:
        run_as_user("grim", "-t", "ppm", "-g", f"{x},{y} {width}x{height}", path)


def session_bus_command():
    """What starts a program on a session bus of its own: a fresh bus under sway; under KWin and GNOME the
    session's own, where KWin's scripting interface and GNOME Shell are."""
    return [] if COMPOSITOR in ("kwin", "gnome") else ["dbus-run-session", "--"]


def input_names():
    """The input devices the compositor opened."""
    if COMPOSITOR == "kwin":
        return [device["name"] for device in json.loads(kwin_session("inputs"))]
    return sway_input_names()


def pointer_speed(profile, speed):
    """Every pointer's acceleration: profile "flat" or "adaptive", speed from -1 to 1."""
    if COMPOSITOR == "kwin":
        kwin_session("pointer-speed", profile, speed)
    else:
        swaymsg("input", "type:pointer", "accel_profile", profile)
        swaymsg("input", "type:pointer", "pointer_accel", str(speed))


def windows():
    """The compositor's windows: dicts with name, app_id (Wayland; X11 class under KWin), class, rect, focused."""
    if COMPOSITOR == "gnome":
        return gnome_windows()
    return kwin_windows() if COMPOSITOR == "kwin" else sway_windows()


def focus(window):
    """Gives `window` (from `windows`) the keyboard focus."""
    if COMPOSITOR == "gnome":
        gnome_eval(GNOME_WINDOW % json.dumps(window["id"]) + "w.activate(global.get_current_time())")
    elif COMPOSITOR == "kwin":
        kwin_script("for (const c of workspace.clientList()) if (String(c.internalId) === %s) "
                    "workspace.activeClient = c;" % json.dumps(window["id"]))
    else:
        swaymsg(f"[con_id={window['id']}]", "focus")


def place(window, rect):
    """Under KWin and GNOME, puts `window` at rect (x, y, width, height); sway's windows tile."""
    if COMPOSITOR == "gnome":
        gnome_eval(GNOME_WINDOW % json.dumps(window["id"]) +
                   "w.unmake_fullscreen(); w.unmaximize(imports.gi.Meta.MaximizeFlags.BOTH);"
                   " w.move_resize_frame(true, %d, %d, %d, %d)" % tuple(rect))
        return
    kwin_script("for (const c of workspace.clientList()) if (String(c.internalId) === %s) {"
                " c.fullScreen = false; c.setMaximize(false, false);"
                " c.frameGeometry = {x: %d, y: %d, width: %d, height: %d}; }" % (json.dumps(window["id"]), *rect))


def hide(window):
    """Moves `window` out of the way: sway's spare workspace, KWin's and GNOME's minimized state."""
    if COMPOSITOR == "gnome":
        gnome_eval(GNOME_WINDOW % json.dumps(window["id"]) + "w.minimize()")
    elif COMPOSITOR == "kwin":
        kwin_script("for (const c of workspace.clientList()) if (String(c.internalId) === %s) c.minimized = true;"
                    % json.dumps(window["id"]))
    else:
        swaymsg(f"[con_id={window['id']}]", "move", "to", "workspace", "aside")


# --- KWin ---------------------------------------------------------------------------------------------------------

KWIN_SESSION = os.path.join(SOURCE, "tests/wayland/lib/kwin_session.py")


def kwin_session(*args):
    return run_as_user("python3", KWIN_SESSION, *(str(a) for a in args)).stdout


def compositor_log():
    """KWin's output, where a script's print() lands: in the run's folder, above a suite case's own folder."""
    for folder in (OUT, os.path.dirname(OUT)):
        if os.path.exists(os.path.join(folder, "compositor.log")):
            return os.path.join(folder, "compositor.log")
    raise CaseFailure("no compositor.log in the run's folder")


def kwin_script(text):
    """Runs a KWin script (JavaScript) once; what it print()s, marked lines only, comes back."""
    marker = f"testbed-{time.monotonic_ns()}"
    with tempfile.NamedTemporaryFile("w", suffix=".js", dir="/tmp", delete=False) as f:
        f.write(f"const MARK = {json.dumps(marker)};\n{text}\n")
    os.chmod(f.name, 0o644)
    try:
        log = compositor_log()
        kwin_session("script", f.name)
        if "MARK" not in text:
            return []
        wait_until(lambda: f"{marker} end" in read_text(log), 10, "the KWin script's output")
        return [line.split(marker + " ", 1)[1] for line in read_text(log).splitlines()
                if marker + " " in line and not line.endswith(f"{marker} end")]
    finally:
        os.unlink(f.name)


def kwin_windows():
    lines = kwin_script("""
for (const c of workspace.clientList()) {
    const g = c.frameGeometry;
    print(MARK + " " + JSON.stringify({name: String(c.caption), app_id: String(c.resourceClass),
        "class": String(c.resourceClass), rect: {x: g.x, y: g.y, width: g.width, height: g.height},
        focused: workspace.activeClient === c, pid: c.pid, id: String(c.internalId), normal: c.normalWindow}));
}
print(MARK + " end");
""")
    return [json.loads(line) for line in lines]


# --- GNOME --------------------------------------------------------------------------------------------------------

GNOME_SESSION = os.path.join(SOURCE, "tests/wayland/lib/gnome_session.py")
# JavaScript that finds a window of gnome_windows() by its id, as `w`.
GNOME_WINDOW = ("const w = global.get_window_actors().map((a) => a.meta_window)"
                ".find((w) => String(w.get_stable_sequence()) === %s); ")


def gnome_session(*args):
    return run_as_user("python3", GNOME_SESSION, *(str(a) for a in args)).stdout


def gnome_eval(script):
    """Runs JavaScript in GNOME Shell (the test bed starts it in unsafe mode); its value comes back decoded."""
    return json.loads(gnome_session("eval", script))


def gnome_windows():
    """GNOME Shell's windows, as windows() gives them, with the desktop entry the shell matched each to ("entry",
    empty when none) and whether it is an X11 window ("x11"). Its own and override-redirect windows are left out."""
    return gnome_eval("""
const tracker = imports.gi.Shell.WindowTracker.get_default();
global.get_window_actors().map((a) => a.meta_window).filter((w) => !w.is_override_redirect() &&
    w.get_window_type() !== imports.gi.Meta.WindowType.DESKTOP && w.get_pid() > 0).map((w) => {
    const r = w.get_frame_rect();
    const app = tracker.get_window_app(w);
    const x11 = w.get_client_type() === imports.gi.Meta.WindowClientType.X11;
    return {name: w.get_title(), app_id: x11 ? null : w.get_wm_class(), "class": x11 ? w.get_wm_class() : null,
            rect: {x: r.x, y: r.y, width: r.width, height: r.height}, focused: w.has_focus(), pid: w.get_pid(),
            id: String(w.get_stable_sequence()), entry: app ? app.get_id() : "", x11: x11,
            minimized: w.minimized};
})""")


class ShellPointer:
    """GNOME Shell's pointer, moved and clicked through Mutter's RemoteDesktop interface (the test bed's headless
    shell opens no input devices). Relative moves land exactly: the pointer is homed to the top left corner and
    then tracked, like Mouse."""

    def __init__(self):
        self.process = subprocess.Popen([AS_USER, "python3", GNOME_SESSION, "pointer"], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)
        self._answer("the RemoteDesktop session's start")
        self.x = self.y = None

    def close(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()

    def _answer(self, what):
        line = self.process.stdout.readline()
        check(line.startswith("ok"), f"the GNOME pointer helper gave no answer to {what}: {line!r}")
        return line.split()[1:]

    def _send(self, command):
        self.process.stdin.write(command + "\n")
        return self._answer(command)

    def where(self):
        _, x, y = self._send("where")
        return int(x), int(y)

    def home(self):
        self._send("move -5000 -5000")
        self.x, self.y = 0, 0
        check(self.where() == (0, 0), "GNOME's pointer did not reach the top left corner")

    def move_to(self, x, y):
        self._send(f"move {x - self.x} {y - self.y}")
        self.x, self.y = x, y

    def click(self, name="BTN_LEFT"):
        code = {"BTN_LEFT": 272, "BTN_RIGHT": 273, "BTN_MIDDLE": 274}[name]
        self._send(f"button {code} 1")
        time.sleep(0.03)
        self._send(f"button {code} 0")


# --- sway ---------------------------------------------------------------------------------------------------------

def swaymsg(*args):
    return run_as_user("swaymsg", *args).stdout


def sway_windows():
    """Every window sway manages: dicts with name, app_id (Wayland), class (XWayland), rect, focused, pid."""
    found = []

    def walk(node):
        if node.get("type") in ("con", "floating_con") and node.get("pid"):
            properties = node.get("window_properties") or {}
            found.append({"name": node.get("name"), "app_id": node.get("app_id"), "class": properties.get("class"),
                          "rect": node["rect"], "focused": node.get("focused"), "pid": node["pid"],
                          "id": node["id"], "shell": node.get("shell")})
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            walk(child)

    walk(json.loads(swaymsg("-t", "get_tree", "-r")))
    return found


def sway_input_names():
    return [device["name"] for device in json.loads(swaymsg("-t", "get_inputs", "-r"))]


# --- a uinput mouse -----------------------------------------------------------------------------------------------

class Mouse:
    """A virtual mouse made with uinput (relative motion, three buttons, a wheel). The compositor's flat pointer
    speed makes a relative move land exactly, so the pointer is homed to the top left corner and then tracked."""

    def __init__(self, name="testbed mouse"):
        from evdev import UInput, ecodes
        self.ecodes = ecodes
        self.name = name
        self.device = UInput({ecodes.EV_KEY: [ecodes.BTN_LEFT, ecodes.BTN_RIGHT, ecodes.BTN_MIDDLE],
                              ecodes.EV_REL: [ecodes.REL_X, ecodes.REL_Y, ecodes.REL_WHEEL]}, name=name)
        self.x = self.y = None

    def close(self):
        self.device.close()

    def wait_seen(self, timeout=20):
        wait_until(lambda: self.name in input_names(), timeout, f"the compositor to list the input device {self.name!r}")

    def _move(self, dx, dy):
        e = self.ecodes
        if dx:
            self.device.write(e.EV_REL, e.REL_X, dx)
        if dy:
            self.device.write(e.EV_REL, e.REL_Y, dy)
        self.device.syn()

    def home(self):
        for _ in range(4):
            self._move(-2000, -2000)
            time.sleep(0.02)
        self.x, self.y = 0, 0

    def move_to(self, x, y, step=4, pause=0.004):
        """Moves in steps of at most `step` pixels, as a real mouse reports motion."""
        while (self.x, self.y) != (x, y):
            dx = max(-step, min(step, x - self.x))
            dy = max(-step, min(step, y - self.y))
            self._move(dx, dy)
            self.x += dx
            self.y += dy
            time.sleep(pause)

    def button(self, name, pressed):
        self.device.write(self.ecodes.EV_KEY, getattr(self.ecodes, name), 1 if pressed else 0)
        self.device.syn()

    def click(self, name="BTN_RIGHT"):
        self.button(name, True)
        time.sleep(0.03)
        self.button(name, False)

    def draw(self, points, name="BTN_RIGHT"):
        self.move_to(*points[0])
        self.button(name, True)
        for x, y in points[1:]:
            self.move_to(x, y)
        time.sleep(0.01)
        self.button(name, False)


class Keyboard:
    """A virtual keyboard made with uinput; `chord("KEY_LEFTCTRL", "KEY_T")` presses the keys in order and releases
    them in reverse."""

    def __init__(self, name="testbed keyboard"):
        from evdev import UInput, ecodes
        self.ecodes = ecodes
        self.name = name
        keys = [code for key, code in ecodes.ecodes.items() if key.startswith("KEY_") and code < 0x100]
        self.device = UInput({ecodes.EV_KEY: sorted(set(keys))}, name=name)

    def close(self):
        self.device.close()

    def chord(self, *names):
        for name in names:
            self.device.write(self.ecodes.EV_KEY, getattr(self.ecodes, name), 1)
            self.device.syn()
            time.sleep(0.02)
        for name in reversed(names):
            self.device.write(self.ecodes.EV_KEY, getattr(self.ecodes, name), 0)
            self.device.syn()
            time.sleep(0.02)


def v_stroke(origin):
    """The built-in V gesture's shape (two strokes with a rounded bottom), doubled, its point (50, 60) at `origin`."""
    raw = [(50 + 52 * k / 9, 120 + 62 * k / 9) for k in range(10)]
    raw += [(104.375, 188.625), (107.5, 192.5), (111.375, 193.625)]
    raw += [(116 + 114 * (i - 12) / 19, 192 - 132 * (i - 12) / 19) for i in range(13, 32)]
    return [(round(origin[0] + (x - 50) * 2), round(origin[1] + (y - 60) * 2)) for x, y in raw]


# --- Vortixa ------------------------------------------------------------------------------------------------------

TWIN_PREFIX = "Vortixa pass-through: "


def vortixa_executable():
    """build/src/vortixa of the checkout, or $VORTIXA_EXECUTABLE, once it is there and the guest has every library it
    links."""
    path = os.environ.get("VORTIXA_EXECUTABLE", os.path.join(SOURCE, "build/src/vortixa"))
    check(os.access(path, os.X_OK), f"no Vortixa executable at {path}: build it first (scripts/build.sh)")
    missing = [line.strip() for line in subprocess.run(["ldd", path], capture_output=True, text=True).stdout
               .splitlines() if "not found" in line]
    check(not missing, "the guest lacks libraries Vortixa links (add their packages to "
          f"tests/wayland/guest-packages.txt): {missing}")
    return path


def open_devices_to_the_user():
    """The compositor's user reads the input devices and writes uinput, as the input group and the package's udev
    rule give a real user. udev sets a new node's mode when it gets to it and takes back one given before, so a
    case calls this once the compositor (or the kernel) lists its devices."""
    os.chmod("/dev/uinput", 0o666)
    for node in os.listdir("/dev/input"):
        if node.startswith("event"):
            os.chmod(os.path.join("/dev/input", node), 0o644)


def kernel_input_names():
    """The names of the kernel's input devices (what a compositor that opens none, GNOME's headless shell, leaves
    to look at)."""
    from evdev import InputDevice, list_devices
    names = []
    for path in list_devices():
        try:
            device = InputDevice(path)
        except OSError:  # gone since it was listed
            continue
        names.append(device.name)
        device.close()
    return names


def write_configuration(config_dir, change):
    """Vortixa's configuration in `config_dir`: the page tests' fixture as `change` edits it (a dict, in place),
    owned by the compositor's user as Vortixa's own files are."""
    with open(os.path.join(SOURCE, "pages/tests/browser/fixtures/config.json"), encoding="utf-8") as f:
        config = json.load(f)
    change(config)
    os.makedirs(config_dir, exist_ok=True)
    with open(os.path.join(config_dir, "config.json"), "w", encoding="utf-8") as f:
        json.dump(config, f, indent=2)
    account = pwd.getpwnam(USER)
    for root, dirs, files in os.walk(config_dir):
        for name in [root, *(os.path.join(root, n) for n in dirs + files)]:
            os.chown(name, account.pw_uid, account.pw_gid)


def while_running(vortixa, predicate, timeout, what, log_name="vortixa.log"):
    """Waits for `predicate` as wait_until does and returns its value, failing at once, with the end of Vortixa's
    output, when Vortixa ends first."""
    value = wait_until(lambda: predicate() or vortixa.poll() is not None, timeout, what)
    check(vortixa.poll() is None, f"Vortixa ended with status {vortixa.poll()} before {what}; the end of its "
          f"output:\n{tail(out_path(log_name))}")
    return value


def start_vortixa(executable, home, args=(), port=None, env=None, twin_of=None, log_name="vortixa.log"):
    """Starts Vortixa as the compositor's user with `home` (fresh_home) on a session bus (session_bus_command),
    printing its page events into `log_name`, with its pages open to WebKit's inspector at `port` when given. With
    `twin_of` (a Mouse) it returns once its evdev listener's pass-through twin of that mouse is there: listed by the
    compositor, or under GNOME, whose headless shell opens no input devices, by the kernel. A Vortixa that ends or
    never gets there is stopped before the failure."""
    variables = {**home, "VORTIXA_PRINT_EVENTS": "1", **(env or {})}
    if port:
        variables["WEBKIT_INSPECTOR_HTTP_SERVER"] = f"127.0.0.1:{port}"
    vortixa = start_as_user([*session_bus_command(), executable, *args], log_name, env=variables)
    if twin_of is None:
        return vortixa
    twin = TWIN_PREFIX + twin_of.name
    names = kernel_input_names if COMPOSITOR == "gnome" else input_names
    try:
        while_running(vortixa, lambda: twin in names(), 120, f"Vortixa's pass-through twin {twin!r}", log_name)
    except BaseException:
        stop_tree(vortixa)
        raise
    return vortixa


def listener_lines(config_dir):
    """What Vortixa's input listener wrote in its debug.log (its "] input-" lines)."""
    return [line for line in read_text(os.path.join(config_dir, "debug.log")).splitlines() if "] input-" in line]


def click_until_listening(mouse, config_dir, log_name="vortixa.log", timeout=60):
    """Right-clicks where `mouse` is until Vortixa's input listener answers one in its debug.log: the listener takes
    its devices a while after start-up, and the whole pipeline runs from then on."""
    deadline = time.monotonic() + timeout
    while not listener_lines(config_dir):
        check(time.monotonic() < deadline, f"Vortixa's listener never answered a right click in {timeout} s; the end "
              f"of its output:\n{tail(out_path(log_name))}\nthe end of its debug.log:\n"
              f"{tail(os.path.join(config_dir, 'debug.log'), 10)}")
        mouse.click()
        time.sleep(0.5)


# --- WebKit's remote inspector ------------------------------------------------------------------------------------

def _http_get(port, path, timeout=5):
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nConnection: close\r\n\r\n".encode())
        data = b""
        while chunk := s.recv(65536):
            data += chunk
    return data.decode("utf-8", "replace")


def inspector_pages(port):
    """The WebSocket paths of the pages a WebKitGTK program started with WEBKIT_INSPECTOR_HTTP_SERVER lists."""
    try:
        listing = _http_get(port, "/")
    except OSError:
        return []
    return list(dict.fromkeys(re.findall(r"(/socket/\d+/\d+/WebPage)", listing)))


class InspectorPage:
    """One page through the inspector protocol: messages go wrapped in Target.sendMessageToTarget."""

    def __init__(self, port, path, timeout=10):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n")
                          .encode())
        header = b""
        while b"\r\n\r\n" not in header:
            chunk = self.sock.recv(1)
            check(chunk, "the inspector closed the connection during the handshake")
            header += chunk
        check(b" 101 " in header.split(b"\r\n")[0], f"the inspector refused the WebSocket: {header[:80]!r}")
        self.next_id = 1
        self.target = None
        deadline = time.monotonic() + timeout
        while self.target is None and time.monotonic() < deadline:
            message = json.loads(self._receive())
            if message.get("method") == "Target.targetCreated":
                info = message["params"]["targetInfo"]
                if info.get("type") == "page":
                    self.target = info["targetId"]
        check(self.target, "the inspector announced no page target")

    def close(self):
        self.sock.close()

    def _exact(self, n):
        data = b""
        while len(data) < n:
            chunk = self.sock.recv(n - len(data))
            check(chunk, "the inspector connection closed")
            data += chunk
        return data

    def _send(self, text):
        payload = text.encode()
        mask = os.urandom(4)
        length = len(payload)
        if length < 126:
            head = struct.pack("!BB", 0x81, 0x80 | length)
        elif length < 1 << 16:
            head = struct.pack("!BBH", 0x81, 0x80 | 126, length)
        else:
            head = struct.pack("!BBQ", 0x81, 0x80 | 127, length)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload)))

    def _receive(self):
        message = b""
        while True:
            first, second = self._exact(2)
            length = second & 0x7F
            if length == 126:
                length = struct.unpack("!H", self._exact(2))[0]
            elif length == 127:
                length = struct.unpack("!Q", self._exact(8))[0]
            payload = self._exact(length)
            opcode = first & 0x0F
            if opcode == 8:
                raise CaseFailure("the inspector closed the connection")
            if opcode in (0, 1, 2):
                message += payload
                if first & 0x80:
                    return message.decode("utf-8", "replace")

    def evaluate(self, expression, timeout=20):
        inner_id, outer_id = self.next_id, self.next_id + 1
        self.next_id += 2
        inner = {"id": inner_id, "method": "Runtime.evaluate",
                 "params": {"expression": expression, "returnByValue": True}}
        self._send(json.dumps({"id": outer_id, "method": "Target.sendMessageToTarget",
                               "params": {"targetId": self.target, "message": json.dumps(inner)}}))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            message = json.loads(self._receive())
            if message.get("id") == outer_id and "error" in message:
                raise CaseFailure(f"the inspector refused the evaluation: {message['error']}")
            if message.get("method") != "Target.dispatchMessageFromTarget":
                continue
            answer = json.loads(message["params"]["message"])
            if answer.get("id") != inner_id:
                continue
            result = answer.get("result", {})
            if "error" in answer or result.get("wasThrown"):
                raise CaseFailure(f"evaluating {expression!r} failed: {answer}")
            return result.get("result", {}).get("value")
        raise CaseFailure(f"no answer to {expression!r} within {timeout} s")


def tool_path(name):
    path = shutil.which(name)
    check(path, f"the guest has no {name}")
    return path
