import type { Page } from 'playwright-core';
import type { GestureBinding } from '../../src/runtime/types';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { CommandError, NativeStub } from './support/native-stub';
import { Harness, rendered, run_until, type OpenedPage } from './support/harness';

const harness = new Harness();
beforeAll(() => harness.start());
afterEach(() => harness.close_pages());
afterAll(() => harness.stop());

async function open_settings(stub = new NativeStub(), options: Parameters<Harness['open']>[0] = {}): Promise<OpenedPage> {
  const opened = await harness.open(options, stub);
  await run_until(() => opened.page.locator('.binding-card').first().isVisible(), { timeout: 10000, message: 'binding list' });
  return opened;
}

const card = (page: Page, name: string) => page.locator('.binding-card', { hasText: name });
/// The current toast's text without waiting for one to appear (null when there is none).
const toast_text = (page: Page) =>
  page.evaluate(() => document.querySelector('[data-testid="toast"] .toast-message')?.textContent ?? null);

async function open_new_gesture(page: Page) {
  await page.getByRole('button', { name: 'New Gesture' }).first().click();
  await run_until(() => page.getByTestId('gesture-pad').isVisible());
}

/// Drags across the pad with a mouse button; points are relative to the pad's top-left corner.
async function draw(page: Page, points: { x: number; y: number }[], button: 'right' | 'middle' | 'left' = 'right') {
  const box = (await page.getByTestId('gesture-pad').boundingBox())!;
  await page.mouse.move(box.x + points[0]!.x, box.y + points[0]!.y);
  await page.mouse.down({ button });
  for (const p of points.slice(1)) await page.mouse.move(box.x + p.x, box.y + p.y, { steps: 4 });
  await page.mouse.up({ button });
}

const zigzag = [
  { x: 60, y: 60 },
  { x: 200, y: 200 },
  { x: 300, y: 60 },
  { x: 330, y: 240 },
];

describe('settings start-up', () => {
  it('loads the configuration, version and requests, and reports a startup warning that stays', async () => {
    const stub = new NativeStub();
    stub.startup_warning = 'Could not parse config file at /home/user/.config/Vortixa/config.json';
    const { page } = await open_settings(stub);
    await run_until(() => page.locator('.version').isVisible());
    expect(await page.locator('.version').textContent()).toBe('1.0.0');
    await run_until(async () => (await toast_text(page))?.includes('Could not parse config file'));
    for (const command of ['take_startup_warning', 'is_autostart_enabled', 'take_settings_request', 'take_window_reveal_request']) {
      expect(stub.calls_of(command).length, command).toBe(1);
    }
    expect(stub.calls_of('check_accessibility')).toEqual([]);
    // Told from an effect of the first render, which may come after what the checks above waited for.
    await run_until(() => stub.calls_of('set_gesture_editing').length > 0);
    expect(stub.calls_of('set_gesture_editing')).toEqual([{ active: false }]);
    expect(await page.getByRole('searchbox').getAttribute('placeholder')).toBe('Search 5 gestures');
  });

  it('keeps a start-up warning and the missing tray notice, whichever comes first, each until it is closed', async () => {
    const warning = 'This Wayland session: Gestures reach every window';
    const close_toast = (page: Page) => page.locator('[data-testid="toast"]').getByRole('button', { name: 'Close' }).click();
    // Both known when the page starts: the warning shows, the notice waits behind it.
    let stub = new NativeStub();
    stub.startup_warning = warning;
    stub.tray_missing = true;
    let { page } = await open_settings(stub);
    await run_until(() => stub.calls_of('take_tray_missing_notice').length > 0);
    await run_until(async () => (await toast_text(page)) === warning);
    await close_toast(page);
    await run_until(async () => (await toast_text(page))?.startsWith('This desktop shows no tray icon') ?? false);
    await close_toast(page);
    await run_until(async () => (await toast_text(page)) === null);
    await harness.close_pages();
    // The notice told later, while the warning shows: it waits too; a short toast over the warning gives it back.
    stub = new NativeStub();
    stub.startup_warning = warning;
    const opened = await open_settings(stub);
    page = opened.page;
    const { emit } = opened;
    await run_until(async () => (await toast_text(page)) === warning);
    stub.tray_missing = true;
    await emit('tray-missing');
    await run_until(() => stub.calls_of('take_tray_missing_notice').length > 1);
    await emit('gesture-captured', { matchedBinding: 'V Gesture (New Tab)', ok: true, message: null, score: 0.9, confidence: 0.93, rejectedReason: null });
    await run_until(async () => (await toast_text(page)) === 'V Gesture (New Tab)');
    await run_until(async () => (await toast_text(page)) === warning, { timeout: 10000, message: 'the warning back after the short toast' });
    await close_toast(page);
    await run_until(async () => (await toast_text(page))?.startsWith('This desktop shows no tray icon') ?? false);
  });

  it('opens the preferences on "open-settings" and names a matched gesture from "gesture-captured"', async () => {
    const { page, emit } = await open_settings();
    await emit('gesture-captured', { matchedBinding: 'V Gesture (New Tab)', ok: true, message: null, score: 0.9, confidence: 0.93, rejectedReason: null });
    await run_until(async () => (await toast_text(page)) === 'V Gesture (New Tab)');
    await emit('open-settings');
    await run_until(() => page.getByRole('navigation', { name: 'Settings sections' }).isVisible());
  });

  it('shows a shortcut the desktop refused later, on "shortcut-refused"', async () => {
    const stub = new NativeStub();
    const { page, emit } = await open_settings(stub);
    stub.startup_warning = 'Could not register shortcut Ctrl+Shift+Space: the desktop did not bind it (it was declined)';
    await emit('shortcut-refused');
    await run_until(async () => (await toast_text(page))?.includes('Could not register shortcut Ctrl+Shift+Space'));
    expect(stub.startup_warning).toBeNull();
  });

  it('filters by state and by the search text over names and action summaries', async () => {
    const { page } = await open_settings();
    await page.getByRole('button', { name: 'Disabled', exact: true }).click();
    expect(await page.locator('.binding-card .name-text').allTextContents()).toEqual(['Docs']);
    // The placeholder counts what the search runs over.
    expect(await page.getByRole('searchbox').getAttribute('placeholder')).toBe('Search 1 gesture');
    await page.getByRole('button', { name: 'All', exact: true }).click();
    await page.getByRole('searchbox').fill('alt+');
    expect(await page.locator('.binding-card .name-text').allTextContents()).toEqual(['Back (Swipe Left)', 'Forward (Swipe Right)']);
    await page.getByRole('searchbox').fill('nothing like this');
    await run_until(() => page.getByText('No matching gestures').isVisible());
  });
});

