// The configuration the pages keep in local storage when they run in a plain browser (preview mode).
import { is_app_language, preferred_language } from './language';
import { appearance_from } from './theme';
import type { Platform } from './platform';
import type { AppConfig, GestureBinding, GesturePoint, ModifierKey, ScreenDrawingConfig } from './types';

export const PREVIEW_CONFIG_KEY = 'vortixa.config.v3';
export const PREVIEW_AUTOSTART_KEY = 'vortixa.autostart.preview';

const THRESHOLDS = [0.65, 0.75, 0.85];
const ALL_MODIFIERS: ModifierKey[] = ['command', 'option', 'control', 'shift', 'alt', 'win'];

function preview_binding(name: string, points: GesturePoint[], shortcut: string, color: string): GestureBinding {
  return {
    id: `preview-${name.toLowerCase().replace(/[^a-z]+/g, '-').replace(/-+$/, '')}`,
    name,
    template: { rawPoints: points, normalizedPoints: [] },
    action: { type: 'sendShortcut', shortcut },
    enabled: true,
    color,
  };
}

export function preview_bindings(): GestureBinding[] {
  return [
    preview_binding('Back (Preview)', [{ x: 260, y: 100 }, { x: 40, y: 100 }], 'Cmd+[', '#6366f1'),
    preview_binding('Forward (Preview)', [{ x: 40, y: 100 }, { x: 260, y: 100 }], 'Cmd+]', '#3b82f6'),
    preview_binding(
      'V Gesture (Preview)',
      [{ x: 50, y: 120 }, { x: 110, y: 200 }, { x: 230, y: 60 }],
      'Cmd+T',
      '#ec4899',
    ),
  ];
}

export function default_preview_config(language = preferred_language()): AppConfig {
  return {
    language,
    appearance: 'auto',
    trigger: { mouseButton: 'right', modifiers: [], minimumDistance: 12, matchThreshold: 0.75, showTrail: true },
    bindings: preview_bindings(),
    tools: {
      scratchpad: { shortcut: null, width: 550, height: 200 },
      screenCorners: { enabled: false, radius: 18 },
      screenDrawing: { mouseButton: 'right', modifiers: ['shift'] },
    },
    inputControl: { excludedApplicationPaths: [] },
  };
}

type Loose = Record<string, unknown>;
const object_or_empty = (value: unknown): Loose =>
  value && typeof value === 'object' && !Array.isArray(value) ? (value as Loose) : {};
const finite = (value: unknown): value is number => typeof value === 'number' && Number.isFinite(value);

/// Keeps the first modifier that has a name on this platform, mapped to that name.
export function platform_modifier(modifiers: unknown, platform: Platform): ModifierKey[] {
  if (!Array.isArray(modifiers)) return [];
  for (const modifier of modifiers) {
    if (typeof modifier !== 'string') continue;
    if (platform === 'macos') {
      if (modifier === 'alt') return ['option'];
      if (modifier === 'win') return ['command'];
      if (['command', 'option', 'control', 'shift'].includes(modifier)) return [modifier as ModifierKey];
    } else {
      if (modifier === 'option') return ['alt'];
      if (modifier === 'command') return ['win'];
      if (['control', 'alt', 'shift', 'win'].includes(modifier)) return [modifier as ModifierKey];
    }
  }
  return [];
}

function drawing_modifiers(modifiers: unknown): ModifierKey[] {
  if (!Array.isArray(modifiers)) return ['shift'];
  const result: ModifierKey[] = [];
  for (const modifier of modifiers) {
    if (ALL_MODIFIERS.includes(modifier as ModifierKey) && !result.includes(modifier as ModifierKey)) {
      result.push(modifier as ModifierKey);
    }
  }
  return result;
}

const button = (value: unknown) => (value === 'middle' || value === 'back' || value === 'forward' ? value : 'right');

export function normalize_preview_config(value: unknown, platform: Platform): AppConfig {
  const raw = object_or_empty(value);
  const trigger = object_or_empty(raw.trigger);
  const tools = object_or_empty(raw.tools);
  const scratchpad = object_or_empty(tools.scratchpad);
  const corners = object_or_empty(tools.screenCorners);
  const drawing = object_or_empty(tools.screenDrawing);
  const input = object_or_empty(raw.inputControl);

  const shortcut = typeof scratchpad.shortcut === 'string' ? scratchpad.shortcut.trim() : '';
  const radius = finite(corners.radius) ? Math.min(64, Math.max(0, corners.radius)) : 18;
  const screen_drawing: ScreenDrawingConfig = {
    mouseButton: button(drawing.mouseButton),
    modifiers: drawing_modifiers(drawing.modifiers),
  };
  const excluded = Array.isArray(input.excludedApplicationPaths)
    ? [...new Set(input.excludedApplicationPaths.filter((p): p is string => typeof p === 'string').map((p) => p.trim()))]
        .filter((p) => p.length > 0)
        .sort()
    : [];

  return {
    language: is_app_language(raw.language) ? raw.language : preferred_language(),
    appearance: appearance_from(raw.appearance),
    trigger: {
      mouseButton: button(trigger.mouseButton),
      modifiers: platform_modifier(trigger.modifiers, platform),
      minimumDistance: finite(trigger.minimumDistance) && trigger.minimumDistance > 0 ? trigger.minimumDistance : 12,
      matchThreshold: THRESHOLDS.includes(trigger.matchThreshold as number) ? (trigger.matchThreshold as number) : 0.75,
      showTrail: trigger.showTrail !== false,
    },
    bindings: Array.isArray(raw.bindings) ? (raw.bindings as GestureBinding[]) : preview_bindings(),
    tools: {
      scratchpad: {
        shortcut: shortcut.length > 0 ? shortcut : null,
        width: finite(scratchpad.width) ? Math.max(450, scratchpad.width) : 550,
        height: finite(scratchpad.height) ? Math.max(180, scratchpad.height) : 200,
      },
      screenCorners: { enabled: corners.enabled === true, radius },
      screenDrawing: screen_drawing,
    },
    inputControl: { excludedApplicationPaths: excluded },
  };
}

export function read_preview_config(storage: Storage, platform: Platform): AppConfig {
  const text = storage.getItem(PREVIEW_CONFIG_KEY);
  if (text === null) return default_preview_config();
  try {
    return normalize_preview_config(JSON.parse(text), platform);
  } catch {
    return default_preview_config();
  }
}

export function write_preview_config(storage: Storage, config: AppConfig): void {
  storage.setItem(PREVIEW_CONFIG_KEY, JSON.stringify(config, null, 2));
}
