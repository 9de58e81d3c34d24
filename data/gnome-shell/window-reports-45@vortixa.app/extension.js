// Reports to Vortixa, while it runs, the window that has the focus and the window under the pointer: GNOME Shell
// tells no other program either, and Vortixa needs them to leave excluded applications alone. The reports go to
// Vortixa's bus name only (app.vortixa.Vortixa.WindowReports), which takes them only from GNOME Shell's own
// connection; each names the window's desktop entry, its app id or class, and its process id, and goes out only
// when it changes. It also lets the pointer through Vortixa's overlay and screen corners (see CLICK_THROUGH_TITLES),
// and tells Vortixa where the pointer is while it draws a stroke, when Vortixa asks (see POINTER_PATH).
// Nothing runs while Vortixa is not on the bus.
//
// GNOME Shell 45 and later load extensions as ES modules; window-reports@vortixa.app is the same extension for
// GNOME Shell 42 to 44, which load them as scripts. The two cannot share a file, so each is kept to the same few
// lines, and a test runs both through the same windows and compares what they send.

import Clutter from 'gi://Clutter';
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
// Vortixa's windows that take no input (an empty X input shape). GNOME Shell 43 applies an XWayland window's input
// shape only to the first frame after it changes: every later frame hands the whole window the pointer again, so
// while the overlay shows its trail and card nothing under it could be clicked. The shell's own picking skips
// actors that are not reactive.
const CLICK_THROUGH_TITLES = ['Vortixa Gesture Overlay', 'Vortixa Screen Corner'];
// Vortixa reads the mice below the compositor, which moves the pointer further than their motion when it
// accelerates it: while a stroke is drawn Vortixa asks for the pointer's positions here (on GNOME Shell's own bus
// name), and only Vortixa may.
const POINTER_PATH = '/app/vortixa/Vortixa/Pointer';
const POINTER_INTERFACE = `<node>
  <interface name="app.vortixa.Vortixa.PointerReadings1"><method name="Start"/><method name="Stop"/></interface>
</node>`;
// About one reading a frame; a Vortixa that never says Stop gets no more after a minute.
const READING_INTERVAL_MS = 8;
const READING_LIMIT_MS = 60000;

export default class WindowReports extends Extension {
    enable() {
        this._focusSignal = 0;
        this._windowSignal = 0;
        this._timer = 0;
        this._vortixa = null;
        this._pointerObject = null;
        this._readingTimer = 0;
        this._readingLimit = 0;
        this._lastActive = null;
        this._lastPointer = null;
        this._watch = Gio.bus_watch_name(Gio.BusType.SESSION, SERVICE, Gio.BusNameWatcherFlags.NONE,
            (connection, name, owner) => this._start(owner), () => this._stop());
    }

    disable() {
        if (this._watch) {
            Gio.bus_unwatch_name(this._watch);
            this._watch = 0;
        }
        this._stop();
    }

    _start(owner) {
        this._stop();
        // Vortixa has (re)started: it knows nothing yet.
        this._vortixa = owner;
        this._lastActive = null;
        this._lastPointer = null;
        this._pointerObject = Gio.DBusExportedObject.wrapJSObject(POINTER_INTERFACE, {
            StartAsync: (parameters, invocation) => this._pointerCall('Start', invocation),
            StopAsync: (parameters, invocation) => this._pointerCall('Stop', invocation),
        });
        this._pointerObject.export(Gio.DBus.session, POINTER_PATH);
        this._focusSignal = global.display.connect('notify::focus-window', () => this._reportActive());
        this._windowSignal = global.display.connect('window-created', (display, window) => this._passThrough(window));
        global.get_window_actors().forEach(actor => this._passThrough(actor.meta_window));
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
        if (this._windowSignal) {
            global.display.disconnect(this._windowSignal);
            this._windowSignal = 0;
        }
        if (this._timer) {
            GLib.source_remove(this._timer);
            this._timer = 0;
        }
        this._stopReadings();
        if (this._pointerObject) {
            this._pointerObject.unexport();
            this._pointerObject = null;
        }
        this._vortixa = null;
    }

    _pointerCall(method, invocation) {
        if (invocation.get_sender() !== this._vortixa) {
            invocation.return_dbus_error('org.freedesktop.DBus.Error.AccessDenied',
                'Only Vortixa may read the pointer');
            return;
        }
        if (method === 'Start')
            this._startReadings();
        else
            this._stopReadings();
        invocation.return_value(null);
    }

    _startReadings() {
        this._stopReadings();
        let last = null;
        this._readingTimer = GLib.timeout_add(GLib.PRIORITY_DEFAULT, READING_INTERVAL_MS, () => {
            const [x, y] = global.get_pointer();
            if (!last || last[0] !== x || last[1] !== y) {
                last = [x, y];
                // The time of the reading, in Wayland's clock: milliseconds of CLOCK_MONOTONIC, 32 bits.
                const time = Math.floor(GLib.get_monotonic_time() / 1000) % 0x100000000;
                Gio.DBus.session.call(SERVICE, PATH, INTERFACE, 'PointerAt', new GLib.Variant('(ddu)', [x, y, time]),
                    null, Gio.DBusCallFlags.NO_AUTO_START, CALL_TIMEOUT_MS, null, null);
            }
            return GLib.SOURCE_CONTINUE;
        });
        this._readingLimit = GLib.timeout_add(GLib.PRIORITY_DEFAULT, READING_LIMIT_MS, () => {
            this._readingLimit = 0;
            this._stopReadings();
            return GLib.SOURCE_REMOVE;
        });
    }

    _stopReadings() {
        if (this._readingTimer) {
            GLib.source_remove(this._readingTimer);
            this._readingTimer = 0;
        }
        if (this._readingLimit) {
            GLib.source_remove(this._readingLimit);
            this._readingLimit = 0;
        }
    }

    _passThrough(window) {
        if (!window || !window.is_override_redirect() || window.get_wm_class() !== 'Vortixa' ||
            !CLICK_THROUGH_TITLES.includes(window.get_title()))
            return;
        const windowActor = window.get_compositor_private();
        if (!windowActor)
            return;
        // The window's surface comes as a child actor once XWayland has made it, and is made reactive then.
        const keepUnreactive = actor => {
            actor.reactive = false;
            actor.connect('notify::reactive', () => {
                if (actor.reactive)
                    actor.reactive = false;
            });
        };
        keepUnreactive(windowActor);
        windowActor.get_children().forEach(keepUnreactive);
        // Clutter names the signal 'child-added' from GNOME Shell 46 on, 'actor-added' before.
        try {
            windowActor.connect('child-added', (parent, child) => keepUnreactive(child));
        } catch {
            windowActor.connect('actor-added', (parent, child) => keepUnreactive(child));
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
        // The shell's own hit test finds what a click there would reach: a window's outline would also count the
        // window under the shell's panel, menus and overview, and Vortixa's own overlay and screen corners, which
        // take no input and so are passed through here.
        for (let actor = global.stage.get_actor_at_pos(Clutter.PickMode.REACTIVE, x, y); actor;
            actor = actor.get_parent()) {
            if (actor instanceof Meta.WindowActor)
                return actor.get_meta_window();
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