describe('recording on the pad', () => {
  it('records a right-button stroke, ignores the left button, and builds the template', async () => {
    const { page, stub } = await open_settings();
    await open_new_gesture(page);
    // Told from an effect of the render that shows the pad, after it.
    await run_until(() => stub.calls_of('set_gesture_editing').at(-1)?.active === true);
    await draw(page, zigzag, 'left');
    await rendered(page);
    expect(stub.calls_of('build_symbol_template')).toEqual([]);
    await draw(page, zigzag, 'right');
    await run_until(() => stub.calls_of('build_symbol_template').length === 1);
    const points = stub.calls_of('build_symbol_template')[0]!.points as { x: number; y: number }[];
    expect(points[0]).toEqual({ x: 60, y: 60 });
    expect(points.at(-1)).toEqual({ x: 330, y: 240 });
    expect(points.length).toBeGreaterThan(4);
    await run_until(async () => (await toast_text(page)) === 'Gesture recorded');
    // A new gesture asks for the next drawing at once.
    await run_until(() => page.getByText('Hold the right button and draw it again: drawing 2 of 3 (or save now)').isVisible());
    expect(await page.getByTestId('sample').count()).toBe(1);
  });

  it('asks a new gesture for three drawings, one after the other, and marks one unlike the others', async () => {
    const { page, stub } = await open_settings();
    await open_new_gesture(page);
    await draw(page, zigzag);
    await run_until(() => page.getByText('drawing 2 of 3', { exact: false }).isVisible());
    await draw(page, zigzag.map((p) => ({ x: p.x + 6, y: p.y + 4 })));
    await run_until(() => page.getByText('drawing 3 of 3', { exact: false }).isVisible());
    expect(await page.getByTestId('sample').count()).toBe(2);
    expect(await page.locator('.sample-item.unlike').count()).toBe(0);

    // The third is checked against the first two, which do not recognize it: it is marked to be redrawn.
    const hook_like = [{ x: 60, y: 240 }, { x: 60, y: 60 }, { x: 300, y: 60 }];
    await draw(page, hook_like);
    await run_until(async () => (await page.getByTestId('sample').count()) === 3);
    await run_until(async () => (await toast_text(page)) === 'Drawing 3 is unlike the others: choose it and draw it again, or remove it.');
    expect(await page.locator('.sample-item.unlike').getByRole('button', { name: 'Sample 3', exact: true }).count()).toBe(1);
    // Three drawings asked for, no fourth: the pad stays on the last one.
    expect(await page.getByText('drawing 4 of 3', { exact: false }).count()).toBe(0);
    expect(stub.calls_of('save_gesture')).toEqual([]);
  });

  it('with the middle button as trigger ignores right-button strokes', async () => {
    const stub = new NativeStub();
    stub.config.trigger.mouseButton = 'middle';
    const { page } = await open_settings(stub);
    await open_new_gesture(page);
    await run_until(() => page.getByText('Hold the middle button and draw here').isVisible());
    await draw(page, zigzag, 'right');
    await rendered(page);
    expect(stub.calls_of('build_symbol_template')).toEqual([]);
    await draw(page, zigzag, 'middle');
    await run_until(() => stub.calls_of('build_symbol_template').length === 1);
  });

  it('reports a stroke too short for a template', async () => {
    const { page, stub } = await open_settings();
    await open_new_gesture(page);
    await draw(page, [{ x: 100, y: 100 }, { x: 104, y: 102 }]);
    await run_until(async () => (await toast_text(page)) === 'Stroke is too short. Draw a little farther.');
    expect(stub.calls_of('build_symbol_template')).toHaveLength(1);
  });

  it('re-records a stored gesture without moving the pad, so the stroke keeps its shape', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await run_until(() => page.getByTestId('gesture-pad').isVisible());
    const pad = page.getByTestId('gesture-pad');
    const before = (await pad.boundingBox())!;
    await page.mouse.move(before.x + 40, before.y + 100);
    await page.mouse.down({ button: 'right' });
    for (let x = 60; x <= 300; x += 40) {
      await page.mouse.move(before.x + x, before.y + 100, { steps: 2 });
      expect(await pad.boundingBox(), `pad at x = ${x}`).toEqual(before);
    }
    expect(await page.getByText('Draw a gesture stroke first').isVisible()).toBe(false);
    await page.mouse.up({ button: 'right' });
    await run_until(() => stub.calls_of('build_symbol_template').length === 1);
    const points = stub.calls_of('build_symbol_template')[0]!.points as { x: number; y: number }[];
    expect(points.filter((p) => p.y !== 100)).toEqual([]);
    expect(points[0]).toEqual({ x: 40, y: 100 });
    expect(points.at(-1)).toEqual({ x: 300, y: 100 });
  });

  it('restores the previous gesture when the window loses focus mid-stroke', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await run_until(() => page.getByTestId('gesture-pad').isVisible());
    // The stored stroke is drawn to the pad's measured size: take it once a frame has passed without changing it.
    let before: string | null = null;
    await run_until(async () => {
      const shown = await page.locator('.pad-stroke').getAttribute('d');
      await rendered(page);
      before = await page.locator('.pad-stroke').getAttribute('d');
      return shown !== null && shown === before;
    });
    const box = (await page.getByTestId('gesture-pad').boundingBox())!;
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(box.x + 200, box.y + 150, { steps: 5 });
    // The blur must come while the page is drawing the new stroke, not before it has taken the press.
    await run_until(async () => (await page.locator('.pad-stroke').getAttribute('d')) !== before);
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await run_until(async () => (await page.locator('.pad-stroke').getAttribute('d')) === before);
    await page.mouse.up({ button: 'right' });
    expect(stub.calls_of('build_symbol_template')).toEqual([]);
    expect(await page.getByText('Unsaved changes').count()).toBe(0);
  });
});

