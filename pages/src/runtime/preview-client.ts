import type { NativeClient } from './native-client';
import { estimate_conflict, estimate_test } from './conflict-estimate';
import { current_platform } from './platform';
import { PREVIEW_AUTOSTART_KEY, preview_bindings, read_preview_config, write_preview_config } from './preview-store';
import type { AppConfig, GestureBinding, InstalledApplication } from './types';

export const PREVIEW_LANGUAGE_EVENT = 'vortixa-language-changed';
export const PREVIEW_APPEARANCE_EVENT = 'vortixa-appearance-changed';

/// Sample applications offered by the pickers in preview mode.
export const PREVIEW_APPLICATIONS: InstalledApplication[] = [
  { name: 'Files', aliases: ['Nautilus'], path: '/usr/share/applications/org.gnome.Nautilus.desktop', source: 'system', iconDataUrl: null },
  { name: 'Firefox', aliases: [], path: '/usr/share/applications/firefox-esr.desktop', source: 'system', iconDataUrl: null },
  { name: 'Terminal', aliases: ['Console'], path: '/usr/share/applications/org.gnome.Terminal.desktop', source: 'system', iconDataUrl: null },
  { name: 'Text Editor', aliases: ['gedit'], path: '/usr/share/applications/org.gnome.TextEditor.desktop', source: 'system', iconDataUrl: null },
];

const PREVIEW_EVENTS: Record<string, string> = {
  'language-changed': PREVIEW_LANGUAGE_EVENT,
  'appearance-changed': PREVIEW_APPEARANCE_EVENT,
};

export function create_preview_client(storage: Storage): NativeClient {
  const platform = current_platform();
  const read = () => read_preview_config(storage, platform);
  const update = (change: (config: AppConfig) => void): AppConfig => {
    const config = read();
    change(config);
    write_preview_config(storage, config);
    return read();
  };
  const done = async () => undefined;

  let paused = false;
  return {
    native: false,
    getAppVersion: async () => '1.0.0',
    getConfig: async () => read(),
    takeStartupWarning: async () => null,
    takeSettingsRequest: async () => false,
    takeWindowRevealRequest: async () => false,
    saveTrigger: async (trigger) => update((c) => void (c.trigger = trigger)),
    saveInputControl: async (inputControl) => update((c) => void (c.inputControl = inputControl)),
    saveScratchpadShortcut: async (shortcut) => update((c) => void (c.tools.scratchpad.shortcut = shortcut)),
    saveScreenDrawingTrigger: async (trigger) => update((c) => void (c.tools.screenDrawing = trigger)),
    saveScreenCorners: async (enabled, radius) => update((c) => void (c.tools.screenCorners = { enabled, radius })),
    saveLanguage: async (language) => {
      const config = update((c) => void (c.language = language));
      window.dispatchEvent(new CustomEvent(PREVIEW_LANGUAGE_EVENT, { detail: language }));
      return config;
    },
    saveAppearance: async (appearance) => {
      const config = update((c) => void (c.appearance = appearance));
      window.dispatchEvent(new CustomEvent(PREVIEW_APPEARANCE_EVENT, { detail: appearance }));
      return config;
    },
    checkGestureConflict: async (binding) => estimate_conflict(binding, read().bindings),
    // The preview has no files to write or read.
    exportGestureSet: async () => null,
    openGestureSet: async () => null,
    importGestureSet: async () => ({ config: read(), added: 0, replaced: 0, skipped: 0 }),
    saveGesture: async (binding) => {
      const stored: GestureBinding = { ...binding, id: binding.id.trim() === '' ? crypto.randomUUID() : binding.id };
      const config = update((c) => {
        const index = c.bindings.findIndex((b) => b.id === stored.id);
        if (index >= 0) c.bindings[index] = stored;
        else c.bindings.push(stored);
      });
      return { config, binding: stored };
    },
    toggleGesture: async (id, enabled) =>
      update((c) => {
        const binding = c.bindings.find((b) => b.id === id);
        if (binding) binding.enabled = enabled;
      }),
    deleteGesture: async (id) => update((c) => void (c.bindings = c.bindings.filter((b) => b.id !== id))),
    resetDefaultBindings: async () => update((c) => void (c.bindings = preview_bindings())),
    // The preview recognizes no strokes drawn on the desktop, so it never has one to offer.
    getLastFailedStroke: async () => null,
    addFailedStrokeAsSample: async () => {
      throw 'no-failed-stroke';
    },
    dismissFailedStroke: done,
    buildSymbolTemplate: async (points) => (points.length >= 2 ? { rawPoints: points, normalizedPoints: [] } : null),
    testGesture: async (binding, points) => estimate_test(read(), binding, points),
    executeAction: async (action) => {
      if (action.type === 'openUrl') {
        window.open(action.url.trim(), '_blank', 'noopener');
        return { ok: true, message: 'Action executed.' };
      }
      return { ok: false, message: 'Native system actions require the desktop app.' };
    },
    pickFile: async () => '/home/user/Documents',
    pickApp: async () => PREVIEW_APPLICATIONS[0]!.path,
    listApplications: async () => PREVIEW_APPLICATIONS,
    getApplicationIcon: async () => null,
    pickWindowApplication: async () => null,
    checkAccessibility: async () => true,
    requestAccessibility: done,
    setGestureEditing: done,
    openScratchpad: done,
    commitScratchpad: async (text) => {
      if (text.trim().length > 0) await navigator.clipboard?.writeText(text);
    },
    clearScreenDrawing: done,
    stopScreenDrawing: done,
    undoScreenDrawing: done,
    setDrawingPen: done,
    isAutostartEnabled: async () => storage.getItem(PREVIEW_AUTOSTART_KEY) === 'true',
    setAutostartEnabled: async (enabled) => storage.setItem(PREVIEW_AUTOSTART_KEY, enabled ? 'true' : 'false'),
    // A browser tab has no program to end or pause; the preview keeps the state so the buttons can be tried.
    quitApp: done,
    getPaused: async () => paused,
    setPaused: async (next) => (paused = next),
    takeTrayMissingNotice: async () => false,
    getSessionSupport: async () => ({ applicationFocus: true, offersFocusExtension: false, shortcutsReachFocusedWindow: false }),
    enableFocusExtension: done,
    listen: (event, handler) => {
      const window_event = PREVIEW_EVENTS[event];
      if (!window_event) return () => undefined;
      const listener = (e: Event) => handler((e as CustomEvent).detail);
      window.addEventListener(window_event, listener);
      return () => window.removeEventListener(window_event, listener);
    },
  };
}
