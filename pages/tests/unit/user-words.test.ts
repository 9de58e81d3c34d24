// The words a user reads: key names on each platform, and advice that only a reversed stroke gets.
import { describe, expect, it } from 'vitest';
import { TABLES, translator } from '../../src/i18n';
import { action_summary } from '../../src/lib/binding-list';
import { new_draft } from '../../src/lib/draft-validation';
import { test_verdict } from '../../src/lib/gesture-test';
import { key_caps, shortcut_label } from '../../src/lib/shortcut-keys';
import type { GestureTestResult } from '../../src/runtime/types';

describe('key names', () => {
  it.each([
    ['Cmd+T', 'other', 'Super+T'],
    ['Ctrl+Option+N', 'other', 'Ctrl+Alt+N'],
    ['Command+Shift+]', 'other', 'Super+Shift+]'],
    ['Win+L', 'other', 'Super+L'],
    ['Meta+Alt+Left', 'other', 'Super+Alt+Left'],
    ['Cmd+Option+K', 'windows', 'Win+Alt+K'],
    ['Cmd+Option+K', 'macos', 'Cmd+Option+K'],
  ] as const)('%s reads as on %s', (stored, platform, shown) => {
    expect(shortcut_label(stored, platform)).toBe(shown);
  });

  it('shows tool shortcuts stored with Option as Alt on the key caps', () => {
    expect(key_caps('Ctrl+Option+N', 'other')).toEqual(['Ctrl', 'Alt', 'N']);
    expect(key_caps('Ctrl+Option+N', 'macos')).toEqual(['⌃', '⌥', 'N']);
  });

  it('summarizes a shortcut action with the names the platform uses', () => {
    const t = translator('en');
    expect(action_summary({ type: 'sendShortcut', shortcut: 'Cmd+Option+T' }, t, 'other')).toBe('Shortcut: Super+Alt+T');
  });

  it('has no macOS key name in any text of any language', () => {
    for (const [language, table] of Object.entries(TABLES)) {
      for (const [key, text] of Object.entries(table)) {
        expect(text, `${language}.${key}`).not.toMatch(/\b(Cmd|Option)\b|⌘|⌥/);
      }
    }
  });
});

describe('direction advice', () => {
  const draft = { ...new_draft('Z'), id: 'z' };
  const rejected = (reason: string): GestureTestResult => ({
    matchedBindingId: null,
    rejectedReason: reason,
    score: 0.4,
    confidence: 0.6,
    matchThreshold: 0.75,
    topCandidates: [],
    matchedSampleIndex: null,
  });
  const direction = /direction|backwards|other end|方向/;

  it.each(['en', 'zh', 'zh-TW'])('is given only for a reversed stroke in %s', (language) => {
    const t = translator(language);
    for (const reason of ['low-confidence', 'ambiguous-candidates', 'stroke-too-short', 'no-candidates']) {
      expect(test_verdict(rejected(reason), draft, [], t).text, reason).not.toMatch(direction);
    }
    expect(test_verdict(rejected('reversed-stroke'), draft, [], t).text).toMatch(direction);
  });
});