describe('samples and the test pad', () => {
  const hook = [
    { x: 80, y: 60 },
    { x: 80, y: 220 },
    { x: 260, y: 220 },
  ];
  const samples = (page: Page) => page.getByTestId('sample');

  it('adds, removes and saves samples with mouse and keyboard, and the list shows how many', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await run_until(() => page.getByTestId('gesture-pad').isVisible());
    expect(await samples(page).count()).toBe(1);
    expect(await page.locator('.sample-tally').textContent()).toBe('1/5');

    // A second sample, then a third: each stroke after "Add Sample" is one more sample.
    for (const [index, stroke] of [zigzag, hook].entries()) {
      await page.getByRole('button', { name: 'Add Sample' }).click();
      await run_until(() => page.getByText(`Hold the right button and draw sample ${index + 2} here`).isVisible());
      await draw(page, stroke);
      await run_until(async () => (await samples(page).count()) === index + 2);
    }
    expect(await page.locator('.sample-tally').textContent()).toBe('3/5');
    await run_until(() => page.getByText('Unsaved changes').isVisible());

    // Choosing a sample shows it on the pad; removing one with the keyboard keeps the others in order.
    await page.getByRole('button', { name: 'Sample 2', exact: true }).click();
    expect(await page.getByRole('button', { name: 'Sample 2', exact: true }).getAttribute('aria-pressed')).toBe('true');
    await page.getByRole('button', { name: 'Remove sample 2' }).focus();
    await page.keyboard.press('Enter');
    await run_until(async () => (await toast_text(page)) === 'Sample 2 removed');
    expect(await samples(page).count()).toBe(2);

    await page.getByRole('button', { name: 'Save' }).click();
    await run_until(() => stub.calls_of('save_gesture').length === 1);
    const saved = stub.calls_of('save_gesture')[0]!.binding as GestureBinding;
    expect(saved.extraTemplates).toHaveLength(1);
    expect(saved.extraTemplates![0]!.rawPoints[0]).toEqual(hook[0]);
    await run_until(async () => (await page.getByText('Unsaved changes').count()) === 0);

    await page.getByRole('button', { name: 'Back' }).click();
    await run_until(() => card(page, 'V Gesture').isVisible());
    expect(await card(page, 'V Gesture').locator('.badge.samples').textContent()).toBe('2 samples');
    expect(await card(page, 'Back (Swipe Left)').locator('.badge.samples').count()).toBe(0);
  });

  it('offers no more than five samples', async () => {
    const { page } = await open_settings();
    await open_new_gesture(page);
    const add = page.getByRole('button', { name: 'Add Sample' });
    expect(await add.isDisabled()).toBe(true);
    await draw(page, zigzag);
    await run_until(async () => (await samples(page).count()) === 1);
    for (let n = 2; n <= 5; n++) {
      await add.click();
      await draw(page, n % 2 === 0 ? hook : zigzag);
      await run_until(async () => (await samples(page).count()) === n);
    }
    expect(await add.isDisabled()).toBe(true);
    expect(await add.getAttribute('title')).toBe('A gesture holds up to 5 samples.');
  });

  it('tries a stroke on the test pad against the draft and names the sample that matched', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await run_until(() => page.getByTestId('gesture-pad').isVisible());
    await page.getByRole('button', { name: 'Add Sample' }).click();
    await draw(page, zigzag);
    await run_until(async () => (await samples(page).count()) === 2);

    const id = stub.config.bindings.find((b) => b.name.startsWith('V Gesture'))!.id;
    stub.override('test_gesture', () => ({
      matchedBindingId: id,
      rejectedReason: null,
      score: 0.08,
      confidence: 0.92,
      matchThreshold: 0.75,
      topCandidates: [{ bindingId: id, confidence: 0.92, sampleIndex: 1 }],
      matchedSampleIndex: 1,
    }));
    // Below the action and its per-application choices: scrolled to, as a user would.
    await page.getByTestId('test-pad').scrollIntoViewIfNeeded();
    const box = (await page.getByTestId('test-pad').boundingBox())!;
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down({ button: 'right' });
    for (const p of [{ x: 80, y: 110 }, { x: 140, y: 20 }]) await page.mouse.move(box.x + p.x, box.y + p.y, { steps: 4 });
    await page.mouse.up({ button: 'right' });
    await run_until(async () => (await page.getByTestId('test-result').textContent()) === 'Recognized by sample 2 at 92%');
    // The test pad's stroke (checking the recorded samples against each other calls the same command).
    const call = stub.calls_of('test_gesture').find((c) => (c.points as { x: number; y: number }[])[0]?.x === 20)!;
    expect((call.binding as GestureBinding).extraTemplates).toHaveLength(1);
    expect((call.points as { x: number; y: number }[])[0]).toEqual({ x: 20, y: 20 });
    expect(await page.locator('.sample-item.matched').getByRole('button', { name: 'Sample 2', exact: true }).count()).toBe(1);
    // Nothing was saved by trying.
    expect(stub.calls_of('save_gesture')).toEqual([]);

    stub.override('test_gesture', () => ({
      matchedBindingId: null,
      rejectedReason: 'ambiguous-candidates',
      score: 0.2,
      confidence: 0.8,
      matchThreshold: 0.75,
      topCandidates: [{ bindingId: id, confidence: 0.8, sampleIndex: 0 }],
      matchedSampleIndex: null,
    }));
    await page.mouse.move(box.x + 20, box.y + 20);
    await page.mouse.down({ button: 'right' });
    await page.mouse.move(box.x + 160, box.y + 100, { steps: 4 });
    await page.mouse.up({ button: 'right' });
    await run_until(async () => (await page.getByTestId('test-result').textContent())?.startsWith('Not recognized.'));
    expect(await page.getByTestId('test-result').textContent()).toBe(
      'Not recognized. Too similar to an existing gesture. Try another shape. Closest: “V Gesture (New Tab)”, sample 1, at 80%.',
    );
    expect(await page.locator('.sample-item.matched').count()).toBe(0);
  });
});

