// What a new user trips over in the settings window: the test pad's shape, the keys' names on Linux, where the
// drawing trigger lives, which section the sidebar marks, and quoted names in English text.
import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { NativeStub } from './support/native-stub';
import { Harness, run_until, type OpenedPage } from './support/harness';

const harness = new Harness();
beforeAll(() => harness.start());
afterEach(() => harness.close_pages());
afterAll(() => harness.stop());

async function open_settings(stub = new NativeStub(), options: Parameters<Harness['open']>[0] = {}): Promise<OpenedPage> {
  const opened = await harness.open(options, stub);
  await run_until(() => opened.page.locator('.binding-card').first().isVisible(), { timeout: 10000, message: 'binding list' });
  return opened;
}

async function open_view(page: Page, view: 'Settings' | 'Tools') {
  await page.getByRole('button', { name: view, exact: true }).click();
  await run_until(() => page.getByRole('heading', { name: view, level: 1 }).isVisible());
}

const ratio = (box: { width: number; height: number } | null) => (box ? box.width / box.height : NaN);

describe('the test pad', () => {
  it.each([
    ['the smallest window', { width: 920, height: 620 }],
    ['a wide window', { width: 1500, height: 700 }],
    ['a tall window', { width: 1000, height: 1000 }],
  ])('has the recording pad’s proportions in %s', async (_name, viewport) => {
    const { page } = await open_settings(new NativeStub(), { viewport });
    await page.locator('.binding-card').first().getByRole('button', { name: /^Edit/ }).click();
    await run_until(() => page.getByTestId('test-pad').isVisible());
    const recorder = () => page.getByTestId('gesture-pad').boundingBox();
    const tester = () => page.getByTestId('test-pad').boundingBox();
    await run_until(async () => Math.abs(ratio(await tester()) / ratio(await recorder()) - 1) < 0.02, {
      message: 'the test pad taking the recording pad’s proportions',
    });
    // Big enough to draw a gesture on.
    expect((await tester())!.height).toBeGreaterThanOrEqual(120);
  });
});

describe('key names on Linux', () => {
  it('shows a stored Cmd as Super and Option as Alt in the gesture list and the tool shortcut, and stores the names unchanged', async () => {
    const stub = new NativeStub();
    const vee = stub.config.bindings[2]!;
    vee.action = { type: 'sendShortcut', shortcut: 'Cmd+Option+T' };
    stub.config.tools.scratchpad.shortcut = 'Ctrl+Option+N';
    const { page } = await open_settings(stub, { platform: 'Linux x86_64' });
    const summary = page.locator('.binding-card', { hasText: vee.name }).locator('.binding-summary');
    await run_until(async () => (await summary.textContent()) === 'Shortcut: Super+Alt+T');
    // The search finds what the user reads.
    await page.getByRole('searchbox').fill('super+alt');
    await run_until(async () => (await page.locator('.binding-card').count()) === 1);
    await page.getByRole('searchbox').fill('');

    await open_view(page, 'Tools');
    const caps = await page.locator('.tool-card', { hasText: 'Scratchpad' }).locator('.keycap').allTextContents();
    expect(caps).toEqual(['Ctrl', 'Alt', 'N']);
    expect(stub.config.tools.scratchpad.shortcut).toBe('Ctrl+Option+N');
  });
});

describe('the drawing trigger', () => {
  it('is set with the tools, saved with its own command, and no longer among the recognition settings', async () => {
    const { page, stub } = await open_settings();
    await open_view(page, 'Tools');
    const drawing = page.locator('.tool-card', { hasText: 'Screen Drawing' });
    await drawing.getByLabel('Draw only (no action): Mouse Button').selectOption('middle');
    await run_until(() => stub.calls_of('save_screen_drawing_trigger').length === 1);
    expect(stub.calls_of('save_screen_drawing_trigger')[0]).toEqual({ trigger: { mouseButton: 'middle', modifiers: ['shift'] } });
    // A second change builds on the first one's answer.
    await drawing.getByLabel('Draw only (no action): Modifier').selectOption('alt');
    await run_until(() => stub.calls_of('save_screen_drawing_trigger').length === 2);
    expect(stub.calls_of('save_screen_drawing_trigger')[1]).toEqual({ trigger: { mouseButton: 'middle', modifiers: ['alt'] } });

    await page.locator('.back-button').click();
    await open_view(page, 'Settings');
    expect(await page.getByText('Draw only (no action)').count()).toBe(0);
  });
});

describe('the preferences sidebar', () => {
  // The link's text after its icon's glyph.
  const marked = async (page: Page) => (await page.locator('.prefs-nav-item.active').innerText()).replace(/[\ue000-\uf8ff]/gu, '').trim();

  it('marks the section at the top of the view as it scrolls', async () => {
    const { page } = await open_settings(new NativeStub(), { viewport: { width: 920, height: 620 } });
    await open_view(page, 'Settings');
    await run_until(async () => (await marked(page)) === 'Recognition', { message: 'Recognition marked at the top' });
    const scroll_to_section = (id: string, offset: number) =>
      page.evaluate(
        ([id, offset]) => {
          const scroller = document.querySelector<HTMLElement>('.prefs-scroll')!;
          scroller.scrollTop = document.getElementById(id as string)!.offsetTop + (offset as number);
        },
        [id, offset],
      );
    // The exclusions' card is still below the top while the end of the recognition card shows.
    await scroll_to_section('prefs-exclusions', -60);
    await run_until(async () => (await marked(page)) === 'Recognition', { message: 'Recognition still marked' });
    await scroll_to_section('prefs-exclusions', -10);
    await run_until(async () => (await marked(page)) === 'App Exclusions', { message: 'App Exclusions marked' });
    await page.locator('.prefs-nav-item', { hasText: 'General' }).click();
    await run_until(async () => (await marked(page)) === 'General', { message: 'General marked after its link' });
  });
});

describe('quoted names in English', () => {
  it('take their quotes from a Latin font, without the full-width space of a CJK font', async () => {
    const { page } = await open_settings();
    const widths = await page.evaluate(async () => {
      await document.fonts.load('14px "Latin Punctuation"', '“”');
      const measure = (family: string) => {
        const span = document.createElement('span');
        span.textContent = '“”';
        span.style.fontFamily = family;
        document.body.append(span);
        const width = span.getBoundingClientRect().width;
        span.remove();
        return width;
      };
      return {
        page: measure(getComputedStyle(document.body).fontFamily.replace(/system-ui,?/, "'Noto Sans CJK SC',")),
        cjk: measure("'Noto Sans CJK SC'"),
        size: parseFloat(getComputedStyle(document.body).fontSize),
      };
    });
    // A CJK font gives each quote a full em; the page's font stack, even with a CJK system font, about half of one.
    expect(widths.cjk).toBeGreaterThan(1.8 * widths.size);
    expect(widths.page).toBeLessThan(1.2 * widths.size);
  });
});
