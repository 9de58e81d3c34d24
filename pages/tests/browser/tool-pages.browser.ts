import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { CommandError, NativeStub } from './support/native-stub';
import { Harness, run_until } from './support/harness';

const harness = new Harness();
beforeAll(() => harness.start());
afterEach(() => harness.close_pages());
afterAll(() => harness.stop());

describe('scratchpad page', () => {
  it('focuses the text area, commits on Escape once even when pressed twice, and empties itself', async () => {
    const { page, stub } = await harness.open({ window: 'scratchpad' });
    let release!: () => void;
    stub.override('commit_scratchpad', () => new Promise<void>((resolve) => (release = resolve)));
    const area = page.getByRole('textbox', { name: 'Quick scratchpad' });
    await run_until(() => area.evaluate((el) => el === document.activeElement), { message: 'focus' });
    await expect(area.getAttribute('spellcheck')).resolves.toBe('true');
    await page.keyboard.type('call Anna back');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await run_until(() => release !== undefined);
    release();
    await run_until(async () => (await area.inputValue()) === '', { message: 'emptied text' });
    expect(stub.calls_of('commit_scratchpad')).toEqual([{ text: 'call Anna back' }]);
  });

  it.each([
    ['Linux', 'Linux x86_64', ['Control+w', 'Control+Enter', 'Control+NumpadEnter', 'Meta+W']],
    ['macOS', 'MacIntel', ['Meta+w', 'Meta+Shift+W', 'Meta+Enter', 'Meta+NumpadEnter']],
  ])('commits on the dismiss keys of %s', async (_name, platform, keys) => {
    const { page, stub, emit } = await harness.open({ window: 'scratchpad', platform });
    for (const [index, key] of keys.entries()) {
      await page.getByRole('textbox').fill(`note ${index}`);
      await page.keyboard.press(key);
      await run_until(() => stub.calls_of('commit_scratchpad').length === index + 1, { message: key });
      await emit('scratchpad-reset');
    }
    expect(stub.calls_of('commit_scratchpad').map((args) => args.text)).toEqual(keys.map((_, index) => `note ${index}`));
  });

  it('ignores Ctrl on macOS, where Cmd is the dismiss modifier', async () => {
    const { page, stub } = await harness.open({ window: 'scratchpad', platform: 'MacIntel' });
    await page.getByRole('textbox').fill('note');
    await page.keyboard.press('Control+w');
    await page.keyboard.press('Enter');
    expect(await page.getByRole('textbox').inputValue()).toBe('note\n');
    expect(stub.calls_of('commit_scratchpad')).toEqual([]);
  });

  it('commits white space as an empty text, and on a close request', async () => {
    const { page, stub, emit } = await harness.open({ window: 'scratchpad' });
    await page.getByRole('textbox').fill('   ');
    await emit('scratchpad-close-requested');
    await run_until(() => stub.calls_of('commit_scratchpad').length === 1);
    expect(stub.calls_of('commit_scratchpad')).toEqual([{ text: '' }]);
  });

  it('keeps the text and shows the error after a failed commit, then commits again on the next key', async () => {
    const { page, stub } = await harness.open({ window: 'scratchpad' });
    stub.override('commit_scratchpad', () => {
      throw new CommandError('Could not write to the clipboard');
    });
    const area = page.getByRole('textbox');
    await area.fill('keep me');
    await area.press('Escape');
    await run_until(() => page.getByRole('alert').isVisible());
    expect(await page.getByRole('alert').textContent()).toBe('Could not write to the clipboard');
    expect(await area.inputValue()).toBe('keep me');
    await run_until(() => area.evaluate((el) => el === document.activeElement));
    await area.press('Escape');
    await run_until(() => stub.calls_of('commit_scratchpad').length === 2);
  });

  it('resets on "scratchpad-reset" and follows the language', async () => {
    const { page, stub, emit } = await harness.open({ window: 'scratchpad' });
    await page.getByRole('textbox').fill('old');
    await page.getByRole('textbox').press('Escape');
    await run_until(() => stub.calls_of('commit_scratchpad').length === 1);
    await emit('scratchpad-reset');
    await page.getByRole('textbox').fill('new');
    await page.getByRole('textbox').press('Escape');
    await run_until(() => stub.calls_of('commit_scratchpad').length === 2);
    await emit('language-changed', 'zh-TW');
    await run_until(() => page.getByRole('textbox', { name: '臨時文字' }).isVisible());
  });
});

