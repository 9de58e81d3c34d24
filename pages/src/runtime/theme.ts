import type { AppearancePreference } from './types';

export function appearance_from(value: unknown): AppearancePreference {
  return value === 'light' || value === 'dark' ? value : 'auto';
}

/// The style sheet keys its palette on this attribute; "auto" follows the system colour scheme.
export function apply_theme(value: unknown): void {
  document.documentElement.setAttribute('data-theme', appearance_from(value));
}
