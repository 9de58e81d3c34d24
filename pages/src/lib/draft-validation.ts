import type { MessageKey } from '../i18n';
import type { Platform } from '../runtime/platform';
import type { Action, GestureBinding } from '../runtime/types';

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

/// The first failing rule, or null when the draft can be saved.
export function validate_draft(draft: GestureBinding, platform: Platform): MessageKey | null {
  if (draft.name.trim() === '') return 'nameRequired';
  if (!draft.template || draft.template.rawPoints.length < 2) return 'gestureRequired';
  return validate_action(draft.action, platform);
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
