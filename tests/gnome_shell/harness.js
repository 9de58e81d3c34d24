// Runs a window-reports GNOME Shell extension outside the shell, for a test that drives it line by line.
//   gjs -m harness.js STAND-INS.gresource        (GI_TYPELIB_PATH names the folder of the Meta and Shell stand-ins)
// The extension runs against stand-ins for what GNOME Shell gives it: the `global` object with its display, focus
// window, workspaces, pointer and stage, Meta windows and window actors, Shell's window tracker, and (for ES modules)
// the shell's Extension base class from a resource. The stage picks as Clutter's does in its reactive mode: the
// topmost shown reactive actor at the point, else the stage itself. A window actor takes it through its surface, a
// child actor over the window's frame that is reactive, as GNOME Shell 43 makes an XWayland window's surface
// whatever its X input shape; the shell's own actors (its panel, a menu, the overview) lie over all windows. As in
// Mutter, a window's actor exists when the display tells of the new window, and its surface comes as a child after. This process owns org.gnome.Shell on its session-bus connection,
// which the extension's calls go out on, as in GNOME Shell.
//
// Each line on standard input is a JSON command; each answer is one JSON line on standard output. A command that
// changes what the extension sees and names a marker waits until the extension has looked (it reads the pointer on
// a timer), then calls Marker(n) on the listener at the extension's bus name over the same connection: everything
// the extension sent for the change reaches the listener before the marker. Without a marker it only changes.
//   {"load": DIR, "format": "module" | "script"}   construct the extension in DIR as GNOME Shell 45+ or 42-44 does
//   {"enable": true} | {"disable": true}
//   {"windows": [WINDOW...]}                       the stack, bottom to top; WINDOW: {"id", "type": "desktop"?,
//                                                  "app": desktop entry id or null, "gtkAppId", "wmClass", "pid",
//                                                  "rect": [x, y, width, height], "workspace": n or "all",
//                                                  "minimized", "hidden", "title", "overrideRedirect"};
//                                                  new windows each time; "marker" waits like "pointer"
//   {"chrome": [[x, y, width, height]...]}         the shell's own reactive actors over the windows
//   {"focus": ID | null, "marker"?: n}             the display's focus window; notifies even when unchanged
//   {"pointer": [x, y], "marker"?: n}              waits for the extension's next look at the pointer
//   {"workspace": n, "marker"?: n}                 the active workspace; waits like "pointer"
//   {"quiet": true}                                {"handlers", "pointerQueries"}: the display signals connected,
//                                                  and the pointer reads over the next few pointer intervals
//   {"stopped": true}                              waits until the extension has no display signal connected
//   {"reading": true}                              {"reading"}: whether the extension reads the pointer for Vortixa

import Clutter from 'gi://Clutter';
import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';
import system from 'system';

const SERVICE = 'app.vortixa.Vortixa.WindowReports';
const PATH = '/app/vortixa/Vortixa/WindowReports';
// Longer than the extensions' pointer interval: a timer of theirs that still runs fires within it, and before
// ours, since GLib dispatches the earlier of two ready timeouts first.
const QUIET_MS = 200;

Gio.Resource.load(system.programArgs[0])._register();

class Workspace {
    constructor(index) {
        this.index = index;
    }
}

const workspaces = [new Workspace(0), new Workspace(1)];
let activeWorkspace = workspaces[0];

class Window {
    constructor(description, sequence) {
        this.id = description.id;
        this._description = description;
        this._sequence = sequence;
        this.minimized = Boolean(description.minimized);
    }

    get_window_type() {
        return this._description.type === 'desktop' ? Meta.WindowType.DESKTOP : Meta.WindowType.NORMAL;
    }

    get_gtk_application_id() {
        return this._description.gtkAppId ?? null;
    }

    get_wm_class() {
        return this._description.wmClass ?? null;
    }

    get_pid() {
        return this._description.pid ?? 0;
    }

    get_stable_sequence() {
        return this._sequence;
    }

    get_title() {
        return this._description.title ?? null;
    }

    is_override_redirect() {
        return Boolean(this._description.overrideRedirect);
    }

    get_compositor_private() {
        return this.actor;
    }

    showing_on_its_workspace() {
        return !this.minimized && !this._description.hidden;
    }

    located_on_workspace(workspace) {
        const on = this._description.workspace ?? 0;
        return on === 'all' || on === workspace.index;
    }

