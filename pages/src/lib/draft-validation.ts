import type { MessageKey } from '../i18n';
import type { Platform } from '../runtime/platform';
import type { Action, ActionOverride, GestureBinding } from '../runtime/types';

/// An application is an ".app" bundle on macOS and a ".desktop" entry elsewhere.
export function application_suffix(platform: Platform): string {
  return platform === 'macos' ? '.app' : '.desktop';
}

export function validate_action(action: Action, platform: Platform): MessageKey | null {
  switch (action.type) {
    case 'openUrl': {
      const url = action.url.trim().toLowerCase();
      return url.startsWith('http://') || url.startsWith('https://') ? null : 'urlInvalid';
    }
    case 'sendShortcut':
      return action.shortcut.trim() === '' ? 'shortcutRequired' : null;
    case 'openApplication':
      return action.path.trim().toLowerCase().endsWith(application_suffix(platform)) ? null : 'appRequired';
    case 'openPath':
      return action.path.trim() === '' ? 'pathRequired' : null;
    case 'runShellCommand':
      return action.command.trim() === '' ? 'commandRequired' : null;
  }
}

/// A web address typed without a scheme ("example.com", "localhost:3000/x") becomes an https address; anything
/// else is kept as typed (and validation names what is wrong with it).
export function normalize_url(text: string): string {
  const url = text.trim();
  if (url === '' || /\s/.test(url) || /^[a-z][a-z0-9+.-]*:\/\//i.test(url)) return url;
  const host = url.split(/[/?#]/)[0]!;
  return /^(localhost|[^.:@]+(\.[^.:@]+)+|\[[0-9a-f:.]+\])(:\d{1,5})?$/i.test(host) ? `https://${url}` : url;
}

/// The action as it will be stored: a web address gets its scheme.
export function normalize_action(action: Action): Action {
  return action.type === 'openUrl' ? { type: 'openUrl', url: normalize_url(action.url) } : action;
}

/// What is wrong with a per-application action: it names no application, or its action is not complete.
export function override_problem(entry: ActionOverride, platform: Platform): MessageKey | null {
  if (entry.applications.length === 0) return 'overrideAppRequired';
  return validate_action(normalize_action(entry.action), platform);
}

/// What is wrong with each part of a draft, field by field (null where nothing is).
export function draft_problems(draft: GestureBinding, platform: Platform) {
  let overrides: MessageKey | null = null;
  for (const entry of draft.actionOverrides ?? []) {
    overrides = override_problem(entry, platform);
    if (overrides) break;
  }
  return {
    name: draft.name.trim() === '' ? ('nameRequired' as const) : null,
    gesture: !draft.template || draft.template.rawPoints.length < 2 ? ('gestureRequired' as const) : null,
    action: validate_action(normalize_action(draft.action), platform),
    overrides,
  };
}

/// The first failing rule, or null when the draft can be saved.
export function validate_draft(draft: GestureBinding, platform: Platform): MessageKey | null {
  const problems = draft_problems(draft, platform);
  return problems.name ?? problems.gesture ?? problems.action ?? problems.overrides;
}

export function empty_action(type: Action['type']): Action {
  switch (type) {
    case 'openUrl':
      return { type, url: '' };
    case 'sendShortcut':
      return { type, shortcut: '' };
    case 'openApplication':
      return { type, path: '' };
    case 'openPath':
      return { type, path: '' };
    case 'runShellCommand':
      return { type, command: '' };
  }
}

export const ACTION_TYPES: { type: Action['type']; label: MessageKey; color: string }[] = [
  { type: 'openUrl', label: 'actionOpenUrl', color: '#3b82f6' },
  { type: 'sendShortcut', label: 'actionSendShortcut', color: '#8b5cf6' },
  { type: 'openApplication', label: 'actionOpenApplication', color: '#10b981' },
  { type: 'openPath', label: 'actionOpenPath', color: '#f59e0b' },
  { type: 'runShellCommand', label: 'actionRunShellCommand', color: '#ec4899' },
];

export function new_draft(name: string): GestureBinding {
  return { id: '', name, template: null, action: { type: 'openUrl', url: '' }, enabled: true, color: '#3b82f6' };
}

/// Last path component without the application suffix (".app" or ".desktop").
export function application_file_name(path: string): string {
  const last = path.replace(/\/+$/, '').split('/').pop() ?? path;
  return last.replace(/\.(app|desktop)$/i, '') || path;
}