describe('drawing toolbar page', () => {
  /// The toolbar window's size.
  const TOOLBAR = { width: 336, height: 50 };

  it('sets the pen for the next strokes, undoes the last one, and keeps every button inside the window', async () => {
    const { page, stub } = await harness.open({ window: 'screen-drawing-toolbar', viewport: TOOLBAR });
    const yellow = page.getByRole('radio', { name: 'Yellow' });
    await run_until(() => yellow.isVisible());
    expect(await page.getByRole('radio', { name: 'Blue to violet' }).getAttribute('aria-checked')).toBe('true');
    expect(await page.getByRole('radio', { name: 'Medium' }).getAttribute('aria-checked')).toBe('true');
    await yellow.click();
    await page.getByRole('radio', { name: 'Thick' }).click();
    await run_until(() => stub.calls_of('set_drawing_pen').length === 2);
    expect(stub.calls_of('set_drawing_pen')).toEqual([
      { colour: '#facc15', width: 4.5 },
      { colour: '#facc15', width: 9 },
    ]);
    expect(await yellow.getAttribute('aria-checked')).toBe('true');
    expect(await page.getByRole('radio', { name: 'Blue to violet' }).getAttribute('aria-checked')).toBe('false');
    await page.getByRole('button', { name: 'Undo last stroke' }).click();
    await run_until(() => stub.calls_of('undo_screen_drawing').length === 1);
    expect(stub.calls_of('stop_screen_drawing')).toEqual([]);
    const outside = await page.evaluate(() =>
      [...document.querySelectorAll('button')]
        .filter((button) => {
          const box = button.getBoundingClientRect();
          return box.left < 0 || box.top < 0 || box.right > window.innerWidth || box.bottom > window.innerHeight || box.width < 24;
        })
        .map((button) => button.getAttribute('aria-label')),
    );
    expect(outside).toEqual([]);
  });

  it('stops drawing from its button and follows the language', async () => {
    const { page, stub, emit } = await harness.open({ window: 'screen-drawing-toolbar', viewport: TOOLBAR });
    const button = page.getByRole('button', { name: 'Clear and Exit' });
    await button.click();
    await run_until(() => stub.calls_of('stop_screen_drawing').length === 1);
    await emit('language-changed', 'zh');
    await run_until(() => page.getByRole('button', { name: '清除并退出' }).isVisible());
    expect(await page.getByRole('button', { name: '清除并退出' }).getAttribute('title')).toBe('清除并退出');
    expect(await page.getByRole('button', { name: '撤销上一笔' }).getAttribute('title')).toBe('撤销上一笔');
  });

  it.each([
    ['en', 'Clear and Exit', 'Clear & Exit'],
    ['zh', '清除并退出', '清除并退出'],
    ['zh-TW', '清除並退出', '清除並退出'],
  ] as const)('shows its label in %s inside the toolbar window, not only on hover', async (language, name, shown) => {
    const stub = new NativeStub();
    stub.config.language = language;
    const { page } = await harness.open({ window: 'screen-drawing-toolbar', viewport: TOOLBAR }, stub);
    const button = page.getByRole('button', { name });
    await run_until(() => button.isVisible());
    const label = await page.evaluate(() => {
      const element = document.querySelector<HTMLElement>('.toolbar-label');
      if (!element) return null;
      const box = element.getBoundingClientRect();
      const lines = [...element.querySelectorAll<HTMLElement>('span')];
      return {
        text: element.innerText.replace(/\s+/g, ''),
        inside: box.left >= 0 && box.top >= 0 && box.right <= window.innerWidth && box.bottom <= window.innerHeight,
        clipped: lines.some((line) => line.scrollWidth > line.clientWidth),
        visible: getComputedStyle(element).visibility === 'visible' && getComputedStyle(element).opacity === '1',
      };
    });
    expect(label).toEqual({ text: shown.replace(/\s+/g, ''), inside: true, clipped: false, visible: true });
  });
});