describe('the last unrecognized gesture', () => {
  const VEE_ID = 'c56a4180-65aa-42ec-a945-5fd21dec0538';
  // A wide, rounded V as the recognition worker would remember it after rejecting it.
  const rounded_vee = Array.from({ length: 24 }, (_, i) => {
    const angle = Math.PI * (i / 23);
    return { x: 400 - 120 * Math.cos(angle), y: 300 + 160 * Math.sin(angle) };
  });
  const failed_stroke = () => ({
    bindingId: VEE_ID,
    bindingName: 'V Gesture (New Tab)',
    confidence: 0.68,
    template: { rawPoints: rounded_vee, normalizedPoints: [] },
  });
  const notice = (page: Page) => page.getByTestId('failed-stroke-notice');
  const stored_vee = (stub: NativeStub) => stub.config.bindings.find((b) => b.id === VEE_ID)!;

  it('is offered in the gesture list, added as a sample with one key press, and Undo takes exactly it back', async () => {
    const stub = new NativeStub();
    stub.failed_stroke = failed_stroke();
    const { page } = await open_settings(stub);
    await run_until(() => notice(page).isVisible());
    expect(await notice(page).locator('.failed-stroke-text').textContent()).toBe(
      'Your last gesture was not recognized; it came closest to “V Gesture (New Tab)” (68% alike).',
    );

    await notice(page).getByRole('button', { name: 'Add as sample' }).focus();
    await page.keyboard.press('Enter');
    await run_until(async () => (await toast_text(page)) === 'Sample added');
    expect(stub.calls_of('add_failed_stroke_as_sample')).toEqual([{ id: VEE_ID }]);
    expect(await notice(page).count()).toBe(0);
    expect(stored_vee(stub).extraTemplates?.[0]?.rawPoints).toEqual(rounded_vee);
    await run_until(async () => (await card(page, 'V Gesture').locator('.badge.samples').textContent()) === '2 samples');

    // The Undo button took the focus from the button that went away.
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Undo');
    await page.keyboard.press('Enter');
    await run_until(async () => (await toast_text(page)) === 'Sample removed again');
    const undone = stub.calls_of('save_gesture').at(-1)!.binding as GestureBinding;
    expect(undone.id).toBe(VEE_ID);
    expect(undone.extraTemplates ?? []).toEqual([]);
    expect(stored_vee(stub).extraTemplates ?? []).toEqual([]);
    expect(await card(page, 'V Gesture').locator('.badge.samples').count()).toBe(0);
  });

  it('says when adding it would bring its gesture too close to another, and refuses it', async () => {
    const stub = new NativeStub();
    stub.failed_stroke = { ...failed_stroke(), conflict: { level: 'similar', bindingId: 'x', bindingName: 'Docs', confidence: 0.91 } };
    const { page, emit } = await open_settings(stub);
    await run_until(() => notice(page).isVisible());
    expect(await notice(page).getByTestId('failed-stroke-conflict').textContent()).toContain(
      'As a sample it would bring “V Gesture (New Tab)” too close to “Docs”',
    );
    expect(await notice(page).getByRole('button', { name: 'Add as sample' }).isDisabled()).toBe(true);

    // Refused by the native side as well, when the conflict came about after the offer was shown.
    stub.failed_stroke = failed_stroke();
    stub.override('add_failed_stroke_as_sample', () => {
      stub.failed_stroke = { ...failed_stroke(), conflict: { level: 'duplicate', bindingId: 'x', bindingName: 'Docs', confidence: 0.97 } };
      throw new CommandError('gesture-conflict-duplicate');
    });
    await emit('gesture-captured', { matchedBinding: null, ok: false, message: 'Gesture not recognized: low-confidence', score: 0.32, confidence: 0.68, rejectedReason: 'low-confidence' });
    await run_until(async () => !(await notice(page).getByRole('button', { name: 'Add as sample' }).isDisabled()));
    await notice(page).getByRole('button', { name: 'Add as sample' }).click();
    await run_until(async () => (await toast_text(page))?.includes('too close to “Docs”') ?? false);
    expect(stored_vee(stub).extraTemplates ?? []).toEqual([]);
    expect(await notice(page).getByRole('button', { name: 'Add as sample' }).isDisabled()).toBe(true);
  });

  it('reaches an unsaved draft of that gesture too, so saving the draft keeps the added sample', async () => {
    const stub = new NativeStub();
    stub.failed_stroke = failed_stroke();
    const { page } = await open_settings(stub);
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await page.getByLabel('Edit gesture name').click();
    await page.getByLabel('Edit gesture name').fill('V renamed');
    await page.getByRole('button', { name: 'Back' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Save as Draft' }).click();

    await run_until(() => notice(page).isVisible());
    await notice(page).getByRole('button', { name: 'Add as sample' }).click();
    await run_until(async () => (await toast_text(page)) === 'Sample added');
    expect(stored_vee(stub).name).toBe('V Gesture (New Tab)');  // the draft's rename is still unsaved

    await card(page, 'V Gesture').getByRole('button', { name: 'Resume' }).click();
    await run_until(() => page.getByText('Unsaved changes').isVisible());
    expect(await page.getByTestId('sample').count()).toBe(2);
    await page.getByRole('button', { name: 'Save' }).click();
    await run_until(() => stub.calls_of('save_gesture').length === 1);
    const saved = stub.calls_of('save_gesture')[0]!.binding as GestureBinding;
    expect(saved.name).toBe('V renamed');
    expect(saved.extraTemplates?.map((sample) => sample.rawPoints)).toEqual([rounded_vee]);
  });

  it('arrives with "gesture-captured" while the list is open, reports a full gesture, and can be dismissed', async () => {
    const stub = new NativeStub();
    const { page, emit } = await open_settings(stub);
    expect(await notice(page).count()).toBe(0);

    stub.failed_stroke = failed_stroke();
    const vee = stored_vee(stub);
    vee.extraTemplates = Array.from({ length: 4 }, () => vee.template!);
    await emit('gesture-captured', { matchedBinding: null, ok: false, message: 'Gesture not recognized: low-confidence', score: 0.32, confidence: 0.68, rejectedReason: 'low-confidence' });
    await run_until(() => notice(page).isVisible());

    await notice(page).getByRole('button', { name: 'Add as sample' }).click();
    await run_until(async () => (await toast_text(page)) === 'A gesture holds up to 5 samples.');
    expect(stored_vee(stub).extraTemplates).toHaveLength(4);
    await run_until(() => notice(page).isVisible());  // still offered: a sample can be removed first

    await notice(page).getByRole('button', { name: 'Dismiss' }).focus();
    await page.keyboard.press('Enter');
    await run_until(async () => (await notice(page).count()) === 0);
    expect(stub.calls_of('dismiss_failed_stroke')).toHaveLength(1);
    expect(stub.failed_stroke).toBeNull();

    // An accepted gesture leaves nothing to offer.
    stub.failed_stroke = failed_stroke();
    await emit('gesture-captured', { matchedBinding: null, ok: false, message: null, score: 0.3, confidence: 0.7, rejectedReason: 'low-confidence' });
    await run_until(() => notice(page).isVisible());
    stub.failed_stroke = null;
    await emit('gesture-captured', { matchedBinding: 'V Gesture (New Tab)', ok: true, message: null, score: 0.1, confidence: 0.9, rejectedReason: null });
    await run_until(async () => (await notice(page).count()) === 0);
  });
});

describe('saving', () => {
  async function record_url_gesture(page: Page, url: string) {
    await open_new_gesture(page);
    await page.getByLabel('Edit gesture name').fill('Mail');
    await page.getByLabel('Edit gesture name').press('Enter');
    await draw(page, zigzag);
    await run_until(async () => (await toast_text(page)) === 'Gesture recorded');
    await page.getByRole('textbox', { name: 'URL' }).fill(url);
  }

  it('validates before saving, names a problem next to its field once touched, and saves a new binding with Ctrl+S', async () => {
    const { page, stub } = await open_settings();
    await open_new_gesture(page);
    const save = page.getByRole('button', { name: 'Save' });
    const url = page.getByRole('textbox', { name: 'URL' });
    await page.getByLabel('Edit gesture name').fill('Mail');
    expect(await save.isDisabled()).toBe(true);
    expect(await save.getAttribute('title')).toBe('Draw a gesture stroke first');
    // Nothing was done wrong yet: no field shows a message.
    expect(await page.locator('.field-error').allTextContents()).toEqual(['', '', '']);
    await page.getByLabel('Edit gesture name').fill('');
    await page.getByLabel('Edit gesture name').press('Enter');
    await run_until(() => page.getByText('Enter a gesture name').isVisible());
    await page.getByLabel('Edit gesture name').click();
    await page.getByLabel('Edit gesture name').fill('Mail');
    await page.getByLabel('Edit gesture name').press('Enter');
    await run_until(async () => (await page.getByText('Enter a gesture name').count()) === 0);
    await page.getByRole('button', { name: 'Redraw' }).click();
    await run_until(() => page.getByText('Draw a gesture stroke first').isVisible());
    await draw(page, zigzag);
    await run_until(async () => (await page.getByText('Draw a gesture stroke first').count()) === 0);
    expect(await page.getByText('Enter a valid URL starting with http:// or https://').count()).toBe(0);

    const field_box = async () => (await url.boundingBox())!;
    const before = await field_box();
    const pad_before = await page.getByTestId('gesture-pad').boundingBox();
    await url.fill('ftp://mail.example.com');
    await url.blur();
    await run_until(() => page.getByText('Enter a valid URL starting with http:// or https://').isVisible());
    expect(await field_box()).toEqual(before);
    expect(await page.getByTestId('gesture-pad').boundingBox()).toEqual(pad_before);
    expect(await url.getAttribute('aria-invalid')).toBe('true');
    // A web address typed without its scheme gets https.
    await url.fill('mail.example.com');
    await url.blur();
    await run_until(async () => (await url.inputValue()) === 'https://mail.example.com');
    await run_until(() => save.isEnabled());
    expect(await page.getByText('Enter a valid URL starting with http:// or https://').count()).toBe(0);
    await page.keyboard.press('Control+s');
    await run_until(() => stub.calls_of('save_gesture').length === 1);
    const saved = stub.calls_of('save_gesture')[0]!.binding as { id: string; name: string; action: unknown };
    expect(saved).toMatchObject({ id: '', name: 'Mail', action: { type: 'openUrl', url: 'https://mail.example.com' } });
    await run_until(async () => (await toast_text(page)) === 'Gesture saved');
    expect(stub.calls_of('show_success_hud')).toEqual([]);
    expect(stub.calls_of('check_gesture_conflict')).toHaveLength(1);
    await run_until(async () => (await page.getByText('Unsaved changes').count()) === 0);
    expect(stub.config.bindings).toHaveLength(6);
  });

  it('refuses a near duplicate with a toast that stays, and stores nothing', async () => {
    const { page, stub } = await open_settings();
    await open_new_gesture(page);
    await page.getByLabel('Edit gesture name').fill('Again forward');
    await draw(page, [{ x: 40, y: 150 }, { x: 340, y: 150 }]);
    await run_until(async () => (await toast_text(page)) === 'Gesture recorded');
    await page.getByRole('textbox', { name: 'URL' }).fill('https://example.com');
    await page.getByRole('button', { name: 'Save' }).click();
    await run_until(async () => (await toast_text(page))?.includes('Nearly identical to “Forward (Swipe Right)”'));
    // Past the 2.5 s an ordinary toast stays, in the page's own clock: a timer the toast had set when it was shown
    // would fire before this one, which is set after it.
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 2700)));
    await rendered(page);
    expect(await toast_text(page)).toContain('Nearly identical');
    expect(stub.calls_of('save_gesture')).toEqual([]);
  });

  it('asks before saving a similar gesture and saves only when confirmed', async () => {
    const { page, stub } = await open_settings();
    stub.override('check_gesture_conflict', () => ({ level: 'similar', bindingId: 'x', bindingName: 'Docs', confidence: 0.9 }));
    await record_url_gesture(page, 'https://example.com');
    await page.getByRole('button', { name: 'Save' }).click();
    const dialog = page.getByRole('dialog', { name: /similar to “Docs”/ });
    await run_until(() => dialog.isVisible());
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(stub.calls_of('save_gesture')).toEqual([]);
    await page.getByRole('button', { name: 'Save' }).click();
    await dialog.getByRole('button', { name: 'Confirm' }).click();
    await run_until(() => stub.calls_of('save_gesture').length === 1);
  });

  it('asks before saving a shell command and shows a refusal of the native side', async () => {
    const { page, stub } = await open_settings();
    await record_url_gesture(page, 'https://example.com');
    await page.getByRole('radio', { name: 'Shell Command' }).click();
    await page.getByRole('textbox', { name: 'Shell Command' }).fill('notify-send hi');
    stub.override('save_gesture', () => {
      throw new Error('Could not replace config /c/config.json with /c/config.json.tmp');
    });
    await page.getByRole('button', { name: 'Save' }).click();
    const dialog = page.getByRole('dialog', { name: 'This gesture executes a shell command. Save it?' });
    await run_until(() => dialog.isVisible());
    expect(await dialog.locator('.dialog-code').textContent()).toBe('notify-send hi');
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await run_until(async () => (await toast_text(page)) === 'Could not replace config /c/config.json with /c/config.json.tmp');
    expect(await page.getByText('Unsaved changes').isVisible()).toBe(true);
  });
});

