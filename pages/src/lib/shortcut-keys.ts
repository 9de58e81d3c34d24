import type { Platform } from '../runtime/platform';

export type KeyOutcome = { kind: 'ignore' } | { kind: 'cancel' } | { kind: 'unsupported' } | { kind: 'shortcut'; value: string };

type KeyInput = Pick<KeyboardEvent, 'key' | 'code' | 'repeat' | 'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey'>;

const NAMED_KEYS: Record<string, string> = {
  ArrowLeft: 'Left',
  ArrowRight: 'Right',
  ArrowUp: 'Up',
  ArrowDown: 'Down',
  Enter: 'Enter',
  Tab: 'Tab',
  Backspace: 'Backspace',
  Delete: 'Delete',
};

const MODIFIER_KEYS = new Set(['Meta', 'Control', 'Alt', 'Shift', 'OS', 'Super', 'Hyper', 'AltGraph']);

/// The key's name in the shortcut grammar, or null when it has none.
export function key_name(event: Pick<KeyboardEvent, 'key' | 'code'>): string | null {
  const named = NAMED_KEYS[event.key];
  if (named) return named;
  if (event.key === ' ' || event.code === 'Space') return 'Space';
  if (event.key === 'Escape') return 'Escape';
  if (event.key === '+' && event.code === 'Equal') return '=';
  // Letters and digits by their physical key, so that Option or Shift combinations record the key itself.
  const letter = /^Key([A-Z])$/.exec(event.code);
  if (letter) return letter[1]!;
  const digit = /^Digit([0-9])$/.exec(event.code);
  if (digit) return digit[1]!;
  if ([...event.key].length === 1 && event.key !== '+') return event.key.toUpperCase();
  return null;
}

export function shortcut_outcome(event: KeyInput, platform: Platform): KeyOutcome {
  if (event.key === 'Escape') return { kind: 'cancel' };
  if (event.repeat || MODIFIER_KEYS.has(event.key)) return { kind: 'ignore' };
  const key = key_name(event);
  if (!key) return { kind: 'unsupported' };
  const mac = platform === 'macos';
  const parts: string[] = [];
  if (mac && event.metaKey) parts.push('Cmd');
  if (event.ctrlKey) parts.push('Ctrl');
  if (event.altKey) parts.push(mac ? 'Option' : 'Alt');
  if (event.shiftKey) parts.push('Shift');
  if (!mac && event.metaKey) parts.push('Win');
  parts.push(key);
  return { kind: 'shortcut', value: parts.join('+') };
}

const MAC_CAPS: Record<string, string> = { Cmd: '⌘', Ctrl: '⌃', Option: '⌥', Shift: '⇧' };
const ARROW_CAPS: Record<string, string> = { Left: '←', Right: '→', Up: '↑', Down: '↓' };

/// The key caps a shortcut is shown with; "+" separates tokens, so "Cmd++" has an empty last token.
export function key_caps(shortcut: string, platform: Platform): string[] {
  if (shortcut.trim() === '') return [];
  return shortcut
    .split('+')
    .map((token) => token.trim())
    .filter((token) => token !== '')
    .map((token) => ARROW_CAPS[token] ?? (platform === 'macos' ? MAC_CAPS[token] : undefined) ?? token);
}