    rect() {
        return this._description.rect;
    }

    app() {
        const id = this._description.app;
        return id ? {get_id: () => id} : null;
    }
}

class Signals {
    constructor(signals) {
        this._signals = signals;
        this._handlers = new Map();
        this._nextHandler = 1;
    }

    connect(signal, callback) {
        if (!this._signals.includes(signal))
            throw new Error(`No signal '${signal}' on object '${this.constructor.name}'`);
        const id = this._nextHandler++;
        this._handlers.set(id, {signal, callback});
        return id;
    }

    disconnect(id) {
        if (!this._handlers.delete(id))
            throw new Error(`No signal connection ${id} found`);
    }

    get handlerCount() {
        return this._handlers.size;
    }

    emit(signal, ...args) {
        for (const {signal: name, callback} of [...this._handlers.values()]) {
            if (name === signal)
                callback(this, ...args);
        }
    }
}

// Clutter's signal for a new child: GNOME Shell 42 to 45 have the container's 'actor-added', 46 and later
// 'child-added'; the stand-in has the one of the shell version the loaded extension is for.
let childAdded = 'child-added';

class Actor extends Signals {
    constructor(parent, reactive = false) {
        super(['notify::reactive', childAdded]);
        this._parent = parent;
        this._reactive = reactive;
        this._children = [];
    }

    get_parent() {
        return this._parent;
    }

    get reactive() {
        return this._reactive;
    }

    set reactive(value) {
        if (value === this._reactive)
            return;
        this._reactive = value;
        this.emit('notify::reactive');
    }

    get_children() {
        return [...this._children];
    }

    add_child(child) {
        this._children.push(child);
        this.emit(childAdded, child);
    }
}

Meta.WindowActor = class WindowActor extends Actor {
    constructor(parent, window) {
        super(parent);
        this._window = window;
        this.meta_window = window;
    }

    get_meta_window() {
        return this._window;
    }
};

const contains = ([left, top, width, height], x, y) => x >= left && x < left + width && y >= top && y < top + height;

class Stage extends Actor {
    constructor() {
        super(null);
        this._windowGroup = new Actor(this);
        this._surfaces = [];
        this._chrome = [];
    }

    setWindows(windows) {
        this._surfaces = windows.map(window => {
            window.actor = new Meta.WindowActor(this._windowGroup, window);
            global.display.emit('window-created', window);
            return window;
        }).map(window => {
            const surface = new Actor(window.actor, true);
            window.actor.add_child(surface);
            return {window, actor: surface};
        });
    }

    setChrome(rects) {
        this._chrome = rects.map(rect => ({rect, actor: new Actor(this)}));
    }

    get_actor_at_pos(mode, x, y) {
        if (mode !== Clutter.PickMode.REACTIVE)
            throw new Error(`the stand-in stage picks in the reactive mode only, not ${mode}`);
        for (let i = this._chrome.length - 1; i >= 0; --i) {
            if (contains(this._chrome[i].rect, x, y))
                return this._chrome[i].actor;
        }
        for (let i = this._surfaces.length - 1; i >= 0; --i) {
            const {window, actor} = this._surfaces[i];
            const shown = window.showing_on_its_workspace() && window.located_on_workspace(activeWorkspace);
            if (shown && actor.reactive && contains(window.rect(), x, y))
                return actor;
        }
        return this;
    }
}

const tracker = {get_window_app: window => window.app()};
Shell.WindowTracker = {get_default: () => tracker};

class Display extends Signals {
    constructor() {
        super(['notify::focus-window', 'window-created']);
        this.focus_window = null;
    }
}

let windows = [];
let pointer = [0, 0];
let pointerQueries = 0;
let pointerWaiters = [];
let sequence = 100;

globalThis.global = {
    display: new Display(),
    workspace_manager: {get_active_workspace: () => activeWorkspace},
    stage: new Stage(),
    get_window_actors: () => windows.map(window => window.actor),
    get_pointer: () => {
        ++pointerQueries;
        const waiters = pointerWaiters;
        pointerWaiters = [];
        // Resolved after the extension's timer callback has returned, and with it its report.
        waiters.forEach(resolve => resolve());
        return [...pointer, 0];
    },
};

// A bound for a fault (an extension that stopped reading the pointer), not a wait: the answer says what happened.
const POINTER_LIMIT_MS = 5000;

