import { describe, expect, it } from 'vitest';
import { translator } from '../../src/i18n';
import { add_override, application_scope_of, normalize_overrides, remove_override, set_only_in, set_override, shell_commands_of, with_application } from '../../src/lib/application-scope';
import { action_summary, filter_applications, filter_bindings } from '../../src/lib/binding-list';
import { application_file_name, empty_action, new_draft, normalize_url, validate_action, validate_draft } from '../../src/lib/draft-validation';
import { can_send_feedback, send_feedback, validate_feedback } from '../../src/lib/feedback';
import { active_section, clamp_radius, fit_points, rounded_rect_path } from '../../src/lib/geometry';
import { key_caps, shortcut_outcome } from '../../src/lib/shortcut-keys';
import type { Action, GestureBinding } from '../../src/runtime/types';

const t = translator('en');

describe('draft validation', () => {
  const template = { rawPoints: [{ x: 0, y: 0 }, { x: 40, y: 0 }], normalizedPoints: [] };
  const draft = (change: Partial<GestureBinding>): GestureBinding => ({ ...new_draft('Untitled Gesture'), template, ...change });

  it.each<[string, Partial<GestureBinding>, string | null]>([
    ['blank name', { name: ' \u3000 ' }, 'nameRequired'],
    ['no template', { template: null }, 'gestureRequired'],
    ['one raw point', { template: { rawPoints: [{ x: 1, y: 1 }], normalizedPoints: [] } }, 'gestureRequired'],
    ['empty URL', {}, 'urlInvalid'],
    ['URL without scheme is taken as https', { action: { type: 'openUrl', url: 'example.com' } }, null],
    ['URL of another scheme', { action: { type: 'openUrl', url: 'ftp://example.com' } }, 'urlInvalid'],
    ['words instead of a URL', { action: { type: 'openUrl', url: 'my mail' } }, 'urlInvalid'],
    ['URL in capitals with spaces', { action: { type: 'openUrl', url: '  HTTPS://EXAMPLE.COM' } }, null],
    ['bare scheme', { action: { type: 'openUrl', url: 'http://' } }, null],
    ['blank shortcut', { action: { type: 'sendShortcut', shortcut: '  ' } }, 'shortcutRequired'],
    ['blank path', { action: { type: 'openPath', path: ' ' } }, 'pathRequired'],
    ['blank command', { action: { type: 'runShellCommand', command: '' } }, 'commandRequired'],
    ['application entry', { action: { type: 'openApplication', path: '/usr/share/applications/firefox-esr.DESKTOP ' } }, null],
    ['application bundle on Linux', { action: { type: 'openApplication', path: '/Applications/Safari.app' } }, 'appRequired'],
    ['valid override', { action: { type: 'openUrl', url: 'a.example' }, actionOverrides: [{ applications: ['/x/xterm.desktop'], action: { type: 'openUrl', url: 'b.example' } }] }, null],
    ['override without an application', { action: { type: 'openUrl', url: 'a.example' }, actionOverrides: [{ applications: [], action: { type: 'openUrl', url: 'https://b.example' } }] }, 'overrideAppRequired'],
    ['override with a blank shortcut', { action: { type: 'openUrl', url: 'a.example' }, actionOverrides: [{ applications: ['/x/a.desktop'], action: { type: 'sendShortcut', shortcut: ' ' } }] }, 'shortcutRequired'],
    ['the own action is named before an override', { actionOverrides: [{ applications: [], action: { type: 'openUrl', url: '' } }] }, 'urlInvalid'],
  ])('%s', (_name, change, expected) => {
    expect(validate_draft(draft(change), 'other')).toBe(expected);
  });

  it('uses the bundle rule on macOS', () => {
    expect(validate_action({ type: 'openApplication', path: '/Applications/Safari.APP' }, 'macos')).toBeNull();
    expect(validate_action({ type: 'openApplication', path: '/Applications/Safari.app/' }, 'macos')).toBe('appRequired');
    expect(validate_action({ type: 'openApplication', path: '/x/firefox.desktop' }, 'macos')).toBe('appRequired');
  });

  it.each([
    ['example.com', 'https://example.com'],
    ['  mail.example.com/inbox?x=1 ', 'https://mail.example.com/inbox?x=1'],
    ['localhost:3000/app', 'https://localhost:3000/app'],
    ['192.168.1.20:8080', 'https://192.168.1.20:8080'],
    ['http://example.com', 'http://example.com'],
    ['HTTPS://EXAMPLE.COM', 'HTTPS://EXAMPLE.COM'],
    ['ftp://example.com', 'ftp://example.com'],
    ['mailto:me@example.com', 'mailto:me@example.com'],
    ['me@example.com', 'me@example.com'],
    ['notes', 'notes'],
    ['my mail.com', 'my mail.com'],
    ['', ''],
  ])('takes the web address %j as %j', (typed, stored) => {
    expect(normalize_url(typed)).toBe(stored);
  });

  it('offers the empty form of each action type', () => {
    expect(empty_action('runShellCommand')).toEqual({ type: 'runShellCommand', command: '' });
    expect(empty_action('openApplication')).toEqual({ type: 'openApplication', path: '' });
  });

  it.each([
    ['/usr/share/applications/firefox-esr.desktop', 'firefox-esr'],
    ['/Applications/Safari.app/', 'Safari'],
    ['Notes', 'Notes'],
  ])('names %s after its file', (path, expected) => {
    expect(application_file_name(path)).toBe(expected);
  });
});

