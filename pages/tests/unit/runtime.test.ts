import { describe, expect, it } from 'vitest';
import { TABLES, open_application_name, search_placeholder, translate } from '../../src/i18n';
import { en } from '../../src/i18n/en';
import { estimate_conflict } from '../../src/runtime/conflict-estimate';
import { language_from_tag } from '../../src/runtime/language';
import { detect_platform } from '../../src/runtime/platform';
import { normalize_preview_config, preview_bindings } from '../../src/runtime/preview-store';
import type { GestureBinding, GesturePoint } from '../../src/runtime/types';
import { select_view, type ViewContext } from '../../src/runtime/view-selection';

describe('preferred language', () => {
  it.each([
    ['zh_Hant_TW', 'zh-TW'],
    ['zh-Hans-CN', 'zh'],
    ['zh-HK', 'zh-TW'],
    ['zh-MO', 'zh-TW'],
    ['zh-tw', 'zh-TW'],
    ['zh', 'zh'],
    ['ZH-CN', 'zh'],
    ['fr-FR', 'en'],
    ['e', 'en'],
    ['', 'en'],
    [undefined, 'en'],
  ])('%s -> %s', (tag, expected) => {
    expect(language_from_tag(tag)).toBe(expected);
  });
});

describe('platform', () => {
  it.each([
    ['MacIntel', 'macos'],
    ['Win32', 'windows'],
    ['Linux x86_64', 'other'],
    ['', 'other'],
  ])('%s', (value, expected) => expect(detect_platform(value)).toBe(expected));
});

describe('view selection', () => {
  const base: ViewContext = {
    scratchpad_flag: undefined,
    toolbar_flag: undefined,
    overlay_flag: undefined,
    hash: '',
    search: '',
    href: 'vortixa://app/index.html',
    label: 'main',
  };
  it.each<[string, Partial<ViewContext>, string]>([
    ['no flag', {}, 'settings'],
    ['scratchpad wins over every other flag', { scratchpad_flag: true, toolbar_flag: true, overlay_flag: true }, 'scratchpad'],
    ['toolbar before overlay', { toolbar_flag: true, overlay_flag: true }, 'toolbar'],
    ['overlay flag', { overlay_flag: true }, 'overlay'],
    ['address in any letter case', { href: 'http://127.0.0.1/Overlay.html' }, 'overlay'],
    ['hash', { hash: '#OVERLAY' }, 'overlay'],
    ['query', { search: '?view=overlay' }, 'overlay'],
    ['overlay label without its flag', { label: 'gesture-overlay' }, 'overlay'],
    ['scratchpad label without its flag', { label: 'scratchpad' }, 'scratchpad'],
    ['toolbar label without its flag', { label: 'screen-drawing-toolbar' }, 'toolbar'],
    ['flags before labels', { label: 'scratchpad', toolbar_flag: true }, 'toolbar'],
  ])('%s', (_name, context, expected) => {
    expect(select_view({ ...base, ...context })).toBe(expected);
  });
});

describe('localization', () => {
  it('has the same 244 keys with non-empty texts in every language', () => {
    const keys = Object.keys(en).sort();
    expect(keys).toHaveLength(244);
    for (const [language, table] of Object.entries(TABLES)) {
      expect(Object.keys(table).sort(), language).toEqual(keys);
      for (const key of keys) expect(table[key as keyof typeof en].trim(), `${language}.${key}`).not.toBe('');
    }
  });

  it('keeps the {name} placeholder in the texts that take a binding name', () => {
    for (const language of Object.keys(TABLES)) {
      expect(translate(language, 'duplicateGesture', { name: 'V' })).toContain('V');
      expect(translate(language, 'similarGesture', { name: 'V' })).not.toContain('{name}');
      const closest = translate(language, 'testClosest', { name: 'V', sample: 2, percent: 61 });
      for (const part of ['V', '2', '61']) expect(closest, language).toContain(part);
      expect(translate(language, 'testRejected', { reason: 'R' }), language).toContain('R');
      for (const key of ['sampleLabel', 'removeSample', 'drawSampleHintRight', 'testMatched'] as const) {
        expect(translate(language, key, { sample: 3, percent: 90 }), `${language}.${key}`).not.toMatch(/[{}]/);
      }
    }
  });

  it('names what a confirmation acts on, as typed, and counts what it removes', () => {
    expect(translate('en', 'deleteConfirm', { name: 'Zed' })).toBe('Delete “Zed”?');
    expect(translate('en', 'deleteConfirm', { name: '$& $1' })).toBe('Delete “$& $1”?');
    for (const language of Object.keys(TABLES)) {
      expect(translate(language, 'deleteConfirm', { name: 'Zed' }), language).toContain('Zed');
      expect(translate(language, 'resetRemoves', { count: 7 }), language).toContain('7');
    }
  });

  it('leaves texts unresolved for an unknown language', () => {
    expect(translate('fr', 'save')).toBe('save');
  });

  it.each([
    ['en', 1, 'Search 1 gesture'],
    ['en', 3, 'Search 3 gestures'],
    ['en', 0, 'Search 0 gestures'],
    ['zh', 3, '搜索 3 个手势'],
    ['zh-TW', 3, '搜尋 3 個手勢'],
  ])('search placeholder %s %d', (language, count, expected) => {
    expect(search_placeholder(language, count)).toBe(expected);
  });

  it('names application bindings in each language', () => {
    expect(open_application_name('en', 'Firefox')).toBe('Open Firefox');
    expect(open_application_name('zh', 'Firefox')).toBe('打开 Firefox');
    expect(open_application_name('zh-TW', 'Firefox')).toBe('開啟 Firefox');
  });
});

