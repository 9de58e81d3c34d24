import type { AppLanguage } from './types';

/// Maps a browser language tag to one of the three interface languages.
export function language_from_tag(tag: string | undefined | null): AppLanguage {
  const lower = (tag ?? '').toLowerCase().replace('_', '-');
  if (!lower.startsWith('zh')) return 'en';
  if (lower.includes('hant') || lower.startsWith('zh-tw') || lower.startsWith('zh-hk') || lower.startsWith('zh-mo')) {
    return 'zh-TW';
  }
  return 'zh';
}

export function preferred_language(): AppLanguage {
  if (typeof navigator === 'undefined') return 'en';
  return language_from_tag(navigator.languages?.[0] ?? navigator.language);
}

export function is_app_language(value: unknown): value is AppLanguage {
  return value === 'en' || value === 'zh' || value === 'zh-TW';
}
