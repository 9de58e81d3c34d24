// Reports to Vortixa, while it runs, the window that has the focus and the window under the pointer: GNOME Shell
// tells no other program either, and Vortixa needs them to leave excluded applications alone. The reports go to
// Vortixa's bus name only (app.vortixa.Vortixa.WindowReports), which takes them only from GNOME Shell's own
// connection; each names the window's desktop entry, its app id or class, and its process id, and goes out only
// when it changes. Nothing runs while Vortixa is not on the bus.
//
// GNOME Shell 45 and later load extensions as ES modules; window-reports@vortixa.app is the same extension for
// GNOME Shell 42 to 44, which load them as scripts. The two cannot share a file, so each is kept to the same few
// lines, and a test runs both through the same windows and compares what they send.

import Gio from 'gi://Gio';
import GLib from 'gi://GLib';
import Meta from 'gi://Meta';
import Shell from 'gi://Shell';

import {Extension} from 'resource:///org/gnome/shell/extensions/extension.js';

const SERVICE = 'app.vortixa.Vortixa.WindowReports';
const PATH = '/app/vortixa/Vortixa/WindowReports';
const INTERFACE = 'app.vortixa.Vortixa.WindowReports1';
// GNOME Shell has no pointer-motion signal for extensions; twenty looks a second cost next to nothing.
const POINTER_INTERVAL_MS = 50;
const CALL_TIMEOUT_MS = 1000;

export default class WindowReports extends Extension {
    enable() {
        this._focusSignal = 0;
        this._timer = 0;
        this._lastActive = null;
        this._lastPointer = null;
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, SERVICE, Gio.BusNameWatcherFlags.NONE,
            () => this._start(), () => this._stop());
    }

    disable() {
        if (this._watch) {
            Gio.bus_unwatch_name(this._watch);
            this._watch = 0;
        }
        this._stop();
    }

    _start() {
        this._stop();
        // Vortixa has (re)started: it knows nothing yet.
        this._lastActive = null;
        this._lastPointer = null;
        this._focusSignal = global.display.connect('notify::focus-window', () => this._reportActive());
        this._timer = GLib.timeout_add(GLib.PRIORITY_DEFAULT, POINTER_INTERVAL_MS, () => {
            this._reportPointer();
            return GLib.SOURCE_CONTINUE;
        });
        this._reportActive();
        this._reportPointer();
    }

    _stop() {
        if (this._focusSignal) {
            global.display.disconnect(this._focusSignal);
            this._focusSignal = 0;
        }
        if (this._timer) {
            GLib.source_remove(this._timer);
            this._timer = 0;
        }
    }

    _describe(window) {
        if (!window || window.get_window_type() === Meta.WindowType.DESKTOP)
            return ['', '', ''];
        const app = Shell.WindowTracker.get_default().get_window_app(window);
        let entry = app ? app.get_id() || '' : '';
        // A window GNOME Shell matched to no desktop entry gets a made-up id.
        if (entry.startsWith('window:'))
            entry = '';
        const appId = window.get_gtk_application_id() || window.get_wm_class() || '';
        return [entry, appId, String(window.get_pid() || 0)];
    }

    _send(method, description) {
        Gio.DBus.session.call(SERVICE, PATH, INTERFACE, method, new GLib.Variant('(sss)', description), null,
            Gio.DBusCallFlags.NO_AUTO_START, CALL_TIMEOUT_MS, null, null);
    }

    _reportActive() {
        const description = this._describe(global.display.focus_window);
        const key = description.join('\n');
        if (key === this._lastActive)
            return;
        this._lastActive = key;
        this._send('ActiveWindow', description);
    }

    _windowAtPointer() {
        const [x, y] = global.get_pointer();
        const workspace = global.workspace_manager.get_active_workspace();
        const actors = global.get_window_actors();
        // Bottom to top: the topmost window that holds the point is the one under the pointer.
        for (let i = actors.length - 1; i >= 0; --i) {
            const window = actors[i].meta_window;
            if (!window || window.minimized || !window.showing_on_its_workspace() ||
                !window.located_on_workspace(workspace))
                continue;
            const rect = window.get_frame_rect();
            if (x >= rect.x && x < rect.x + rect.width && y >= rect.y && y < rect.y + rect.height)
                return window;
        }
        return null;
    }

    _reportPointer() {
        const window = this._windowAtPointer();
        const description = this._describe(window);
        const key = (window ? String(window.get_stable_sequence()) : '') + '\n' + description.join('\n');
        if (key === this._lastPointer)
            return;
        this._lastPointer = key;
        this._send('PointerWindow', description);
    }
}