describe('preview configuration', () => {
  it('reads defaults from nothing', () => {
    const config = normalize_preview_config(null, 'other');
    expect(config.trigger).toEqual({ mouseButton: 'right', modifiers: [], minimumDistance: 12, matchThreshold: 0.75, showTrail: true });
    expect(config.bindings.map((b) => b.name)).toEqual(['Back (Preview)', 'Forward (Preview)', 'V Gesture (Preview)']);
    expect(config.tools).toEqual({
      scratchpad: { shortcut: null, width: 550, height: 200 },
      screenCorners: { enabled: false, radius: 18 },
      screenDrawing: { mouseButton: 'right', modifiers: ['shift'] },
    });
  });

  it('repairs every field it knows', () => {
    const config = normalize_preview_config(
      {
        language: 'fr',
        appearance: 'sepia',
        trigger: { mouseButton: 'left', modifiers: ['alt', 'shift'], minimumDistance: -3, matchThreshold: 0.8, showTrail: false },
        bindings: [],
        tools: {
          scratchpad: { shortcut: '   ', width: 300, height: 100 },
          screenCorners: { enabled: 'yes', radius: 100 },
          screenDrawing: { mouseButton: 'middle', modifiers: ['shift', 'bogus', 'shift', 'alt'] },
        },
        inputControl: { excludedApplicationPaths: [' /b.desktop ', '', '/a.desktop', '/b.desktop', 7] },
      },
      'macos',
    );
    expect(config.appearance).toBe('auto');
    expect(['en', 'zh', 'zh-TW']).toContain(config.language);
    expect(config.trigger).toEqual({ mouseButton: 'right', modifiers: ['option'], minimumDistance: 12, matchThreshold: 0.75, showTrail: false });
    expect(config.tools.scratchpad).toEqual({ shortcut: null, width: 450, height: 180 });
    expect(config.tools.screenCorners).toEqual({ enabled: false, radius: 64 });
    expect(config.tools.screenDrawing).toEqual({ mouseButton: 'middle', modifiers: ['shift', 'alt'] });
    expect(config.inputControl.excludedApplicationPaths).toEqual(['/a.desktop', '/b.desktop']);
  });

  it.each([
    [['win'], 'macos', ['command']],
    [['bogus', 'control'], 'macos', ['control']],
    [['option'], 'other', ['alt']],
    [['command'], 'other', ['win']],
    [[], 'other', []],
  ] as const)('modifiers %j on %s', (modifiers, platform, expected) => {
    expect(normalize_preview_config({ trigger: { modifiers } }, platform).trigger.modifiers).toEqual(expected);
  });

  it('keeps a threshold of 0.65 and a trimmed shortcut', () => {
    const config = normalize_preview_config(
      { trigger: { matchThreshold: 0.65 }, tools: { scratchpad: { shortcut: ' Cmd+K ' }, screenCorners: { radius: -5, enabled: true } } },
      'other',
    );
    expect(config.trigger.matchThreshold).toBe(0.65);
    expect(config.tools.scratchpad.shortcut).toBe('Cmd+K');
    expect(config.tools.screenCorners).toEqual({ enabled: true, radius: 0 });
  });
});

describe('preview conflict estimate', () => {
  const draft = (points: GesturePoint[], id = ''): GestureBinding => ({
    id,
    name: 'Draft',
    template: { rawPoints: points, normalizedPoints: [] },
    action: { type: 'openUrl', url: '' },
    enabled: true,
    color: null,
  });
  const bindings = preview_bindings();

  it('calls the same stroke a duplicate of the binding that has it', () => {
    const conflict = estimate_conflict(draft([{ x: 60, y: 50 }, { x: 280, y: 50 }]), bindings);
    expect(conflict).toMatchObject({ level: 'duplicate', bindingName: 'Forward (Preview)' });
    expect(conflict.confidence).toBeGreaterThanOrEqual(0.96);
  });

  it('tells a reversed stroke apart', () => {
    const conflict = estimate_conflict(
      draft([{ x: 0, y: 0 }, { x: 60, y: 90 }, { x: 120, y: 0 }, { x: 180, y: 90 }]),
      bindings,
    );
    expect(conflict.level).toBe('none');
    expect(conflict.bindingId).toBeNull();
    expect(conflict.confidence).toBeGreaterThan(0);
  });

  it('skips the binding being edited and answers none for a one-point draft', () => {
    const forward = bindings[1]!;
    const self = estimate_conflict(draft(forward.template!.rawPoints, forward.id), [forward]);
    expect(self).toEqual({ level: 'none', bindingId: null, bindingName: null, confidence: 0 });
    expect(estimate_conflict(draft([{ x: 1, y: 1 }]), bindings)).toEqual({ level: 'none', bindingId: null, bindingName: null, confidence: 0 });
  });

  it('skips strokes too short to compare', () => {
    expect(estimate_conflict(draft([{ x: 0, y: 0 }, { x: 10, y: 0 }]), bindings).confidence).toBe(0);
  });
});
