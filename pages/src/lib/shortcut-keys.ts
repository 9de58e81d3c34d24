import type { Platform } from '../runtime/platform';

export type KeyOutcome =
  | { kind: 'ignore' }
  | { kind: 'cancel' }
  | { kind: 'unsupported'; key: string }
  | { kind: 'shortcut'; value: string };

/// Which keys a recorder accepts: the send-shortcut action presses more keys than a global tool shortcut can
/// be registered with.
export type ShortcutKeys = 'action' | 'tool';

export type KeyInput = Pick<KeyboardEvent, 'key' | 'code' | 'repeat' | 'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey'> & {
  /// Super is held: not every web view reports it in `metaKey`, so the recorder follows the key itself.
  super_held?: boolean;
};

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

/// Keys only the send-shortcut action presses, named as the native key table names them.
const ACTION_ONLY_KEYS = new Set([
  ...Array.from({ length: 12 }, (_, i) => `F${i + 1}`),
  'Home',
  'End',
  'PageUp',
  'PageDown',
  'Insert',
]);

/// The keys that mean Super (the shortcut grammar's Cmd) in the browsers and web views we run in.
export const SUPER_KEYS = new Set(['Meta', 'OS', 'Super']);
const MODIFIER_KEYS = new Set([...SUPER_KEYS, 'Control', 'Alt', 'Shift', 'Hyper', 'AltGraph']);

/// The key's name in the shortcut grammar, or null when it has none.
export function key_name(event: Pick<KeyboardEvent, 'key' | 'code'>, keys: ShortcutKeys = 'action'): string | null {
  const named = NAMED_KEYS[event.key];
  if (named) return named;
  if (keys === 'action' && ACTION_ONLY_KEYS.has(event.key)) return event.key;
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

/// How a key reads in a message about it: its name, or its physical key where the layout gives no name.
function shown_key(event: Pick<KeyboardEvent, 'key' | 'code'>): string {
  return event.key === '' || event.key === 'Unidentified' || event.key === 'Dead' ? event.code || event.key : event.key;
}

export function shortcut_outcome(event: KeyInput, platform: Platform, keys: ShortcutKeys = 'action'): KeyOutcome {
  if (event.key === 'Escape') return { kind: 'cancel' };
  if (event.repeat || MODIFIER_KEYS.has(event.key)) return { kind: 'ignore' };
  const key = key_name(event, keys);
  if (!key) return { kind: 'unsupported', key: shown_key(event) };
  const parts: string[] = [];
  // Cmd is the Command key on macOS and Super elsewhere, which the native side presses for it.
  if (event.metaKey || event.super_held) parts.push('Cmd');
  if (event.ctrlKey) parts.push('Ctrl');
  if (event.altKey) parts.push(platform === 'macos' ? 'Option' : 'Alt');
  if (event.shiftKey) parts.push('Shift');
  parts.push(key);
  return { kind: 'shortcut', value: parts.join('+') };
}

const MAC_CAPS: Record<string, string> = { Cmd: '⌘', Ctrl: '⌃', Option: '⌥', Shift: '⇧' };
// The stored names are those of the shortcut grammar ("Cmd", "Option"; tool shortcuts are stored that way); on
// Linux the user reads the keys' own names: Cmd is Super (stored shortcuts may also say "Command", "Meta" or
// "Win"), Option is Alt.
const LINUX_NAMES: Record<string, string> = { Cmd: 'Super', Command: 'Super', Meta: 'Super', Win: 'Super', Option: 'Alt' };
const WINDOWS_NAMES: Record<string, string> = { Cmd: 'Win', Command: 'Win', Meta: 'Win', Option: 'Alt' };
const MAC_NAMES: Record<string, string> = {};
const ARROW_CAPS: Record<string, string> = { Left: '←', Right: '→', Up: '↑', Down: '↓' };

/// The key caps a shortcut is shown with; "+" separates tokens, so "Cmd++" has an empty last token.
export function key_caps(shortcut: string, platform: Platform): string[] {
  if (shortcut.trim() === '') return [];
  const modifiers = platform === 'macos' ? MAC_CAPS : platform === 'windows' ? WINDOWS_NAMES : LINUX_NAMES;
  return shortcut_tokens(shortcut).map((token) => ARROW_CAPS[token] ?? modifiers[token] ?? token);
}

function shortcut_tokens(shortcut: string): string[] {
  return shortcut
    .split('+')
    .map((token) => token.trim())
    .filter((token) => token !== '');
}

/// A shortcut as a line of text reads it ("Super+T" for a stored "Cmd+T" on Linux); the keys keep their names.
export function shortcut_label(shortcut: string, platform: Platform): string {
  const names = platform === 'macos' ? MAC_NAMES : platform === 'windows' ? WINDOWS_NAMES : LINUX_NAMES;
  return shortcut_tokens(shortcut)
    .map((token) => names[token] ?? token)
    .join('+');
}