describe('applications of a gesture', () => {
  const base: GestureBinding = { ...new_draft('V'), action: { type: 'sendShortcut', shortcut: 'Ctrl+T' } };

  it('adds, changes and removes overrides, leaving no empty list behind', () => {
    const one = add_override(base, '/x/xterm.desktop');
    expect(one.actionOverrides).toEqual([{ applications: ['/x/xterm.desktop'], action: base.action }]);
    const changed = set_override(one, 0, { applications: ['/x/xterm.desktop'], action: { type: 'openUrl', url: 'b.example' } });
    expect(normalize_overrides(changed).actionOverrides![0]!.action).toEqual({ type: 'openUrl', url: 'https://b.example' });
    expect(application_scope_of(changed)).toEqual({ overrides: 1, only_in: 0 });
    const removed = remove_override(changed, 0);
    expect('actionOverrides' in removed).toBe(false);
    expect(JSON.stringify(removed)).toBe(JSON.stringify(base));
    expect(application_scope_of(removed)).toBeNull();
  });

  it('keeps an application once whatever its case, and drops an emptied "only in" list', () => {
    expect(with_application(['/x/XTerm.desktop'], '/x/xterm.DESKTOP')).toEqual(['/x/XTerm.desktop']);
    const limited = set_only_in(base, ['/x/a.desktop']);
    expect(application_scope_of(limited)).toEqual({ overrides: 0, only_in: 1 });
    expect('onlyInApplications' in set_only_in(limited, [])).toBe(false);
  });

  it('lists every shell command the gesture may run', () => {
    const binding: GestureBinding = {
      ...base,
      action: { type: 'runShellCommand', command: 'a' },
      actionOverrides: [
        { applications: ['/x/1.desktop'], action: { type: 'openUrl', url: 'https://x' } },
        { applications: ['/x/2.desktop'], action: { type: 'runShellCommand', command: 'b' } },
      ],
    };
    expect(shell_commands_of(binding)).toEqual(['a', 'b']);
    expect(shell_commands_of(base)).toEqual([]);
  });
});