describe('action fields', () => {
  it('keeps what was typed for each action type while switching, and saves only the chosen one', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'Docs').getByRole('button', { name: /^Edit/ }).click();
    const url = page.getByRole('textbox', { name: 'URL' });
    const stored_url = await url.inputValue();
    await page.getByRole('radio', { name: 'Shell Command' }).click();
    await page.getByRole('textbox', { name: 'Shell Command' }).fill('notify-send docs');
    await page.getByRole('radio', { name: 'Open File/Folder' }).click();
    await page.getByRole('textbox', { name: 'File/Folder Path' }).fill('/home/user/Docs');
    await page.getByRole('radio', { name: 'Shell Command' }).click();
    expect(await page.getByRole('textbox', { name: 'Shell Command' }).inputValue()).toBe('notify-send docs');
    await page.getByRole('radio', { name: 'Open URL' }).click();
    expect(await url.inputValue()).toBe(stored_url);
    // Back at what is stored: nothing is unsaved.
    expect(await page.getByText('Unsaved changes').count()).toBe(0);
    await page.getByRole('radio', { name: 'Open File/Folder' }).click();
    expect(await page.getByRole('textbox', { name: 'File/Folder Path' }).inputValue()).toBe('/home/user/Docs');
    await page.getByRole('button', { name: 'Save' }).click();
    await run_until(() => stub.calls_of('save_gesture').length === 1);
    expect((stub.calls_of('save_gesture')[0]!.binding as { action: unknown }).action).toEqual({ type: 'openPath', path: '/home/user/Docs' });
  });
});

describe('drafts', () => {
  it('offers cancel, discard and save-as-draft when leaving a dirty draft', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'Docs').getByRole('button', { name: /^Edit/ }).click();
    await page.getByRole('textbox', { name: 'URL' }).fill('https://docs.example.org/changed');
    await page.getByRole('button', { name: 'Back' }).click();
    const dialog = page.getByRole('dialog', { name: 'Unsaved changes' });
    await run_until(() => dialog.isVisible());
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    expect(await page.getByTestId('gesture-pad').isVisible()).toBe(true);

    await page.getByRole('button', { name: 'Back' }).click();
    await dialog.getByRole('button', { name: 'Save as Draft' }).click();
    await run_until(() => card(page, 'Docs').getByText('Draft').isVisible());
    expect(stub.calls_of('save_gesture')).toEqual([]);

    await card(page, 'Docs').getByRole('button', { name: 'Resume' }).click();
    expect(await page.getByRole('textbox', { name: 'URL' }).inputValue()).toBe('https://docs.example.org/changed');
    await page.getByRole('button', { name: 'Back' }).click();
    await dialog.getByRole('button', { name: 'Discard' }).click();
    await run_until(async () => (await toast_text(page)) === 'Draft discarded');
    expect(await card(page, 'Docs').getByText('Draft').count()).toBe(0);
  });

  it('asks before a dirty draft is replaced by another gesture', async () => {
    const { page } = await open_settings();
    await open_new_gesture(page);
    await draw(page, zigzag);
    await page.getByRole('button', { name: 'Back' }).click();
    await page.getByRole('dialog').getByRole('button', { name: 'Save as Draft' }).click();
    await run_until(() => page.locator('.draft-card').isVisible());
    await card(page, 'Docs').getByRole('button', { name: /^Edit/ }).click();
    const dialog = page.getByRole('dialog', { name: 'Discard the unsaved draft and edit this gesture?' });
    await run_until(() => dialog.isVisible());
    await page.keyboard.press('Escape');
    expect(await page.locator('.draft-card').isVisible()).toBe(true);
    await card(page, 'Docs').getByRole('button', { name: /^Edit/ }).click();
    await dialog.getByRole('button', { name: 'Discard' }).click();
    await run_until(async () => (await page.getByLabel('Edit gesture name').inputValue()) === 'Docs');
  });

  it('toggles the binding being edited without marking it unsaved', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'Docs').getByRole('button', { name: /^Edit/ }).click();
    await page.getByRole('button', { name: 'Back' }).click();
    await card(page, 'Docs').getByRole('switch').click();
    await run_until(() => stub.calls_of('toggle_gesture').length === 1);
    expect(stub.calls_of('toggle_gesture')[0]).toEqual({ id: 'e4d909c2-90d0-4b8f-9c5a-2f1e3d4c5b6a', enabled: true });
    await run_until(async () => (await card(page, 'Docs').getByRole('switch').getAttribute('aria-checked')) === 'true');
    expect(await card(page, 'Docs').getByText('Draft').count()).toBe(0);
    await card(page, 'Docs').getByRole('button', { name: /^Edit/ }).click();
    expect(await page.getByText('Unsaved changes').count()).toBe(0);
  });
});