function nextPointerQuery() {
    return new Promise((resolve, reject) => {
        const limit = GLib.timeout_add(GLib.PRIORITY_DEFAULT, POINTER_LIMIT_MS, () => {
            pointerWaiters = pointerWaiters.filter(waiter => waiter !== done);
            reject(new Error(`the extension did not read the pointer within ${POINTER_LIMIT_MS} ms`));
            return GLib.SOURCE_REMOVE;
        });
        const done = () => {
            GLib.source_remove(limit);
            resolve();
        };
        pointerWaiters.push(done);
    });
}
const wait = ms => new Promise(resolve => GLib.timeout_add(GLib.PRIORITY_DEFAULT, ms, () => {
    resolve();
    return GLib.SOURCE_REMOVE;
}));

function sendMarker(marker) {
    Gio.DBus.session.call_sync(SERVICE, PATH, 'app.vortixa.Test.Markers', 'Marker',
        new GLib.Variant('(u)', [marker]), null, Gio.DBusCallFlags.NO_AUTO_START, 5000, null);
}

let extension = null;

async function load(dir, format) {
    const metadataFile = Gio.File.new_for_path(`${dir}/metadata.json`);
    const [, contents] = metadataFile.load_contents(null);
    const metadata = JSON.parse(new TextDecoder().decode(contents));
    if (format === 'module') {
        const module = await import(Gio.File.new_for_path(`${dir}/extension.js`).get_uri());
        extension = new module.default({...metadata, dir: Gio.File.new_for_path(dir), path: dir});
    } else {
        childAdded = 'actor-added';
        imports.searchPath.unshift(dir);
        extension = imports.extension.init(metadata);
    }
}

async function run(command) {
    if ('load' in command) {
        await load(command.load, command.format);
    } else if ('enable' in command) {
        extension.enable();
    } else if ('disable' in command) {
        extension.disable();
    } else if ('windows' in command) {
        windows = command.windows.map(description => new Window(description, sequence++));
        global.stage.setWindows(windows);
        if ('marker' in command) {
            await nextPointerQuery();
            sendMarker(command.marker);
        }
    } else if ('chrome' in command) {
        global.stage.setChrome(command.chrome);
    } else if ('focus' in command) {
        global.display.focus_window = windows.find(window => window.id === command.focus) ?? null;
        global.display.emit('notify::focus-window');
        if ('marker' in command)
            sendMarker(command.marker);
    } else if ('pointer' in command || 'workspace' in command) {
        if ('pointer' in command)
            pointer = command.pointer;
        else
            activeWorkspace = workspaces[command.workspace];
        if ('marker' in command) {
            await nextPointerQuery();
            sendMarker(command.marker);
        }
    } else if ('quiet' in command) {
        const before = pointerQueries;
        await wait(QUIET_MS);
        return {handlers: global.display.handlerCount, pointerQueries: pointerQueries - before};
    } else if ('reading' in command) {
        return {reading: Boolean(extension?._readingTimer)};
    } else if ('stopped' in command) {
        while (global.display.handlerCount > 0)
            await wait(5);
    } else {
        throw new Error(`unknown command ${JSON.stringify(command)}`);
    }
    return {ok: true};
}

const input = new Gio.DataInputStream({base_stream: new Gio.UnixInputStream({fd: 0, close_fd: false})});
const output = new Gio.UnixOutputStream({fd: 1, close_fd: false});
const loop = new GLib.MainLoop(null, false);

function answer(value) {
    output.write_all(new TextEncoder().encode(`${JSON.stringify(value)}\n`), null);
}

function readCommand() {
    input.read_line_async(GLib.PRIORITY_DEFAULT, null, (stream, result) => {
        const [line] = stream.read_line_finish_utf8(result);
        if (line === null) {
            loop.quit();
            return;
        }
        Promise.resolve(line).then(text => run(JSON.parse(text)))
            .then(answer, error => answer({error: `${error}\n${error.stack}`}))
            .finally(readCommand);
    });
}

Gio.bus_own_name_on_connection(Gio.DBus.session, 'org.gnome.Shell', Gio.BusNameOwnerFlags.NONE,
    () => {
        answer({ready: true});
        readCommand();
    },
    () => {
        answer({error: 'could not own org.gnome.Shell'});
        loop.quit();
    });
loop.run();