describe('binding list', () => {
  const binding = (name: string, action: Action, enabled = true): GestureBinding => ({
    id: name,
    name,
    template: null,
    action,
    enabled,
    color: null,
  });
  const bindings = [
    binding('Mail', { type: 'openUrl', url: 'https://mail.example.com' }),
    binding('Back', { type: 'sendShortcut', shortcut: 'Alt+Left' }),
    binding('Files', { type: 'openApplication', path: '/usr/share/applications/org.gnome.Nautilus.desktop' }, false),
    binding('Notes', { type: 'openPath', path: '/home/me/notes.txt' }),
    binding('Deploy', { type: 'runShellCommand', command: 'make deploy' }, false),
  ];

  it.each<[Action, string]>([
    [{ type: 'openUrl', url: 'https://mail.example.com/inbox' }, 'URL: mail.example.com/inbox'],
    [{ type: 'openUrl', url: 'HTTP://a.b' }, 'URL: a.b'],
    [{ type: 'sendShortcut', shortcut: 'Ctrl+T' }, 'Shortcut: Ctrl+T'],
    [{ type: 'openApplication', path: '/usr/share/applications/org.gnome.Nautilus.desktop' }, 'App: org.gnome.Nautilus'],
    [{ type: 'openPath', path: '/home/me' }, 'File: /home/me'],
    [{ type: 'runShellCommand', command: 'ls' }, 'Command: ls'],
  ])('summarizes %j', (action, expected) => {
    expect(action_summary(action, t)).toBe(expected);
  });

  it('names an application by its desktop entry, by the file only when the catalogue does not know it', () => {
    const names: Record<string, string> = { '/usr/share/applications/debian-xterm.desktop': 'XTerm' };
    const name = (path: string) => names[path];
    const xterm = { type: 'openApplication', path: '/usr/share/applications/debian-xterm.desktop' } as const;
    expect(action_summary(xterm, t, 'other', name)).toBe('App: XTerm');
    expect(action_summary({ type: 'openApplication', path: '/opt/tool.desktop' }, t, 'other', name)).toBe('App: tool');
  });

  it.each<[string, 'all' | 'enabled' | 'disabled', string, string[]]>([
    ['state filter', 'disabled', '', ['Files', 'Deploy']],
    ['name search ignoring case and spaces', 'all', '  MAIL ', ['Mail']],
    ['search over the summary', 'all', 'alt+left', ['Back']],
    ['search over the summary label', 'all', 'command:', ['Deploy']],
    ['search and filter together', 'enabled', '.', ['Mail', 'Notes']],
    ['search across the name and summary boundary fails', 'all', 'mailurl', []],
  ])('%s', (_name, filter, search, expected) => {
    expect(filter_bindings(bindings, filter, search, t).map((b) => b.name)).toEqual(expected);
  });

  it('searches applications by name, alias and path', () => {
    const apps = [
      { name: 'Files', aliases: ['Nautilus'], path: '/usr/share/applications/org.gnome.Nautilus.desktop' },
      { name: 'Firefox', aliases: [], path: '/usr/share/applications/firefox-esr.desktop' },
    ];
    expect(filter_applications(apps, 'nautilus').map((a) => a.name)).toEqual(['Files']);
    expect(filter_applications(apps, 'ESR').map((a) => a.name)).toEqual(['Firefox']);
    expect(filter_applications(apps, ' ').map((a) => a.name)).toEqual(['Files', 'Firefox']);
  });
});

