// A test implementation of the native side: answers the page commands from a real configuration file with
// the desktop application's results and error texts, and records every call. It answers exactly the commands of
// src/runtime/commands.json, the list the native side's tests hold the program to, so that it cannot answer a
// command the program lacks.
import { readFileSync } from 'node:fs';
import COMMAND_LIST from '../../../src/runtime/commands.json';
import type { CommandName } from '../../../src/runtime/client';
import { estimate_conflict, estimate_test, prepare_stroke } from '../../../src/runtime/conflict-estimate';
import { path_length } from '../../../src/runtime/stroke-geometry';
import type {
  Action,
  AppConfig,
  FailedStroke,
  GestureBinding,
  GesturePoint,
  ImportDecision,
  InstalledApplication,
  ModifierKey,
  ScreenDrawingConfig,
  TriggerConfig,
} from '../../../src/runtime/types';

export const FIXTURE_CONFIG = new URL('../fixtures/config.json', import.meta.url);

export interface Call {
  command: string;
  args: Record<string, unknown>;
}

export type Answer = { ok: true; value: unknown } | { ok: false; error: string };
type Handler = (args: Record<string, unknown>) => unknown | Promise<unknown>;

const LISTED = new Set<string>(Object.keys(COMMAND_LIST.commands));

/// Thrown by a handler to answer the page with an error text, as a native command does.
export class CommandError extends Error {}

export const STUB_APPLICATIONS: InstalledApplication[] = [
  { name: 'Files', aliases: ['Nautilus'], path: '/usr/share/applications/org.gnome.Nautilus.desktop', source: 'system', iconDataUrl: null },
  { name: 'Firefox ESR', aliases: ['firefox-esr'], path: '/usr/share/applications/firefox-esr.desktop', source: 'system', iconDataUrl: null },
  { name: 'Terminal', aliases: [], path: '/usr/share/applications/org.gnome.Terminal.desktop', source: 'system', iconDataUrl: null },
  { name: 'Notes', aliases: ['notes-app'], path: '/home/user/.local/share/applications/notes.desktop', source: 'user', iconDataUrl: null },
];

const canonical = (modifiers: readonly string[]): string[] => {
  if (modifiers.length === 0) return [];
  const first = modifiers[0]!;
  return [first === 'alt' ? 'option' : first === 'win' ? 'command' : first];
};

export function pointer_triggers_conflict(trigger: { mouseButton: string; modifiers: readonly string[] }, drawing: ScreenDrawingConfig): boolean {
  if (trigger.mouseButton !== drawing.mouseButton) return false;
  const a = canonical(trigger.modifiers);
  const b = canonical(drawing.modifiers);
  return (a.length === 0 && b.length === 0) || (a.length === 1 && a[0] === b[0]);
}

/// The desktop application's action validation, with its Linux application rule.
export function validate_action(action: Action): string | null {
  switch (action.type) {
    case 'openApplication': {
      const path = action.path.trim();
      if (path === '') return 'Application path is empty';
      return path.toLowerCase().endsWith('.desktop') ? null : 'Application path must end with .desktop';
    }
    case 'openPath':
      return action.path.trim() === '' ? 'File or folder path is empty' : null;
    case 'openUrl': {
      const url = action.url.trim().toLowerCase();
      return url.startsWith('https://') || url.startsWith('http://') ? null : 'URL must start with http:// or https://';
    }
    case 'sendShortcut':
      return action.shortcut.trim() === '' ? 'Shortcut is empty' : null;
    case 'runShellCommand':
      return action.command.trim() === '' ? 'Shell command is empty' : null;
  }
}

function normalize(config: AppConfig): void {
  const trigger = config.trigger;
  trigger.modifiers = canonical(trigger.modifiers) as ModifierKey[];
  const drawing = config.tools.screenDrawing;
  drawing.modifiers = canonical(drawing.modifiers) as ModifierKey[];
  config.inputControl.excludedApplicationPaths = [
    ...new Set(config.inputControl.excludedApplicationPaths.map((p) => p.trim()).filter((p) => p !== '')),
  ].sort();
  const shortcut = config.tools.scratchpad.shortcut?.trim() ?? '';
  config.tools.scratchpad.shortcut = shortcut === '' ? null : shortcut;
}

const copy = <T>(value: T): T => JSON.parse(JSON.stringify(value)) as T;

