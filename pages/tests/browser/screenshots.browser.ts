// Writes a screenshot of every view in both themes and the three languages to pages/screenshots/.
// Run with `npm run screenshots`; skipped in the ordinary test run.
import { mkdir } from 'node:fs/promises';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { NativeStub } from './support/native-stub';
import type { Page } from 'playwright-core';
import { Harness, rendered, run_until } from './support/harness';
import type { AppearancePreference, AppLanguage } from '../../src/runtime/types';

const OUT = fileURLToPath(new URL('../../screenshots/', import.meta.url));
const harness = new Harness();
const enabled = process.env.VORTIXA_SCREENSHOTS === '1';

/// Waits until the page's animations have finished and its scrolling has come to rest (two frames in a row at the
/// same place), so that a screenshot shows where the page settles, not a moment of its way there.
async function settled(page: Page): Promise<void> {
  await page.evaluate(async () => {
    await Promise.all(document.getAnimations().map((animation) => animation.finished.catch(() => undefined)));
    const frame = () => new Promise((resolve) => requestAnimationFrame(resolve));
    const positions = () =>
      [document.scrollingElement, ...document.querySelectorAll('*')]
        .filter((element): element is Element => !!element && element.scrollHeight > element.clientHeight)
        .map((element) => `${element.scrollLeft},${element.scrollTop}`)
        .join(' ');
    let last = positions();
    for (let still = 0; still < 2; ) {
      await frame();
      const now = positions();
      still = now === last ? still + 1 : 0;
      last = now;
    }
  });
  await rendered(page);
}

const TERMINAL = '/usr/share/applications/org.gnome.Terminal.desktop';
const FIREFOX = '/usr/share/applications/firefox-esr.desktop';
const copy_of = <T,>(value: T): T => structuredClone(value);

const stub_for = (language: AppLanguage, appearance: AppearancePreference) => {
  const stub = new NativeStub();
  stub.config.language = language;
  stub.config.appearance = appearance;
  return stub;
};

