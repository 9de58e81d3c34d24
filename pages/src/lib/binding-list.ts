import type { Translate } from '../i18n';
import { current_platform, type Platform } from '../runtime/platform';
import type { Action, GestureBinding } from '../runtime/types';
import { application_file_name } from './draft-validation';
import { shortcut_label } from './shortcut-keys';

export type ListFilter = 'all' | 'enabled' | 'disabled';

/// An application's name as its desktop entry gives it, when the catalogue knows the entry.
export type ApplicationName = (path: string) => string | undefined;

export function action_summary(
  action: Action,
  t: Translate,
  platform: Platform = current_platform(),
  application_name: ApplicationName = () => undefined,
): string {
  switch (action.type) {
    case 'openUrl':
      return `${t('summaryUrl')}: ${action.url.replace(/^https?:\/\//i, '')}`;
    case 'sendShortcut':
      return `${t('summaryShortcut')}: ${shortcut_label(action.shortcut, platform)}`;
    case 'openApplication':
      return `${t('summaryApplication')}: ${application_name(action.path) ?? application_file_name(action.path)}`;
    case 'openPath':
      return `${t('summaryFile')}: ${action.path}`;
    case 'runShellCommand':
      return `${t('summaryCommand')}: ${action.command}`;
  }
}

export function filter_bindings(
  bindings: readonly GestureBinding[],
  filter: ListFilter,
  search: string,
  t: Translate,
  platform: Platform = current_platform(),
  application_name: ApplicationName = () => undefined,
): GestureBinding[] {
  const needle = search.trim().toLowerCase();
  return bindings.filter((binding) => {
    if (filter === 'enabled' && !binding.enabled) return false;
    if (filter === 'disabled' && binding.enabled) return false;
    if (needle === '') return true;
    return `${binding.name}\n${action_summary(binding.action, t, platform, application_name)}`.toLowerCase().includes(needle);
  });
}

/// Applications whose name, aliases or path contain the search text, ignoring case.
export function filter_applications<T extends { name: string; aliases: string[]; path: string }>(
  applications: readonly T[],
  search: string,
): T[] {
  const needle = search.trim().toLowerCase();
  if (needle === '') return applications.slice();
  return applications.filter((app) => [app.name, ...app.aliases, app.path].join(' ').toLowerCase().includes(needle));
}
