import { en, type MessageKey, type MessageTable } from './en';
import { zh } from './zh';
import { zhTW } from './zh-TW';

export type { MessageKey, MessageTable };

export const TABLES: Record<string, MessageTable> = { en, zh, 'zh-TW': zhTW };

/// The text of a key in a language. A language without a table (the native side only sends the three known
/// codes) leaves the key unresolved, so the fault is visible instead of silently showing English.
export interface MessageValues {
  name?: string;
  count?: number;
  /// A sample's number as the user counts them, from 1.
  sample?: number;
  percent?: number;
  reason?: string;
  /// A second gesture's name, beside `name`.
  other?: string;
  /// An import's outcome.
  added?: number;
  replaced?: number;
  skipped?: number;
}

export function translate(language: string, key: MessageKey, values?: MessageValues): string {
  const table = TABLES[language];
  if (!table) return key;
  let text = table[key];
  // A function replacement, so that a name holding "$&" or "$1" is shown as typed.
  const { name, count, sample, percent, reason, other, added, replaced, skipped } = values ?? {};
  if (name !== undefined) text = text.replace('{name}', () => name);
  if (count !== undefined) text = text.replace('{count}', () => String(count));
  if (sample !== undefined) text = text.replace('{sample}', () => String(sample));
  if (percent !== undefined) text = text.replace('{percent}', () => String(percent));
  if (reason !== undefined) text = text.replace('{reason}', () => reason);
  if (other !== undefined) text = text.replace('{other}', () => other);
  if (added !== undefined) text = text.replace('{added}', () => String(added));
  if (replaced !== undefined) text = text.replace('{replaced}', () => String(replaced));
  if (skipped !== undefined) text = text.replace('{skipped}', () => String(skipped));
  return text;
}

export type Translate = (key: MessageKey, values?: MessageValues) => string;

export function translator(language: string): Translate {
  return (key, values) => translate(language, key, values);
}

/// The gesture search placeholder, built by rule rather than by key.
export function search_placeholder(language: string, count: number): string {
  if (language === 'zh') return `搜索 ${count} 个手势`;
  if (language === 'zh-TW') return `搜尋 ${count} 個手勢`;
  return `Search ${count} ${count === 1 ? 'gesture' : 'gestures'}`;
}

/// The default name of a binding that opens an application.
export function open_application_name(language: string, application_name: string): string {
  const verb = language === 'zh' ? '打开' : language === 'zh-TW' ? '開啟' : 'Open';
  return `${verb} ${application_name}`;
}

export const LANGUAGE_OPTIONS: { value: 'zh' | 'zh-TW' | 'en'; label: string }[] = [
  { value: 'zh', label: '简体中文' },
  { value: 'zh-TW', label: '繁體中文' },
  { value: 'en', label: 'English' },
];