export class NativeStub {
  config: AppConfig;
  readonly calls: Call[] = [];
  autostart = false;
  paused = false;
  tray_missing = false;
  /// Where an export is written; null: the user cancels the dialog.
  export_path: string | null = '/home/user/vortixa-gestures.json';
  /// The set the import dialog "opens" (null: cancelled), or the refusal it answers.
  gesture_set: GestureBinding[] | null = null;
  gesture_set_error: string | null = null;
  /// What the stubbed session offers (get_session_support); a test changes it to play a Wayland desktop.
  session_support = { applicationFocus: true, offersFocusExtension: false, shortcutsReachFocusedWindow: false };
  /// Whether enable_focus_extension succeeds (the session then reports the application focus).
  extension_enables = true;
  accessibility = true;
  startup_warning: string | null = null;
  settings_requested = false;
  /// The rejected stroke the desktop application remembers, as its recognition worker would after a stroke came
  /// close to a gesture without being recognized.
  failed_stroke: FailedStroke | null = null;
  /// The overlay window's surface as the desktop application describes it to the overlay page.
  surface = { serial: 1, composited: true, erases: true };
  private readonly overrides = new Map<string, Handler>();

  constructor(config_file: URL | string = FIXTURE_CONFIG) {
    this.config = JSON.parse(readFileSync(config_file, 'utf8')) as AppConfig;
  }

  /// Replaces the answer of one command (an error, a delay, a different value).
  override(command: CommandName, handler: Handler): void {
    this.overrides.set(command, handler);
  }

  calls_of(command: string): Record<string, unknown>[] {
    return this.calls.filter((call) => call.command === command).map((call) => call.args);
  }

  async handle(command: string, args: Record<string, unknown>): Promise<Answer> {
    this.calls.push({ command, args: copy(args ?? {}) });
    try {
      if (!LISTED.has(command)) throw new CommandError(`command ${command} not found`);
      const handler = this.overrides.get(command) ?? this.handlers[command as CommandName];
      const value = await handler(args ?? {});
      return { ok: true, value: value === undefined ? null : copy(value) };
    } catch (error) {
      return { ok: false, error: error instanceof Error ? error.message : String(error) };
    }
  }

  private require<T>(args: Record<string, unknown>, key: string): T {
    if (!(key in args)) throw new CommandError(`invalid args \`${key}\`: command requires key ${key}`);
    return args[key] as T;
  }

  /// The commands this stub answers.
  handled_commands(): string[] {
    return Object.keys(this.handlers);
  }