describe.skipIf(!enabled)('screenshots', () => {
  beforeAll(async () => {
    await mkdir(OUT, { recursive: true });
    await harness.start();
  });
  afterAll(() => harness.stop());

  const cases: [AppLanguage, AppearancePreference][] = [];
  for (const language of ['en', 'zh', 'zh-TW'] as AppLanguage[]) {
    for (const appearance of ['light', 'dark'] as AppearancePreference[]) cases.push([language, appearance]);
  }

  it.each(cases)('settings views %s %s', { timeout: 120000 }, async (language, appearance) => {
    const name = (view: string) => `${OUT}${view}-${language}-${appearance}.png`;
    const stub = stub_for(language, appearance);
    // A gesture that runs another action in the terminal and applies only there and in the browser: its editor
    // shows both, and the list marks it.
    Object.assign(stub.config.bindings[3]!, {
      actionOverrides: [{ applications: [TERMINAL], action: { type: 'sendShortcut', shortcut: 'Ctrl+Shift+T' } }],
      onlyInApplications: [FIREFOX, TERMINAL],
    });
    const { page, emit } = await harness.open({}, stub);
    await run_until(() => page.locator('.binding-card').first().isVisible(), { timeout: 15000 });
    await page.screenshot({ path: name('overview') });

    const vee = stub.config.bindings[2]!;
    const rounded = Array.from({ length: 24 }, (_, i) => ({ x: 100 * Math.cos(Math.PI * (1 - i / 23)), y: 140 * Math.sin(Math.PI * (i / 23)) }));
    stub.failed_stroke = { bindingId: vee.id, bindingName: vee.name, confidence: 0.68, template: { rawPoints: rounded, normalizedPoints: [] } };
    await emit('gesture-captured', { matchedBinding: null, ok: false, message: null, score: 0.32, confidence: 0.68, rejectedReason: 'low-confidence' });
    await run_until(() => page.getByTestId('failed-stroke-notice').isVisible());
    await page.screenshot({ path: name('overview-failed-stroke') });
    await page.getByTestId('failed-stroke-notice').locator('.button.primary').click();
    await run_until(() => page.locator('[data-testid="toast"] .button.primary').isVisible());
    await page.screenshot({ path: name('overview-sample-added') });
    // An offer that adding would bring too close to another gesture: said, and refused.
    stub.failed_stroke = {
      bindingId: vee.id,
      bindingName: vee.name,
      confidence: 0.71,
      template: { rawPoints: rounded, normalizedPoints: [] },
      conflict: { level: 'similar', bindingId: stub.config.bindings[0]!.id, bindingName: stub.config.bindings[0]!.name, confidence: 0.9 },
    };
    await emit('gesture-captured', { matchedBinding: null, ok: false, message: null, score: 0.29, confidence: 0.71, rejectedReason: 'low-confidence' });
    await run_until(() => page.getByTestId('failed-stroke-conflict').isVisible());
    await page.screenshot({ path: name('overview-failed-stroke-conflict') });
    await page.getByTestId('failed-stroke-notice').locator('.icon-button').click();

    await page.locator('.binding-card').nth(3).getByRole('button').first().click();
    await run_until(() => page.getByTestId('override').isVisible());
    await page.getByTestId('app-scope').scrollIntoViewIfNeeded();
    await settled(page);
    await page.screenshot({ path: name('workbench-applications') });
    await page.locator('.back-button').click();
    await run_until(() => page.locator('.overview').isVisible());

    await page.locator('.binding-card').nth(2).getByRole('button').first().click();
    await run_until(() => page.locator('.workbench').isVisible());
    await page.locator('.action-type').nth(2).click();
    await page.screenshot({ path: name('workbench') });
    // A Z filling the test pad, with its verdict.
    const pad = (await page.getByTestId('test-pad').boundingBox())!;
    const zed = [[0.15, 0.15], [0.85, 0.15], [0.15, 0.85], [0.85, 0.85]].map(([x, y]) => ({ x: pad.x + x! * pad.width, y: pad.y + y! * pad.height }));
    await page.mouse.move(zed[0]!.x, zed[0]!.y);
    await page.mouse.down({ button: 'right' });
    for (const p of zed.slice(1)) await page.mouse.move(p.x, p.y, { steps: 8 });
    await page.mouse.up({ button: 'right' });
    await run_until(async () => ((await page.getByTestId('test-result').textContent()) ?? '') !== '');
    await page.screenshot({ path: name('workbench-test-pad') });
    await page.locator('.path-row .button').click();
    await run_until(() => page.locator('.app-tile').first().isVisible());
    await page.screenshot({ path: name('app-picker') });
    await page.keyboard.press('Escape');
    await page.locator('.back-button').click();
    await run_until(() => page.getByRole('dialog').isVisible());
    await page.screenshot({ path: name('unsaved-dialog') });
    await page.locator('.dialog .button.danger').click();

    await page.locator('.list-toolbar .button.primary').click();
    await run_until(() => page.locator('.recorder-panel .pad-hint').isVisible());
    await page.locator('.action-type').nth(1).click();
    await page.locator('.shortcut-button').click();
    await page.screenshot({ path: name('workbench-new') });
    await page.keyboard.press('Escape');
    // After the first drawing of a new gesture the pad asks for the next.
    const recording = (await page.getByTestId('gesture-pad').boundingBox())!;
    await page.mouse.move(recording.x + 60, recording.y + 60);
    await page.mouse.down({ button: 'right' });
    for (const [x, y] of [[140, 200], [220, 60], [300, 200]]) await page.mouse.move(recording.x + x!, recording.y + y!, { steps: 8 });
    await page.mouse.up({ button: 'right' });
    await run_until(async () => (await page.getByTestId('sample').count()) === 1);
    await settled(page);
    await page.screenshot({ path: name('workbench-second-drawing') });
    await page.locator('.back-button').click();
    await page.locator('.dialog .button.danger').click();
    await run_until(() => page.locator('.overview').isVisible());
    // A shared set with one gesture like the V, one that runs a shell command and a second of its shape.
    const zig = {
      id: 'their-zig',
      name: 'Zig',
      template: { rawPoints: [{ x: 0, y: 0 }, { x: 40, y: 80 }, { x: 80, y: 0 }, { x: 120, y: 80 }, { x: 160, y: 0 }], normalizedPoints: [] },
      action: { type: 'runShellCommand' as const, command: 'notify-send "Zig" "$(date +%H:%M)"' },
      enabled: true,
      color: null,
    };
    stub.gesture_set = [
      { ...copy_of(vee), id: 'their-vee', name: language === 'en' ? 'Their V' : '他们的 V' },
      zig,
      { ...zig, id: 'their-zig-again', name: 'Zig 2', action: { type: 'openUrl', url: 'https://example.com/zig' } },
    ];
    await page.locator('.list-toolbar > .button.secondary').nth(1).click();
    await run_until(() => page.getByTestId('import-commands').isVisible());
    await settled(page);
    await page.screenshot({ path: name('import-gestures') });
    await page.keyboard.press('Escape');
    await run_until(async () => (await page.getByTestId('import-list').count()) === 0);

    await page.locator('.header-actions .button').first().click();
    await run_until(() => page.locator('.tools-body').isVisible());
    await page.screenshot({ path: name('tools') });
    await page.locator('.back-button').click();

    await page.locator('.header-actions .button').nth(1).click();
    await run_until(() => page.locator('.prefs-layout').isVisible());
    await page.screenshot({ path: name('preferences') });
    await page.locator('.prefs-nav-item').nth(1).click();
    await settled(page);
    await page.screenshot({ path: name('preferences-exclusions') });
    // While the desktop waits for the click on a window, the button says how to cancel.
    stub.override('pick_window_application', () => new Promise(() => undefined));
    await page.locator('#prefs-exclusions > .setting-row').last().locator('.button').click();
    await run_until(() => page.locator('#prefs-exclusions > .setting-row').last().locator('.button').isDisabled());
    await page.screenshot({ path: name('preferences-exclusions-picking') });
    await page.locator('.prefs-nav-item').nth(2).click();
    await settled(page);
    await page.screenshot({ path: name('preferences-general') });
    await page.locator('.prefs-nav-item').last().click();
    await settled(page);
    await page.screenshot({ path: name('preferences-feedback') });

    // A desktop that does not tell which application a gesture is drawn over.
    const wayland = stub_for(language, appearance);
    wayland.session_support = { applicationFocus: false, offersFocusExtension: false, shortcutsReachFocusedWindow: true };
    const other = await harness.open({}, wayland);
    await run_until(() => other.page.locator('.binding-card').first().isVisible(), { timeout: 15000 });
    await other.page.locator('.header-actions .button').nth(1).click();
    await run_until(() => other.page.locator('.prefs-layout').isVisible());
    await other.page.locator('.prefs-nav-item').nth(1).click();
    await run_until(() => other.page.getByTestId('exclusions-unavailable').isVisible());
    await settled(other.page);
    await other.page.screenshot({ path: name('preferences-exclusions-unavailable') });
  });

  it.each(cases)('tool pages %s %s', { timeout: 60000 }, async (language, appearance) => {
    const name = (view: string) => `${OUT}${view}-${language}-${appearance}.png`;
    const overlay = await harness.open({ window: 'gesture-overlay', viewport: { width: 900, height: 500 }, color_scheme: appearance === 'dark' ? 'dark' : 'light' }, stub_for(language, appearance));
    await run_until(() => overlay.page.evaluate(() => document.documentElement.classList.contains('overlay-document')));
    await overlay.page.evaluate(() =>
      document.body.insertAdjacentHTML(
        'afterbegin',
        '<div style="position:fixed;inset:0;background:repeating-linear-gradient(45deg,#94a3b8 0 20px,#cbd5e1 20px 40px)"></div>',
      ),
    );
    const points = Array.from({ length: 40 }, (_, i) => ({ x: 200 + i * 10, y: 300 + Math.sin(i / 5) * 60 }));
    await overlay.emit('gesture-progress', { phase: 'start', points: points.slice(0, 1) });
    await overlay.emit('gesture-progress', { phase: 'update', points: points.slice(1) });
    await overlay.emit('gesture-progress', { phase: 'end', points: [] });
    await overlay.emit('gesture-progress', { phase: 'draw-start', points: [{ x: 150, y: 120 }] });
    await overlay.emit('gesture-progress', { phase: 'draw-update', points: Array.from({ length: 30 }, (_, i) => ({ x: 150 + i * 20, y: 120 + (i % 2) * 4 })) });
    await overlay.emit('gesture-progress', { phase: 'draw-end', points: [] });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-drawing') });
    await overlay.emit('gesture-progress', { phase: 'draw-exit', points: [] });
    await overlay.emit('gesture-progress', { phase: 'start', points: points.slice(0, 1) });
    await overlay.emit('gesture-progress', { phase: 'update', points: points.slice(1) });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-trail') });
    await overlay.emit('gesture-progress', { phase: 'end', points: [] });
    await overlay.emit('gesture-hud', {
      status: 'success',
      title: language === 'en' ? 'Back (Swipe Left)' : '后退 (向左划一笔)',
      subtitle: language === 'en' ? 'Match: 93%' : '匹配度：93%',
      action: { type: 'sendShortcut', shortcut: 'Alt+Left' },
      score: 0.9,
      confidence: 0.93,
    });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-hud') });
    await overlay.emit('gesture-hud', { status: 'error', title: 'Vortixa', subtitle: 'low-confidence', action: null, score: null, confidence: 0 });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-hud-error'), clip: { x: 150, y: 40, width: 600, height: 120 } });
    // A failed action: the whole reason, wrapped.
    await overlay.emit('gesture-hud', {
      status: 'error',
      title: 'Open Downloads',
      subtitle: 'Launcher gio open /home/user/Downloads/Reports/2026 failed with exit status 2: the location is not mounted',
      action: { type: 'openPath', path: '/home/user/Downloads/Reports/2026' },
      score: 0.1,
      confidence: 0.9,
      durationMs: 9000,
    });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-hud-action-error'), clip: { x: 150, y: 40, width: 600, height: 160 } });
    const hint = {
      en: ['Several gestures were not recognized', 'Lower the precision, or add the stroke as a sample'],
      zh: ['连续未识别', '可调低识别精度，或将该笔画添加为样本'],
      'zh-TW': ['連續未辨識', '可調低辨識精準度，或將該筆畫新增為樣本'],
    }[language];
    await overlay.emit('gesture-hud', { status: 'info', title: hint[0], subtitle: hint[1], action: null, score: null, confidence: 0 });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-hud-hint'), clip: { x: 150, y: 40, width: 600, height: 120 } });
    // One overlay over two displays of 450 x 500 (the line marks their edge): a stroke from the right one into the
    // left one, and its card on the right one, where it began.
    await overlay.page.evaluate(() =>
      document.body.insertAdjacentHTML('afterbegin', '<div style="position:fixed;z-index:1;top:0;bottom:0;left:449px;width:2px;background:#0f172a"></div>'),
    );
    const crossing = Array.from({ length: 50 }, (_, i) => ({ x: 720 - i * 10, y: 330 + Math.sin(i / 6) * 40 }));
    await overlay.emit('gesture-progress', { phase: 'start', points: crossing.slice(0, 1) });
    await overlay.emit('gesture-progress', { phase: 'update', points: crossing.slice(1) });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-two-displays-trail') });
    await overlay.emit('gesture-progress', { phase: 'end', points: [] });
    await overlay.emit('gesture-hud', {
      status: 'success',
      title: language === 'en' ? 'Back (Swipe Left)' : '后退 (向左划一笔)',
      subtitle: language === 'en' ? 'Match: 93%' : '匹配度：93%',
      action: { type: 'sendShortcut', shortcut: 'Alt+Left' },
      score: 0.9,
      confidence: 0.93,
      display: { x: 450, y: 0, width: 450, height: 500 },
    });
    await settled(overlay.page);
    await overlay.page.screenshot({ path: name('overlay-two-displays-card') });

    const scratchpad = await harness.open({ window: 'scratchpad', viewport: { width: 550, height: 200 } }, stub_for(language, appearance));
    await scratchpad.page.getByRole('textbox').fill(language === 'en' ? 'Call Anna back about the invoice' : '记得给安娜回电话');
    await scratchpad.page.screenshot({ path: name('scratchpad') });
    const toolbar = await harness.open({ window: 'screen-drawing-toolbar', viewport: { width: 336, height: 50 } }, stub_for(language, appearance));
    await run_until(() => toolbar.page.getByRole('button').first().isVisible());
    await toolbar.page.screenshot({ path: name('toolbar') });
  });
});