describe('deleting, presets and testing', () => {
  it('deletes after a danger confirmation and shows the HUD', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'Open Files').getByRole('button', { name: 'Delete Open Files' }).click();
    const dialog = page.getByRole('dialog', { name: 'Delete “Open Files”?' });
    await run_until(() => dialog.isVisible());
    // The safe answer has the focus; the destructive one is red.
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
    expect(await dialog.getByRole('button', { name: 'Delete' }).getAttribute('class')).toContain('danger');
    await dialog.getByRole('button', { name: 'Delete' }).click();
    await run_until(() => stub.calls_of('delete_gesture').length === 1);
    expect(stub.calls_of('delete_gesture')[0]).toEqual({ id: '9b2f5c1e-3d4a-4e6f-8a7b-1c2d3e4f5a6b' });
    await run_until(async () => (await card(page, 'Open Files').count()) === 0);
    await run_until(async () => (await toast_text(page)) === 'Gesture deleted');
  });

  it('restores the presets after confirmation', async () => {
    const { page, stub } = await open_settings();
    await page.getByRole('button', { name: 'Settings' }).click();
    await page.getByRole('button', { name: 'Restore Default Presets' }).click();
    const dialog = page.getByRole('dialog', { name: 'Restore the default presets?' });
    await run_until(() => dialog.isVisible());
    expect(await dialog.locator('.dialog-message').textContent()).toBe(
      'This removes all 5 of your gestures and puts the default presets in their place.',
    );
    expect(await page.evaluate(() => document.activeElement?.textContent)).toBe('Cancel');
    await dialog.getByRole('button', { name: 'Restore' }).click();
    await run_until(() => stub.calls_of('reset_default_bindings').length === 1);
    await run_until(async () => (await page.locator('.binding-card').count()) === 3);
  });

  it('tests an action and reports a failure from the native side', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await page.getByRole('button', { name: 'Test Action' }).click();
    await run_until(async () => (await toast_text(page)) === 'Action executed');
    expect(stub.calls_of('execute_action_command')[0]).toEqual({ action: { type: 'sendShortcut', shortcut: 'Ctrl+T' } });
    stub.override('execute_action_command', () => ({ ok: false, message: 'Shortcut contains an unsupported key' }));
    await page.getByRole('button', { name: 'Test Action' }).click();
    await run_until(async () => (await toast_text(page)) === 'Shortcut contains an unsupported key');
  });

  it('picks an application from the in-page picker and names the gesture after it', async () => {
    const { page, stub } = await open_settings();
    await open_new_gesture(page);
    await page.getByRole('radio', { name: 'Open App' }).click();
    await page.getByRole('button', { name: 'Select App...' }).click();
    const dialog = page.getByRole('dialog', { name: 'Choose Application' });
    await run_until(() => dialog.getByRole('option').first().isVisible());
    await dialog.getByRole('searchbox').fill('FIREFOX-esr');
    expect(await dialog.locator('.app-tile-name').allTextContents()).toEqual(['Firefox ESR']);
    await dialog.getByRole('option', { name: 'Firefox ESR' }).click();
    await run_until(async () => (await page.getByLabel('Edit gesture name').inputValue()) === 'Open Firefox ESR');
    expect(await page.getByRole('textbox', { name: 'App Path' }).inputValue()).toBe('/usr/share/applications/firefox-esr.desktop');
    // Once for the gesture list, which names the applications its gestures open, and once as the picker opens,
    // which refreshes the list it shows.
    expect(stub.calls_of('list_applications')).toHaveLength(2);
    await run_until(async () => (await page.evaluate(() => document.activeElement?.textContent)) === 'Select App...');
  });
});

describe('actions per application', () => {
  const terminal = '/usr/share/applications/org.gnome.Terminal.desktop';
  const firefox = '/usr/share/applications/firefox-esr.desktop';
  async function pick(page: Page, name: string) {
    const dialog = page.getByRole('dialog', { name: 'Choose Application' });
    await run_until(() => dialog.getByRole('option', { name }).isVisible());
    await dialog.getByRole('option', { name }).click();
    await run_until(async () => (await dialog.count()) === 0);
  }

  it('adds an override with the picker, limits the gesture to some applications, saves both, and marks the list', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await page.getByTestId('add-override').click();
    await pick(page, 'Terminal');
    const row = page.getByTestId('override');
    expect(await row.getByTestId('override-apps').locator('.app-chip-name').allTextContents()).toEqual(['Terminal']);
    // It starts as the gesture's own action: only what differs needs typing.
    expect(await row.locator('select').inputValue()).toBe('sendShortcut');
    await row.locator('select').selectOption('openUrl');
    await row.getByRole('textbox', { name: 'URL' }).fill('terminal.example');
    await row.getByRole('textbox', { name: 'URL' }).blur();
    await run_until(async () => (await row.getByRole('textbox', { name: 'URL' }).inputValue()) === 'https://terminal.example');
    // An override that names no application cannot be saved.
    await row.getByRole('button', { name: 'Remove Terminal' }).click();
    await run_until(() => row.getByText('Choose at least one application').isVisible());
    expect(await page.getByRole('button', { name: 'Save' }).isDisabled()).toBe(true);
    await row.getByRole('button', { name: 'Add Application' }).click();
    await pick(page, 'Terminal');

    await page.getByTestId('only-in-toggle').click();
    await pick(page, 'Firefox ESR');
    await run_until(() => page.getByTestId('only-in-toggle').isChecked());
    expect(await page.getByTestId('only-in-apps').locator('.app-chip-name').allTextContents()).toEqual(['Firefox ESR']);

    await page.getByRole('button', { name: 'Save' }).click();
    await run_until(() => stub.calls_of('save_gesture').length === 1);
    const saved = stub.calls_of('save_gesture')[0]!.binding as GestureBinding;
    expect(saved.actionOverrides).toEqual([{ applications: [terminal], action: { type: 'openUrl', url: 'https://terminal.example' } }]);
    expect(saved.onlyInApplications).toEqual([firefox]);
    expect(saved.action).toEqual({ type: 'sendShortcut', shortcut: 'Ctrl+T' });

    await page.getByRole('button', { name: 'Back' }).click();
    const badge = card(page, 'V Gesture').getByTestId('app-scope-badge');
    await run_until(() => badge.isVisible());
    expect(await badge.getAttribute('title')).toBe('Per-application actions: 1 · Only in chosen applications: 1');
    expect(await card(page, 'Docs').getByTestId('app-scope-badge').count()).toBe(0);

    // Taken away again, the binding goes back to its plain form: no empty lists.
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await page.getByRole('button', { name: 'Remove this per-application action' }).click();
    await page.getByTestId('only-in-toggle').click();
    await page.getByRole('button', { name: 'Save' }).click();
    await run_until(() => stub.calls_of('save_gesture').length === 2);
    const plain = stub.calls_of('save_gesture')[1]!.binding as GestureBinding;
    expect('actionOverrides' in plain).toBe(false);
    expect('onlyInApplications' in plain).toBe(false);
  });

  it('shows a per-application shell command before saving it, and a closed picker adds nothing', async () => {
    const { page, stub } = await open_settings();
    await card(page, 'V Gesture').getByRole('button', { name: /^Edit/ }).click();
    await page.getByTestId('only-in-toggle').click();
    const dialog = page.getByRole('dialog', { name: 'Choose Application' });
    await run_until(() => dialog.isVisible());
    await dialog.getByRole('button', { name: 'Close' }).click();
    await run_until(async () => (await dialog.count()) === 0);
    expect(await page.getByTestId('only-in-toggle').isChecked()).toBe(false);
    expect(await page.getByText('Unsaved changes').count()).toBe(0);

    await page.getByTestId('add-override').click();
    await pick(page, 'Terminal');
    await page.getByTestId('override').locator('select').selectOption('runShellCommand');
    await page.getByTestId('override').getByRole('textbox', { name: 'Shell Command' }).fill('notify-send term');
    await page.getByRole('button', { name: 'Save' }).click();
    const confirm = page.getByRole('dialog', { name: 'This gesture executes a shell command. Save it?' });
    await run_until(() => confirm.isVisible());
    expect(await confirm.locator('.dialog-code').textContent()).toBe('notify-send term');
    await confirm.getByRole('button', { name: 'Save' }).click();
    await run_until(() => stub.calls_of('save_gesture').length === 1);
  });
});

