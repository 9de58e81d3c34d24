// The page-side client of the native commands and events. Inside the desktop application every operation
// invokes the named command over the injected bridge; in a plain browser the preview implementation answers.
import { native_bridge, type VortixaBridge } from './bridge';
import type COMMAND_LIST from './commands.json';
import type { NativeClient } from './native-client';
import { create_preview_client } from './preview-client';

/// The native commands, as listed in commands.json, which the native side's tests and the page tests' stub read too:
/// calling a command that is not listed fails the type check.
export type CommandName = keyof (typeof COMMAND_LIST)['commands'];

/// Bridges reject with a string; a rejection of another shape is turned into its text so that callers can show it.
async function call<T>(bridge: VortixaBridge, command: CommandName, args: Record<string, unknown> = {}): Promise<T> {
  try {
    return (await bridge.invoke(command, args)) as T;
  } catch (error) {
    throw typeof error === 'string' ? error : error instanceof Error ? error.message : String(error);
  }
}

export function create_native_client(bridge: VortixaBridge): NativeClient {
  const nothing = async (command: CommandName, args?: Record<string, unknown>) => {
    await call<unknown>(bridge, command, args);
  };
  return {
    native: true,
    getAppVersion: async () => {
      try {
        const version = await call<unknown>(bridge, 'get_app_version');
        return typeof version === 'string' ? version : '1.0.0';
      } catch {
        return '1.0.0';
      }
    },
    getConfig: () => call(bridge, 'get_config'),
    takeStartupWarning: () => call(bridge, 'take_startup_warning'),
    takeSettingsRequest: () => call(bridge, 'take_settings_request'),
    takeWindowRevealRequest: () => call(bridge, 'take_window_reveal_request'),
    saveTrigger: (trigger) => call(bridge, 'save_trigger', { trigger }),
    saveInputControl: (inputControl) => call(bridge, 'save_input_control', { inputControl }),
    saveScratchpadShortcut: (shortcut) => call(bridge, 'save_scratchpad_shortcut', { shortcut }),
    saveScreenDrawingTrigger: (trigger) => call(bridge, 'save_screen_drawing_trigger', { trigger }),
    saveScreenCorners: (enabled, radius) => call(bridge, 'save_screen_corners', { enabled, radius }),
    saveLanguage: (language) => call(bridge, 'save_language', { language }),
    saveAppearance: (appearance) => call(bridge, 'save_appearance', { appearance }),
    checkGestureConflict: (binding) => call(bridge, 'check_gesture_conflict', { binding }),
    saveGesture: (binding) => call(bridge, 'save_gesture', { binding }),
    toggleGesture: (id, enabled) => call(bridge, 'toggle_gesture', { id, enabled }),
    deleteGesture: (id) => call(bridge, 'delete_gesture', { id }),
    resetDefaultBindings: () => call(bridge, 'reset_default_bindings'),
    exportGestureSet: (ids) => call(bridge, 'export_gesture_set', { ids }),
    openGestureSet: () => call(bridge, 'open_gesture_set'),
    importGestureSet: (bindings, decisions) => call(bridge, 'import_gesture_set', { bindings, decisions }),
    getLastFailedStroke: () => call(bridge, 'get_last_failed_stroke'),
    addFailedStrokeAsSample: (id) => call(bridge, 'add_failed_stroke_as_sample', { id }),
    dismissFailedStroke: () => nothing('dismiss_failed_stroke'),
    buildSymbolTemplate: (points) => call(bridge, 'build_symbol_template', { points }),
    testGesture: (binding, points) => call(bridge, 'test_gesture', { binding, points }),
    executeAction: (action) => call(bridge, 'execute_action_command', { action }),
    pickFile: () => call(bridge, 'pick_file'),
    pickApp: () => call(bridge, 'pick_app'),
    listApplications: () => call(bridge, 'list_applications'),
    getApplicationIcon: (path) => call(bridge, 'get_application_icon', { path }),
    pickWindowApplication: () => call(bridge, 'pick_window_application'),
    checkAccessibility: () => call(bridge, 'check_accessibility'),
    requestAccessibility: () => nothing('request_accessibility'),
    setGestureEditing: (active) => nothing('set_gesture_editing', { active }),
    openScratchpad: () => nothing('open_scratchpad'),
    commitScratchpad: (text) => nothing('commit_scratchpad', { text }),
    clearScreenDrawing: () => nothing('clear_screen_drawing'),
    stopScreenDrawing: () => nothing('stop_screen_drawing'),
    undoScreenDrawing: () => nothing('undo_screen_drawing'),
    setDrawingPen: (colour, width) => nothing('set_drawing_pen', { colour, width }),
    isAutostartEnabled: () => call(bridge, 'is_autostart_enabled'),
    setAutostartEnabled: (enabled) => nothing('set_autostart_enabled', { enabled }),
    quitApp: () => nothing('quit_app'),
    getPaused: () => call(bridge, 'get_paused'),
    setPaused: (paused) => call(bridge, 'set_paused', { paused }),
    takeTrayMissingNotice: () => call(bridge, 'take_tray_missing_notice'),
    getSessionSupport: () => call(bridge, 'get_session_support'),
    enableFocusExtension: () => nothing('enable_focus_extension'),
    listen: (event, handler) => bridge.listen(event, handler),
  };
}

let shared: NativeClient | null = null;

/// The one client of this page: native when the bridge is present, preview otherwise.
export function client(): NativeClient {
  if (!shared) {
    const bridge = native_bridge();
    shared = bridge ? create_native_client(bridge) : create_preview_client(window.localStorage);
  }
  return shared;
}