describe('shortcut recorder keys', () => {
  const key = (key: string, code: string, mods: Partial<Record<'metaKey' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'repeat' | 'super_held', boolean>> = {}) => ({
    key,
    code,
    repeat: false,
    metaKey: false,
    ctrlKey: false,
    altKey: false,
    shiftKey: false,
    ...mods,
  });

  it.each<[string, ReturnType<typeof key>, 'macos' | 'other', unknown]>([
    ['Cmd+Shift+K on macOS', key('K', 'KeyK', { metaKey: true, shiftKey: true }), 'macos', 'Cmd+Shift+K'],
    ['Option letters record the letter', key('˚', 'KeyK', { altKey: true }), 'macos', 'Option+K'],
    ['all modifiers in order on macOS', key('a', 'KeyA', { metaKey: true, ctrlKey: true, altKey: true, shiftKey: true }), 'macos', 'Cmd+Ctrl+Option+Shift+A'],
    ['all modifiers in order elsewhere, Super as Cmd', key('a', 'KeyA', { metaKey: true, ctrlKey: true, altKey: true, shiftKey: true }), 'other', 'Cmd+Ctrl+Alt+Shift+A'],
    ['Super held without metaKey is Cmd', key('l', 'KeyL', { super_held: true }), 'other', 'Cmd+L'],
    ['function keys', key('F5', 'F5', { ctrlKey: true }), 'other', 'Ctrl+F5'],
    ['F12 alone', key('F12', 'F12'), 'other', 'F12'],
    ['page down', key('PageDown', 'PageDown', { ctrlKey: true }), 'other', 'Ctrl+PageDown'],
    ['page up', key('PageUp', 'PageUp', { shiftKey: true }), 'other', 'Shift+PageUp'],
    ['insert', key('Insert', 'Insert', { shiftKey: true }), 'other', 'Shift+Insert'],
    ['end', key('End', 'End', { ctrlKey: true }), 'other', 'Ctrl+End'],
    ['home', key('Home', 'Home', { altKey: true }), 'other', 'Alt+Home'],
    ['"+" on the Equal key', key('+', 'Equal', { ctrlKey: true, shiftKey: true }), 'other', 'Ctrl+Shift+='],
    ['shifted digit records the digit', key('!', 'Digit1', { ctrlKey: true, shiftKey: true }), 'other', 'Ctrl+Shift+1'],
    ['arrow', key('ArrowUp', 'ArrowUp', { ctrlKey: true }), 'other', 'Ctrl+Up'],
    ['space bar', key(' ', 'Space', { altKey: true }), 'other', 'Alt+Space'],
    ['named keys', key('Backspace', 'Backspace', { ctrlKey: true }), 'other', 'Ctrl+Backspace'],
    ['punctuation is upper-cased as typed', key('[', 'BracketLeft', { ctrlKey: true }), 'other', 'Ctrl+['],
  ])('%s', (_name, event, platform, expected) => {
    expect(shortcut_outcome(event, platform)).toEqual({ kind: 'shortcut', value: expected });
  });

  it.each<[string, ReturnType<typeof key>, 'action' | 'tool', unknown]>([
    ['Escape cancels', key('Escape', 'Escape', { ctrlKey: true }), 'action', { kind: 'cancel' }],
    ['auto-repeat is ignored', key('k', 'KeyK', { ctrlKey: true, repeat: true }), 'action', { kind: 'ignore' }],
    ['a lone modifier waits', key('Control', 'ControlLeft', { ctrlKey: true }), 'action', { kind: 'ignore' }],
    ['a lone Super waits', key('Meta', 'MetaLeft', { metaKey: true }), 'action', { kind: 'ignore' }],
    ['"OS" is Super too', key('OS', 'OSLeft'), 'action', { kind: 'ignore' }],
    ['"+" elsewhere is unsupported', key('+', 'NumpadAdd', { ctrlKey: true }), 'action', { kind: 'unsupported', key: '+' }],
    ['keys without a name are unsupported', key('Pause', 'Pause', { ctrlKey: true }), 'action', { kind: 'unsupported', key: 'Pause' }],
    ['a dead key is named by its place', key('Dead', 'BracketLeft', { ctrlKey: true }), 'action', { kind: 'unsupported', key: 'BracketLeft' }],
    ['tool shortcuts take no function keys', key('F5', 'F5', { ctrlKey: true }), 'tool', { kind: 'unsupported', key: 'F5' }],
    ['tool shortcuts take no page keys', key('PageDown', 'PageDown', { ctrlKey: true }), 'tool', { kind: 'unsupported', key: 'PageDown' }],
    ['tool shortcuts take letters', key('k', 'KeyK', { ctrlKey: true }), 'tool', { kind: 'shortcut', value: 'Ctrl+K' }],
  ])('%s', (_name, event, keys, outcome) => {
    expect(shortcut_outcome(event, 'other', keys)).toEqual(outcome);
  });

  it('shows key caps with symbols on macOS, Super for Cmd on Linux and arrows everywhere', () => {
    expect(key_caps('Cmd+Shift+K', 'macos')).toEqual(['⌘', '⇧', 'K']);
    expect(key_caps('Ctrl+Option+Left', 'macos')).toEqual(['⌃', '⌥', '←']);
    expect(key_caps('Ctrl+Shift+Down', 'other')).toEqual(['Ctrl', 'Shift', '↓']);
    expect(key_caps('Cmd+L', 'other')).toEqual(['Super', 'L']);
    expect(key_caps('Win+L', 'other')).toEqual(['Super', 'L']);
    expect(key_caps('', 'other')).toEqual([]);
  });
});