describe('sharing gesture sets', () => {
  const shared = (stub: NativeStub): GestureBinding[] => {
    const vee = stub.config.bindings.find((b) => b.name.startsWith('V Gesture'))!;
    return [
      { ...vee, id: 'their-vee', name: 'Their V', action: { type: 'openUrl', url: 'https://their.example/' } },
      {
        id: 'their-zig',
        name: 'Zig',
        template: { rawPoints: [{ x: 0, y: 0 }, { x: 40, y: 80 }, { x: 80, y: 0 }, { x: 120, y: 80 }, { x: 160, y: 0 }], normalizedPoints: [] },
        action: { type: 'runShellCommand', command: 'notify-send zig' },
        enabled: true,
        color: null,
      },
    ];
  };

  it('exports the chosen gestures, or all of them as none named', async () => {
    const { page, stub } = await open_settings();
    await page.getByRole('button', { name: 'Export', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Export Gestures' });
    await run_until(() => dialog.isVisible());
    await dialog.getByRole('button', { name: 'Export…' }).click();
    await run_until(() => stub.calls_of('export_gesture_set').length === 1);
    expect(stub.calls_of('export_gesture_set')[0]).toEqual({ ids: [] });
    await run_until(async () => (await toast_text(page)) === `Exported gestures: ${stub.config.bindings.length}`);

    await page.getByRole('button', { name: 'Export', exact: true }).click();
    await dialog.getByRole('checkbox', { name: 'All gestures' }).uncheck();
    await dialog.getByTestId('export-list').getByRole('checkbox', { name: /Docs/ }).check();
    await dialog.getByRole('button', { name: 'Export…' }).click();
    await run_until(() => stub.calls_of('export_gesture_set').length === 2);
    const docs = stub.config.bindings.find((b) => b.name === 'Docs')!.id;
    expect(stub.calls_of('export_gesture_set')[1]).toEqual({ ids: [docs] });
  });

  it('imports a set: a conflict is skipped or replaces, a shell command is shown first, and a wrong file is refused', async () => {
    const { page, stub } = await open_settings();
    const before = stub.config.bindings.length;
    stub.gesture_set_error = 'This file is not a Vortixa gesture set';
    await page.getByRole('button', { name: 'Import', exact: true }).click();
    await run_until(async () => (await toast_text(page)) === 'This file is not a Vortixa gesture set');
    expect(stub.calls_of('import_gesture_set')).toEqual([]);

    stub.gesture_set_error = null;
    stub.gesture_set = shared(stub);
    await page.getByRole('button', { name: 'Import', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Import Gestures (2)' });
    await run_until(() => dialog.isVisible());
    const rows = dialog.getByTestId('import-gesture');
    expect(await rows.nth(0).getByText(/Nearly identical to “V Gesture/).count()).toBe(1);
    expect(await rows.nth(1).getByText('New').count()).toBe(1);
    // The shell command the set brings is shown, and the button says so.
    expect(await dialog.getByTestId('import-commands').textContent()).toBe('Zig: notify-send zig');
    const select = rows.nth(0).getByRole('combobox');
    expect(await select.inputValue()).toBe('skip');
    await select.selectOption('replace');
    await dialog.getByRole('button', { name: 'Import with Commands' }).click();
    await run_until(() => stub.calls_of('import_gesture_set').length === 1);
    const call = stub.calls_of('import_gesture_set')[0]!;
    const vee = stub.config.bindings.find((b) => b.name === 'Their V');
    expect(vee).toBeDefined();
    expect((call.decisions as unknown[])[1]).toEqual({ choice: 'add', replaces: null });
    expect((call.decisions as { choice: string; replaces: string | null }[])[0]!.choice).toBe('replace');
    await run_until(async () => (await toast_text(page)) === 'Imported: 1 added, 1 replaced, 0 skipped');
    expect(stub.config.bindings).toHaveLength(before + 1);
    expect(stub.config.bindings.some((b) => b.id === 'their-vee' || b.id === 'their-zig')).toBe(false);
    await run_until(() => card(page, 'Zig').isVisible());

    // Imported again with the V added beside its twin: refused, and nothing of the set is stored.
    const now = stub.config.bindings.length;
    stub.gesture_set = [{ ...shared(stub)[0]!, name: 'Third V' }, { ...shared(stub)[1]!, name: 'Zag', template: { rawPoints: [{ x: 0, y: 0 }, { x: 0, y: 90 }, { x: 90, y: 90 }], normalizedPoints: [] } }];
    await page.getByRole('button', { name: 'Import', exact: true }).click();
    const again = page.getByRole('dialog', { name: 'Import Gestures (2)' });
    await run_until(() => again.isVisible());
    stub.override('import_gesture_set', () => {
      throw new CommandError('gesture-conflict-duplicate');
    });
    await again.getByRole('button', { name: 'Import with Commands' }).click();
    await run_until(async () => (await toast_text(page))?.startsWith('Nothing was imported'));
    expect(stub.config.bindings).toHaveLength(now);
  });
  it('takes a gesture like an earlier one of the same file as a conflict: skipped, or imported instead of it', async () => {
    const { page, stub } = await open_settings();
    const before = stub.config.bindings.length;
    const zig = shared(stub)[1]!;
    stub.gesture_set = [zig, { ...zig, id: 'their-zig-again', name: 'Zig Again', action: { type: 'openUrl', url: 'https://their.example/zig' } }];
    await page.getByRole('button', { name: 'Import', exact: true }).click();
    const dialog = page.getByRole('dialog', { name: 'Import Gestures (2)' });
    await run_until(() => dialog.isVisible());
    const rows = dialog.getByTestId('import-gesture');
    expect(await rows.nth(0).getByText('New').count()).toBe(1);
    expect(await rows.nth(1).getByText('Nearly identical to “Zig” in this file').count()).toBe(1);
    const select = rows.nth(1).getByRole('combobox');
    expect(await select.inputValue()).toBe('skip');
    expect(await dialog.getByTestId('import-commands').textContent()).toBe('Zig: notify-send zig');

    // Taken instead of the earlier one, which is then not imported, nor is its command.
    await select.selectOption({ label: 'Import instead of “Zig”' });
    await run_until(async () => (await rows.nth(0).getByText('Replaced by “Zig Again”').count()) === 1);
    expect(await dialog.getByTestId('import-commands').count()).toBe(0);
    await dialog.getByRole('button', { name: 'Import', exact: true }).click();
    await run_until(() => stub.calls_of('import_gesture_set').length === 1);
    const call = stub.calls_of('import_gesture_set')[0]!;
    const sent = call.bindings as GestureBinding[];
    expect(call.decisions).toEqual([
      { choice: 'add', replaces: null },
      { choice: 'replace', replaces: sent[0]!.id },
    ]);
    await run_until(async () => (await toast_text(page)) === 'Imported: 1 added, 0 replaced, 1 skipped');
    expect(stub.config.bindings).toHaveLength(before + 1);
    expect(stub.config.bindings.map((b) => b.name)).toContain('Zig Again');
    expect(stub.config.bindings.map((b) => b.name)).not.toContain('Zig');
  });
});

describe('shortcut recorder', () => {
  async function open_shortcut(page: Page) {
    await open_new_gesture(page);
    await page.getByRole('radio', { name: 'Shortcut' }).click();
    await page.getByRole('button', { name: /^Shortcut:/ }).click();
  }
  const shortcut_caps = (page: Page) => page.locator('.shortcut-button .keycap').allTextContents();

  it('records Cmd+Shift+K on macOS and shows the key caps', async () => {
    const { page } = await open_settings(new NativeStub(), { platform: 'MacIntel' });
    await open_shortcut(page);
    await page.keyboard.down('Meta');
    await page.keyboard.down('Shift');
    await page.keyboard.press('KeyK');
    await page.keyboard.up('Shift');
    await page.keyboard.up('Meta');
    await run_until(async () => (await shortcut_caps(page)).join(' ') === '⌘ ⇧ K');
    expect(await page.getByRole('button', { name: /^Shortcut:/ }).getAttribute('aria-label')).toBe('Shortcut: Cmd+Shift+K');
  });

  it('records the Linux notation, "+" on the Equal key as "="', async () => {
    const { page } = await open_settings();
    await open_shortcut(page);
    const cases = [
      ['Control+Shift+KeyK', 'Ctrl+Shift+K'],
      ['Control+Alt+ArrowLeft', 'Ctrl+Alt+Left'],
      ['Control+Shift+Equal', 'Ctrl+Shift+='],
      ['Alt+Space', 'Alt+Space'],
    ];
    for (const [keys, expected] of cases) {
      await page.keyboard.press(keys!);
      await run_until(
        async () => (await page.getByRole('button', { name: /^Shortcut:/ }).getAttribute('aria-label')) === `Shortcut: ${expected}`,
        { message: `${keys} -> ${expected}` },
      );
      await page.getByRole('button', { name: /^Shortcut:/ }).click();
      await run_until(() => page.getByText('Press shortcut now...').isVisible());
    }
  });

  it('records Super as Cmd, also where the web view leaves metaKey unset', async () => {
    const { page } = await open_settings();
    await open_shortcut(page);
    await page.keyboard.press('Meta+KeyL');
    await run_until(async () => (await shortcut_caps(page)).join(' ') === 'Super L');
    expect(await page.getByRole('button', { name: /^Shortcut:/ }).getAttribute('aria-label')).toBe('Shortcut: Cmd+L');
    await page.getByRole('button', { name: /^Shortcut:/ }).click();
    await page.evaluate(() => {
      const send = (type: string, key: string, code: string) =>
        window.dispatchEvent(new KeyboardEvent(type, { key, code, bubbles: true, cancelable: true }));
      send('keydown', 'Super', 'MetaLeft');
      send('keydown', 'k', 'KeyK');
      send('keyup', 'k', 'KeyK');
      send('keyup', 'Super', 'MetaLeft');
    });
    await run_until(async () => (await page.getByRole('button', { name: /^Shortcut:/ }).getAttribute('aria-label')) === 'Shortcut: Cmd+K');
  });

  it('records function, page and editing keys', async () => {
    const { page } = await open_settings();
    await open_shortcut(page);
    for (const [keys, expected] of [
      ['Control+PageDown', 'Ctrl+PageDown'],
      ['F5', 'F5'],
      ['Shift+Insert', 'Shift+Insert'],
      ['Control+Home', 'Ctrl+Home'],
    ]) {
      await page.keyboard.press(keys!);
      await run_until(
        async () => (await page.getByRole('button', { name: /^Shortcut:/ }).getAttribute('aria-label')) === `Shortcut: ${expected}`,
        { message: `${keys} -> ${expected}` },
      );
      await page.getByRole('button', { name: /^Shortcut:/ }).click();
    }
  });

  it('waits on a lone modifier, reports an unsupported key and cancels on Escape', async () => {
    const { page } = await open_settings();
    await open_shortcut(page);
    await page.keyboard.press('Control');
    expect(await page.getByText('Press shortcut now...').isVisible()).toBe(true);
    await page.keyboard.press('Control+Pause');
    await run_until(() => page.getByRole('alert').getByText('Unsupported key: Pause').isVisible());
    expect(await page.getByText('Press shortcut now...').isVisible()).toBe(true);
    await page.keyboard.press('Escape');
    await run_until(() => page.getByText('Click, then press shortcut').isVisible());
    expect(await page.getByTestId('gesture-pad').isVisible()).toBe(true);
  });
});

describe('accessibility of the settings page', () => {
  it('traps focus inside a dialog and gives it back afterwards', async () => {
    const { page } = await open_settings();
    const trigger = card(page, 'Docs').getByRole('button', { name: 'Delete Docs' });
    await trigger.focus();
    await page.keyboard.press('Enter');
    const dialog = page.getByRole('dialog');
    await run_until(() => dialog.isVisible());
    for (let i = 0; i < 4; i++) {
      await page.keyboard.press('Tab');
      await run_until(() => page.evaluate(() => !!document.activeElement?.closest('[role="dialog"]')), {
        message: 'focus inside the dialog',
      });
    }
    await page.keyboard.press('Escape');
    await run_until(async () => (await page.evaluate(() => document.activeElement?.getAttribute('aria-label'))) === 'Delete Docs');
  });

  it('gives every control an accessible name', async () => {
    const { page } = await open_settings();
    const unnamed = async () =>
      page.evaluate(() =>
        [...document.querySelectorAll<HTMLElement>('button, input, select, textarea, [role="switch"], [role="radio"], a[href]')]
          .filter((el) => {
            const labelled = el.getAttribute('aria-label') || el.getAttribute('aria-labelledby') || el.textContent?.trim();
            const label = el.id && document.querySelector(`label[for="${el.id}"]`);
            return !labelled && !label && !el.closest('label');
          })
          .map((el) => el.outerHTML.slice(0, 80)),
      );
    expect(await unnamed()).toEqual([]);
    await card(page, 'Docs').getByRole('button', { name: /^Edit/ }).click();
    expect(await unnamed()).toEqual([]);
    await page.getByRole('button', { name: 'Back' }).click();
    await page.getByRole('button', { name: 'Settings' }).click();
    expect(await unnamed()).toEqual([]);
  });
});