  private readonly handlers: Record<CommandName, Handler> = {
    get_app_version: () => '1.0.0',
    get_config: () => this.config,
    take_startup_warning: () => {
      const warning = this.startup_warning;
      this.startup_warning = null;
      return warning;
    },
    take_settings_request: () => {
      const requested = this.settings_requested;
      this.settings_requested = false;
      return requested;
    },
    take_window_reveal_request: () => false,
    save_trigger: (args) => {
      const trigger = this.require<TriggerConfig>(args, 'trigger');
      if (pointer_triggers_conflict(trigger, this.config.tools.screenDrawing)) throw new CommandError('triggerConflict');
      this.config.trigger = copy(trigger);
      normalize(this.config);
      return this.config;
    },
    save_screen_drawing_trigger: (args) => {
      const trigger = this.require<ScreenDrawingConfig>(args, 'trigger');
      if (pointer_triggers_conflict(this.config.trigger, trigger)) throw new CommandError('triggerConflict');
      this.config.tools.screenDrawing = copy(trigger);
      normalize(this.config);
      return this.config;
    },
    save_input_control: (args) => {
      this.config.inputControl = copy(this.require(args, 'inputControl'));
      normalize(this.config);
      return this.config;
    },
    save_scratchpad_shortcut: (args) => {
      const shortcut = this.require<string | null>(args, 'shortcut');
      if (shortcut !== null && !shortcut.includes('+')) throw new CommandError('Shortcut must include a modifier');
      this.config.tools.scratchpad.shortcut = shortcut;
      normalize(this.config);
      return this.config;
    },
    save_screen_corners: (args) => {
      const radius = Math.min(64, Math.max(0, this.require<number>(args, 'radius')));
      this.config.tools.screenCorners = { enabled: this.require<boolean>(args, 'enabled'), radius };
      return this.config;
    },
    save_language: (args) => {
      this.config.language = this.require(args, 'language');
      return this.config;
    },
    save_appearance: (args) => {
      this.config.appearance = this.require(args, 'appearance');
      return this.config;
    },
    check_gesture_conflict: (args) => estimate_conflict(this.require(args, 'binding'), this.config.bindings),
    export_gesture_set: (args) => {
      const ids = this.require<string[]>(args, 'ids');
      if (ids.some((id) => !this.config.bindings.some((b) => b.id === id))) throw new CommandError('gesture-not-found');
      return this.export_path === null ? null : { path: this.export_path, count: ids.length || this.config.bindings.length };
    },
    open_gesture_set: () => {
      if (this.gesture_set_error) throw new CommandError(this.gesture_set_error);
      if (!this.gesture_set) return null;
      // As the native side: each gesture against what is there and the set's gestures before it.
      const earlier: GestureBinding[] = [];
      const gestures = this.gesture_set.map((binding) => {
        const prepared = { ...copy(binding), id: crypto.randomUUID() };
        const conflict = estimate_conflict(prepared, [...this.config.bindings, ...earlier]);
        const in_set = earlier.some((b) => b.id === conflict.bindingId);
        earlier.push(prepared);
        return { binding: prepared, conflict, conflictInSet: in_set };
      });
      return { path: '/home/user/shared.json', gestures };
    },
    import_gesture_set: (args) => {
      const bindings = copy(this.require<GestureBinding[]>(args, 'bindings'));
      const decisions = this.require<ImportDecision[]>(args, 'decisions');
      if (bindings.length !== decisions.length) throw new CommandError('every gesture of the set needs one decision');
      // As the native side: on a copy, stored only when every gesture went in.
      const edited = copy(this.config.bindings);
      const outcome = { added: 0, replaced: 0, skipped: 0 };
      // The id each gesture of the set was sent with, and the one it was stored under (null: skipped).
      const stored_as = new Map<string, string | null>();
      bindings.forEach((binding, index) => {
        const decision = decisions[index]!;
        if (decision.choice === 'skip') {
          outcome.skipped += 1;
          stored_as.set(binding.id, null);
          return;
        }
        for (const action of [binding.action, ...(binding.actionOverrides ?? []).map((entry) => entry.action)]) {
          const invalid = validate_action(action);
          if (invalid) throw new CommandError(invalid);
        }
        const stored = { ...binding, id: crypto.randomUUID() };
        const earlier = decision.choice === 'replace' && decision.replaces !== null ? stored_as.get(decision.replaces) : undefined;
        stored_as.set(binding.id, stored.id);
        if (earlier !== undefined && earlier !== null) {
          // An earlier gesture of the set: it goes (skipped), this one takes its place and its count.
          stored_as.set(decision.replaces!, null);
          edited.splice(edited.findIndex((b) => b.id === earlier), 1, stored);
          outcome.skipped += 1;
          return;
        }
        if (decision.choice === 'replace' && earlier === undefined) {
          const at = edited.findIndex((b) => b.id === decision.replaces);
          if (at < 0) throw new CommandError('import-replaced-gone');
          edited.splice(at, 1, stored);
          outcome.replaced += 1;
          return;
        }
        if (estimate_conflict(stored, edited).level === 'duplicate') throw new CommandError('gesture-conflict-duplicate');
        edited.push(stored);
        outcome.added += 1;
      });
      this.config.bindings = edited;
      return { config: this.config, ...outcome };
    },
    save_gesture: (args) => {
      const binding = copy(this.require<GestureBinding>(args, 'binding'));
      for (const action of [binding.action, ...(binding.actionOverrides ?? []).map((entry) => entry.action)]) {
        const invalid = validate_action(action);
        if (invalid) throw new CommandError(invalid);
      }
      if (estimate_conflict(binding, this.config.bindings).level === 'duplicate') {
        throw new CommandError('gesture-conflict-duplicate');
      }
      if (binding.id.trim() === '') binding.id = crypto.randomUUID();
      const index = this.config.bindings.findIndex((b) => b.id === binding.id);
      if (index >= 0) this.config.bindings[index] = binding;
      else this.config.bindings.push(binding);
      return { config: this.config, binding };
    },
    toggle_gesture: (args) => {
      const binding = this.config.bindings.find((b) => b.id === this.require<string>(args, 'id'));
      if (binding) binding.enabled = this.require<boolean>(args, 'enabled');
      return this.config;
    },
    delete_gesture: (args) => {
      const id = this.require<string>(args, 'id');
      this.config.bindings = this.config.bindings.filter((b) => b.id !== id);
      return this.config;
    },
    reset_default_bindings: () => {
      const fixture = new NativeStub().config.bindings.slice(0, 3);
      this.config.bindings = fixture.map((binding) => ({ ...binding, id: crypto.randomUUID() }));
      return this.config;
    },
    get_last_failed_stroke: () => {
      const stroke = this.failed_stroke;
      const binding = stroke && this.config.bindings.find((b) => b.id === stroke.bindingId);
      if (!stroke || !binding) {
        this.failed_stroke = null;
        return null;
      }
      return { conflict: { level: 'none', bindingId: null, bindingName: null, confidence: 0 }, ...stroke, bindingName: binding.name };
    },
    add_failed_stroke_as_sample: (args) => {
      const id = this.require<string>(args, 'id');
      const stroke = this.failed_stroke;
      if (!stroke) throw new CommandError('no-failed-stroke');
      const index = this.config.bindings.findIndex((b) => b.id === id);
      if (index < 0) throw new CommandError('gesture-not-found');
      const binding = copy(this.config.bindings[index]!);
      let sample_index = 0;
      if (!binding.template) {
        binding.template = copy(stroke.template);
      } else {
        const extras = binding.extraTemplates ?? [];
        if (extras.length >= 4) throw new CommandError('gesture-samples-full');
        binding.extraTemplates = [...extras, copy(stroke.template)];
        sample_index = binding.extraTemplates.length;
      }
      const conflict = stroke.conflict ?? estimate_conflict(binding, this.config.bindings);
      if (conflict.level === 'duplicate') throw new CommandError('gesture-conflict-duplicate');
      if (conflict.level === 'similar') throw new CommandError('gesture-conflict-similar');
      this.config.bindings[index] = binding;
      this.failed_stroke = null;
      return { config: this.config, binding, sampleIndex: sample_index };
    },
    dismiss_failed_stroke: () => {
      this.failed_stroke = null;
      return null;
    },
    build_symbol_template: (args) => {
      const points = this.require<GesturePoint[]>(args, 'points');
      if (points.length < 2 || path_length(points) < 25) return null;
      return { rawPoints: points, normalizedPoints: prepare_stroke(points) ?? [] };
    },
    test_gesture: (args) =>
      estimate_test(this.config, this.require<GestureBinding>(args, 'binding'), this.require<GesturePoint[]>(args, 'points')),
    execute_action_command: (args) => {
      const invalid = validate_action(this.require(args, 'action'));
      return invalid ? { ok: false, message: invalid } : { ok: true, message: 'Action executed.' };
    },
    pick_file: () => '/home/user/Documents/report.pdf',
    pick_app: () => '/usr/share/applications/firefox-esr.desktop',
    list_applications: () => STUB_APPLICATIONS,
    get_application_icon: () => null,
    check_accessibility: () => this.accessibility,
    request_accessibility: () => null,
    set_gesture_editing: () => null,
    show_success_hud: () => null,
    open_scratchpad: () => null,
    commit_scratchpad: () => null,
    clear_screen_drawing: () => null,
    stop_screen_drawing: () => null,
    undo_screen_drawing: () => null,
    set_drawing_pen: () => null,
    pick_window_application: () => null,
    get_overlay_surface: () => this.surface,
    set_overlay_region: () => null,
    overlay_painted: () => null,
    is_autostart_enabled: () => this.autostart,
    set_autostart_enabled: (args) => {
      this.autostart = this.require<boolean>(args, 'enabled');
      return null;
    },
    quit_app: () => null,
    get_paused: () => this.paused,
    set_paused: (args) => (this.paused = this.require<boolean>(args, 'paused')),
    take_tray_missing_notice: () => {
      const told = this.tray_missing;
      this.tray_missing = false;
      return told;
    },
    get_session_support: () => copy(this.session_support),
    enable_focus_extension: () => {
      if (!this.extension_enables) throw new CommandError('GNOME Shell did not enable the Vortixa extension');
      this.session_support = { ...this.session_support, applicationFocus: true, offersFocusExtension: false };
      return null;
    },
  };
}