describe('feedback', () => {
  it.each<[string, string, string, string | null]>([
    ['one character', 'a', '', 'feedbackErrorMessageRequired'],
    ['white space only', '   \n ', '', 'feedbackErrorMessageRequired'],
    ['too long', 'x'.repeat(4001), '', 'feedbackErrorMessageTooLong'],
    ['exactly 4000', 'x'.repeat(4000), '', null],
    ['valid e-mail', 'hello', ' me@example.org ', null],
    ['e-mail without a dot after the at-sign', 'hello', 'me@example', 'feedbackErrorEmailInvalid'],
    ['e-mail with a space', 'hello', 'm e@example.org', 'feedbackErrorEmailInvalid'],
    ['two at-signs', 'hello', 'a@b@c.d', 'feedbackErrorEmailInvalid'],
    ['e-mail over 320 characters', 'hello', `${'a'.repeat(310)}@example.org`, 'feedbackErrorEmailInvalid'],
  ])('%s', (_name, message, email, expected) => {
    expect(validate_feedback(message, email)).toBe(expected);
  });

  it('enables sending only for 2..4000 trimmed characters while nothing is sent', () => {
    expect(can_send_feedback(' a ', false)).toBe(false);
    expect(can_send_feedback('ab', false)).toBe(true);
    expect(can_send_feedback('ab', true)).toBe(false);
  });

  const reply = (status: number, body: string) => async () => new Response(body, { status });
  it.each<[string, () => Promise<Response>, string | null]>([
    ['success', reply(200, '{"success":true}'), null],
    ['server error', reply(503, '{"success":true}'), 'feedbackErrorServer'],
    ['success false', reply(200, '{"success":false}'), 'feedbackErrorServer'],
    ['not JSON', reply(200, 'ok'), 'feedbackErrorServer'],
    ['network failure', async () => Promise.reject(new TypeError('Failed to fetch')), 'feedbackErrorNetwork'],
  ])('maps %s', async (_name, fetcher, expected) => {
    expect(await send_feedback('https://f.example', 'hello', '', fetcher as typeof fetch)).toBe(expected);
  });

  it('posts JSON to /api/feedback and leaves out an empty e-mail', async () => {
    const requests: [string, RequestInit][] = [];
    const fetcher = (async (url: string, init: RequestInit) => {
      requests.push([url, init]);
      return new Response('{"success":true}');
    }) as unknown as typeof fetch;
    await send_feedback('https://f.example', ' hi there ', '  ', fetcher);
    expect(requests[0]![0]).toBe('https://f.example/api/feedback');
    expect(requests[0]![1].method).toBe('POST');
    expect(requests[0]![1].headers).toEqual({ 'Content-Type': 'application/json', Accept: 'application/json' });
    expect(JSON.parse(requests[0]![1].body as string)).toEqual({ message: 'hi there', source: 'Vortixa' });
  });
});

describe('geometry', () => {
  it('fits a stored stroke into the pad with a 64 px margin and never scales it up', () => {
    const wide = fit_points([{ x: 0, y: 0 }, { x: 1000, y: 100 }], 400, 300);
    expect(wide[0]!.x).toBeCloseTo(64);
    expect(wide[1]!.x).toBeCloseTo(336);
    expect((wide[0]!.y + wide[1]!.y) / 2).toBeCloseTo(150);
    const small = fit_points([{ x: 10, y: 10 }, { x: 30, y: 30 }], 400, 300);
    expect(small).toEqual([{ x: 190, y: 140 }, { x: 210, y: 160 }]);
    const line = fit_points([{ x: 0, y: 5 }, { x: 100, y: 5 }], 400, 300);
    expect(line.every((p) => Number.isFinite(p.y) && p.y === 150)).toBe(true);
    expect(fit_points([{ x: 1, y: 2 }], 100, 300)).toEqual([{ x: 1, y: 2 }]);
  });

  it('draws corner curves with control points 0.447715 x radius from the corner and clamps the radius', () => {
    expect(rounded_rect_path(200, 100, 20)).toContain('C191.05 0 200 8.95 200 20');
    expect(rounded_rect_path(200, 40, 64)).toContain('M20 0');
    expect(rounded_rect_path(200, 100, 0)).toContain('M0 0');
  });

  it.each([
    [18, 18],
    [100, 64],
    [-5, 0],
    ['32', 32],
    ['x', 18],
    [Number.NaN, 18],
    [null, 18],
  ])('clamps radius %j to %d', (value, expected) => {
    expect(clamp_radius(value)).toBe(expected);
  });

  it.each([
    ['top', 0, 0],
    ['the next section close below the top', 130, 0],
    ['the section at the top, the next one in the upper third', 460, 1],
    ['a section just below the top, as a link scrolls it', 580, 2],
    ['scrolled to the bottom', 1480, 3],
  ])('active section when %s', (_name, scroll, expected) => {
    // Sections at 0, 200, 600 and 1400 in a 2000 px tall list seen through a 500 px window.
    expect(active_section([0, 200, 600, 1400], scroll, 500, 1982)).toBe(expected);
  });

  it('marks the first section of a view that does not scroll', () => {
    expect(active_section([20, 200, 400], 0, 600, 600)).toBe(0);
  });
});
