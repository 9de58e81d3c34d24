import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Harness, run_until, type OpenedPage } from './support/harness';
import { NativeStub } from './support/native-stub';

const harness = new Harness();
beforeAll(() => harness.start());
afterEach(() => harness.close_pages());
afterAll(() => harness.stop());

const line = (count: number, y = 200) => Array.from({ length: count }, (_, i) => ({ x: 100 + i * 12, y: y + (i % 3) }));

async function open_overlay(options: Parameters<Harness['open']>[0] = {}, stub = new NativeStub()): Promise<OpenedPage> {
  const opened = await harness.open({ window: 'gesture-overlay', viewport: { width: 800, height: 500 }, ...options }, stub);
  await run_until(() => opened.page.evaluate(() => document.documentElement.classList.contains('overlay-document')));
  return opened;
}

/// Whether anything is painted on the particle canvas.
const particles_drawn = (page: Page) =>
  page.evaluate(() => {
    const canvas = document.querySelector<HTMLCanvasElement>('[data-testid="particles"]')!;
    const data = canvas.getContext('2d')!.getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
    return false;
  });
const trail_path = (page: Page) => page.evaluate(() => document.querySelector('[data-testid="trail"] path')?.getAttribute('d') ?? null);
const trail_class = (page: Page) => page.evaluate(() => document.querySelector('[data-testid="trail"]')?.getAttribute('class') ?? '');
const hud_text = (page: Page) => page.evaluate(() => document.querySelector<HTMLElement>('[data-testid="hud"]')?.innerText ?? null);
const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));

const success_hud = {
  status: 'success',
  title: 'Back (Swipe Left)',
  subtitle: 'Match: 93%',
  action: { type: 'sendShortcut', shortcut: 'Alt+Left' },
  score: 0.9,
  confidence: 0.926,
};

describe('overlay page', () => {
  it('mounts for a window whose address says overlay, or whose label is the overlay', async () => {
    const by_address = await harness.open({ path: '/Vortixa-OVERLAY' });
    await run_until(() => by_address.page.evaluate(() => document.body.classList.contains('overlay-body')));
    const by_label = await harness.open({ window: 'main' });
    await run_until(() => by_label.page.locator('.binding-card').first().isVisible(), { timeout: 10000 });
    const relabelled = await harness.open({ fresh: true });
    await relabelled.page.evaluate(() => {
      (window as unknown as { __VORTIXA_IPC__: { label: string } }).__VORTIXA_IPC__.label = 'gesture-overlay';
    });
    // The label is read once at start-up; a reload with the overlay label mounts the overlay.
    await relabelled.page.addInitScript(() => {
      const bridge = (window as unknown as { __VORTIXA_IPC__?: { label: string } }).__VORTIXA_IPC__;
      if (bridge) bridge.label = 'gesture-overlay';
    });
    await relabelled.page.reload();
    await run_until(() => relabelled.page.evaluate(() => document.documentElement.classList.contains('overlay-document')));
  });

  it('draws the trail with its head, then dissolves it into particles that clear', async () => {
    const { page, emit } = await open_overlay();
    const points = line(20);
    await emit('gesture-progress', { phase: 'start', points: points.slice(0, 1) });
    await emit('gesture-progress', { phase: 'update', points: points.slice(1, 10) });
    await emit('gesture-progress', { phase: 'update', points: points.slice(10) });
    await run_until(async () => (await trail_path(page))?.startsWith('M100.0 200.0'));
    await run_until(async () => (await trail_path(page))?.endsWith('L328.0 201.0'));
    expect(await page.locator('[data-testid="trail-head"] circle').count()).toBe(3);
    await emit('gesture-progress', { phase: 'end', points: [] });
    await run_until(async () => (await trail_class(page)).includes('dissolving'));
    expect(await page.locator('[data-testid="trail-head"]').count()).toBe(0);
    await run_until(() => particles_drawn(page), { message: 'particles' });
    await run_until(async () => (await trail_path(page)) === null, { message: 'trail removed after the fade' });
    await run_until(async () => !(await particles_drawn(page)), { message: 'particles cleared' });
  });

  it.each([
    ['cancel', 'cancel', line(10)],
    ['an end with a single point', 'end', line(1)],
  ])('fades without particles on %s', async (_name, phase, points) => {
    const { page, emit } = await open_overlay();
    await emit('gesture-progress', { phase: 'start', points });
    await emit('gesture-progress', { phase, points: [] });
    await run_until(async () => (await trail_class(page)).includes('dissolving'));
    for (let i = 0; i < 5; i++) {
      expect(await particles_drawn(page)).toBe(false);
      await sleep(40);
    }
  });

  it('shows no particles and no entry animation when reduced motion is preferred', async () => {
    const { page, emit } = await open_overlay({ reduced_motion: true });
    await emit('gesture-progress', { phase: 'start', points: line(15) });
    await emit('gesture-progress', { phase: 'end', points: [] });
    await run_until(async () => (await trail_class(page)).includes('dissolving'));
    await sleep(100);
    expect(await particles_drawn(page)).toBe(false);
    await emit('gesture-hud', success_hud);
    await run_until(async () => (await hud_text(page)) !== null);
    expect(await page.getByTestId('hud').getAttribute('class')).not.toContain('hud-animated');
  });

  it('shows the HUD for 1.8 seconds with the confidence meter, and drops a HUD during a stroke', async () => {
    const { page, emit } = await open_overlay();
    await emit('gesture-progress', { phase: 'start', points: line(3) });
    await emit('gesture-hud', success_hud);
    await sleep(150);
    expect(await hud_text(page)).toBeNull();
    // Times in page clock, measured from the moment the event arrives, so that a slow machine does not blur them.
    await page.evaluate(() => {
      const times: Record<string, number> = {};
      (window as unknown as { __times: Record<string, number> }).__times = times;
      new MutationObserver(() => {
        const now = performance.now();
        const hud = document.querySelector('[data-testid="hud"]');
        const trail = document.querySelector('[data-testid="trail"] path');
        if (hud && times.hud_shown === undefined) times.hud_shown = now;
        if (!hud && times.hud_shown !== undefined && times.hud_gone === undefined) times.hud_gone = now;
        if (!trail && times.hud_shown !== undefined && times.trail_gone === undefined) times.trail_gone = now;
      }).observe(document.body, { childList: true, subtree: true });
    });
    await emit('gesture-progress', { phase: 'end', points: line(3) });
    await page.evaluate((hud) => {
      (window as unknown as { __times: Record<string, number> }).__times.hud_sent = performance.now();
      (window as unknown as { __vortixaEmit: (e: string, p: unknown) => void }).__vortixaEmit('gesture-hud', hud);
    }, success_hud);
    await run_until(async () => (await hud_text(page))?.includes('Back (Swipe Left)'));
    expect(await page.getByRole('img', { name: 'Confidence 93%' }).getAttribute('title')).toBe('Confidence 93%');
    const times = (await run_until(
      () => page.evaluate(() => {
        const t = (window as unknown as { __times: Record<string, number> }).__times;
        return t.hud_gone !== undefined && t.trail_gone !== undefined ? t : null;
      }),
      { timeout: 8000, message: 'HUD and trail removed' },
    ))!;
    expect(times.hud_gone! - times.hud_sent!).toBeGreaterThanOrEqual(1790);
    // The HUD cancelled the stroke's 900 ms fade: the trail goes with the card.
    expect(times.trail_gone! - times.hud_sent!).toBeGreaterThanOrEqual(1790);
  });

  it('translates rejection codes, follows the language and removes the card when drawing starts', async () => {
    const { page, emit } = await open_overlay();
    await emit('gesture-hud', { status: 'error', title: 'Vortixa', subtitle: 'low-confidence', action: null, score: null, confidence: 0 });
    await run_until(async () => (await hud_text(page))?.includes('Differs from every saved gesture.'));
    await emit('language-changed', 'zh-TW');
    await run_until(async () => (await hud_text(page))?.includes('與已存手勢差異較大'));
    await emit('gesture-progress', { phase: 'draw-start', points: line(1) });
    await run_until(async () => (await hud_text(page)) === null);
  });

  it.each([
    ['en', 'The shell command failed.'],
    ['zh', 'Shell 命令执行失败。'],
    ['zh-TW', 'Shell 指令執行失敗。'],
  ] as const)('shows a failed action as a failure card in %s, with the whole native text wrapped after it and a capped width', async (language, sentence) => {
    const stub = new NativeStub();
    stub.config.language = language;
    const { page, emit } = await open_overlay({}, stub);
    await run_until(async () => (await page.evaluate(() => document.documentElement.lang)) === (language === 'zh' ? 'zh-CN' : language));
    const detail = `Command exited with status 127: sh: 1: frobnicate: not found ${'and more output '.repeat(12)}`;
    await emit('gesture-hud', {
      status: 'error',
      title: 'Build the project',
      subtitle: detail,
      action: { type: 'runShellCommand', command: 'frobnicate --all' },
      score: 0.91,
      confidence: 0.88,
    });
    await run_until(async () => (await hud_text(page)) !== null);
    const card = await page.evaluate(() => {
      const hud = document.querySelector<HTMLElement>('[data-testid="hud"]')!;
      const detail = hud.querySelector<HTMLElement>('.hud-detail');
      const subtitle = hud.querySelector<HTMLElement>('.hud-subtitle')!;
      return {
        width: hud.getBoundingClientRect().width,
        failure_icon: hud.querySelector('.hud-status-error') !== null,
        meter: hud.querySelector('.hud-meter') !== null,
        subtitle: subtitle.textContent,
        subtitle_colour: getComputedStyle(subtitle).color,
        detail: detail?.textContent ?? null,
        detail_size: detail ? parseFloat(getComputedStyle(detail).fontSize) : 0,
        subtitle_size: parseFloat(getComputedStyle(subtitle).fontSize),
        detail_cut: detail ? detail.scrollWidth > detail.clientWidth || detail.scrollHeight > detail.clientHeight : true,
        // In font sizes: one line is a little over one, two lines more than two.
        detail_height: detail ? detail.getBoundingClientRect().height / parseFloat(getComputedStyle(detail).fontSize) : 0,
      };
    });
    expect(card).toMatchObject({ failure_icon: true, meter: false, subtitle: sentence, detail });
    // The danger text colour of the light palette, not the muted grey of other cards.
    expect(card.subtitle_colour).toBe('rgb(185, 28, 28)');
    expect(card.detail_size).toBeLessThan(card.subtitle_size);
    // The whole reason, on as many lines as it takes: nothing is cut off.
    expect(card.detail_cut).toBe(false);
    expect(card.detail_height).toBeGreaterThan(2);
    expect(card.width).toBeLessThanOrEqual(520);
  });

  it('paints highlighter strokes until drawing mode ends, then dissolves them', async () => {
    const { page, emit } = await open_overlay();
    const strokes = () => page.locator('[data-testid="drawing"] .drawing-stroke').count();
    await emit('gesture-progress', { phase: 'draw-update', points: line(5) });
    await sleep(50);
    expect(await strokes()).toBe(0);
    await emit('gesture-progress', { phase: 'draw-start', points: line(1) });
    await emit('gesture-progress', { phase: 'draw-update', points: line(10).slice(1) });
    await emit('gesture-progress', { phase: 'draw-end', points: [] });
    await emit('gesture-progress', { phase: 'draw-start', points: line(1, 300) });
    await emit('gesture-progress', { phase: 'draw-update', points: line(10, 300).slice(1) });
    await run_until(async () => (await strokes()) === 2);
    await emit('gesture-progress', { phase: 'draw-clear', points: [] });
    await run_until(async () => (await strokes()) === 0);
    await emit('gesture-progress', { phase: 'draw-start', points: line(1) });
    await emit('gesture-progress', { phase: 'draw-update', points: line(10).slice(1) });
    await run_until(async () => (await strokes()) === 1);
    await emit('gesture-progress', { phase: 'draw-exit', points: [] });
    await run_until(async () => (await strokes()) === 0);
    await run_until(() => particles_drawn(page));
    await run_until(async () => !(await particles_drawn(page)));
  });

  it('dissolves separate highlighter strokes separately, with no particles along the jump between them', async () => {
    const { page, emit } = await open_overlay();
    const across = (y: number) => Array.from({ length: 21 }, (_, i) => ({ x: 100 + i * 10, y }));
    for (const y of [100, 420]) {
      await emit('gesture-progress', { phase: 'draw-start', points: across(y).slice(0, 1) });
      await emit('gesture-progress', { phase: 'draw-update', points: across(y).slice(1) });
      await emit('gesture-progress', { phase: 'draw-end', points: [] });
    }
    await emit('gesture-progress', { phase: 'draw-exit', points: [] });
    await run_until(() => particles_drawn(page));
    // The jump from the end of the first stroke (300, 100) to the start of the second (100, 420) crosses this box;
    // the strokes' own particles drift less than 70 pixels from them.
    const painted_between = () =>
      page.evaluate(() => {
        const canvas = document.querySelector<HTMLCanvasElement>('[data-testid="particles"]')!;
        const ratio = window.devicePixelRatio || 1;
        const data = canvas.getContext('2d')!.getImageData(150 * ratio, 200 * ratio, 100 * ratio, 120 * ratio).data;
        for (let i = 3; i < data.length; i += 4) if (data[i] !== 0) return true;
        return false;
      });
    for (let sample = 0; sample < 6; sample++) {
      expect(await painted_between(), `sample ${sample}`).toBe(false);
      await sleep(60);
    }
  });
});

interface Region {
  serial: number;
  sequence: number;
  strokes: { points: number[]; width: number }[];
  boxes: { x: number; y: number; width: number; height: number; radius: number }[];
}

describe('overlay page on a window without a compositing manager', () => {
  const regions = (stub: NativeStub) => stub.calls_of('set_overlay_region') as unknown as Region[];
  const painted = (stub: NativeStub) =>
    stub.calls_of('overlay_painted') as unknown as { serial: number; sequence: number; width: number; height: number; erased: boolean }[];

  it('paints opaquely, reports what each frame paints, and acknowledges the frame once painted', async () => {
    const stub = new NativeStub();
    stub.surface = { serial: 7, composited: false, erases: true };
    const { page, emit } = await open_overlay({}, stub);
    await run_until(async () => (await page.locator('.overlay-shaped').count()) === 1);
    const points = line(20);
    await emit('gesture-progress', { phase: 'start', points: points.slice(0, 1) });
    await emit('gesture-progress', { phase: 'update', points: points.slice(1) });
    await run_until(() => {
      const stroke = regions(stub).at(-1)?.strokes[0];
      return stroke !== undefined && stroke.points.slice(-2).join() === '328,201';
    });
    const drawn = regions(stub).at(-1)!;
    expect(drawn.serial).toBe(7);
    expect(drawn.strokes).toHaveLength(1);
    expect(drawn.strokes[0]!.points.slice(0, 2)).toEqual([100, 200]);
    expect(drawn.strokes[0]!.width).toBeLessThan(9);
    await run_until(() => painted(stub).some((call) => call.serial === 7 && call.sequence === drawn.sequence));
    // Inside the reported band every pixel is opaque: the outer stroke loses its transparency.
    expect(await page.evaluate(() => [...document.querySelectorAll('[data-testid="trail"] path')].map((path) => getComputedStyle(path).opacity))).toEqual(['1', '1', '1']);

    // A finished stroke leaves the shape at once and sheds no particles.
    await emit('gesture-progress', { phase: 'end', points: [] });
    await run_until(() => regions(stub).at(-1)?.strokes.length === 0);
    for (let i = 0; i < 5; i++) {
      expect(await particles_drawn(page)).toBe(false);
      await sleep(40);
    }

    await emit('gesture-hud', success_hud);
    await run_until(() => regions(stub).at(-1)?.boxes.length === 1);
    const card = await page.evaluate(() => {
      const element = document.querySelector<HTMLElement>('[data-testid="hud"]')!;
      const rect = element.getBoundingClientRect();
      const style = getComputedStyle(element);
      return { left: rect.left, top: rect.top, width: rect.width, height: rect.height, shadow: style.boxShadow, background: style.backgroundColor, animation: style.animationName };
    });
    const box = regions(stub).at(-1)!.boxes[0]!;
    expect(box.x).toBeCloseTo(card.left + 1, 0);
    expect(box.y).toBeCloseTo(card.top + 1, 0);
    expect(box.width).toBeCloseTo(card.width - 2, 0);
    expect(box.height).toBeCloseTo(card.height - 2, 0);
    expect(box.radius).toBeCloseTo(Math.min(40, card.height / 2) - 1, 0);
    expect(card.shadow).toBe('none');
    expect(card.background).toMatch(/^rgb\(/);
    expect(card.animation).toBe('none');
  });

  it('where painting transparent does not erase, lets a finished stroke go at once and says which frame took it off', async () => {
    const stub = new NativeStub();
    stub.surface = { serial: 4, composited: true, erases: false };
    const { page, emit } = await open_overlay({}, stub);
    await run_until(() => painted(stub).some((call) => call.serial === 4));
    expect(painted(stub)[0]).toMatchObject({ width: 800, height: 500, erased: false });
    await emit('gesture-progress', { phase: 'start', points: line(10) });
    await run_until(async () => (await trail_path(page)) !== null);
    const before = painted(stub).length;
    await emit('gesture-progress', { phase: 'end', points: [] });
    await run_until(async () => (await trail_path(page)) === null, { message: 'no fade: the trail goes with the stroke' });
    await run_until(() => painted(stub).slice(before).some((call) => call.erased));
    expect(await particles_drawn(page)).toBe(false);
    await emit('gesture-hud', success_hud);
    await run_until(async () => (await hud_text(page)) !== null);
    expect(await page.getByTestId('hud').getAttribute('class')).not.toContain('hud-animated');
  });

  it('starts from a clean frame whenever the native side hid the overlay, and says when it is painted', async () => {
    const stub = new NativeStub();
    const { page, emit } = await open_overlay({}, stub);
    await run_until(() => painted(stub).some((call) => call.serial === 1));
    await emit('gesture-progress', { phase: 'start', points: line(10) });
    await emit('gesture-progress', { phase: 'end', points: [] });
    await emit('gesture-hud', success_hud);
    await run_until(async () => (await hud_text(page)) !== null && (await particles_drawn(page)));
    await emit('overlay-surface', { serial: 2, composited: true, erases: true });
    await run_until(async () => (await hud_text(page)) === null && (await trail_path(page)) === null && !(await particles_drawn(page)));
    await run_until(() => painted(stub).some((call) => call.serial === 2));
    // A composited window shows the whole page: nothing to report.
    expect(regions(stub)).toEqual([]);
  });
});

describe('preview mode', () => {
  it('runs the settings page without the desktop application, from local storage', async () => {
    const { page } = await harness.open({ preview: true });
    await run_until(() => page.locator('.binding-card').first().isVisible(), { timeout: 10000 });
    expect(await page.locator('.binding-card .name-text').allTextContents()).toEqual([
      'Back (Preview)',
      'Forward (Preview)',
      'V Gesture (Preview)',
    ]);
    await page.getByRole('switch', { name: 'Enabled: Forward (Preview)' }).click();
    await run_until(() => page.evaluate(() => window.localStorage.getItem('vortixa.config.v3')?.includes('"enabled": false')));
    await page.getByRole('button', { name: 'Settings', exact: true }).click();
    await page.getByRole('radio', { name: 'Dark' }).click();
    await run_until(async () => (await page.evaluate(() => document.documentElement.dataset.theme)) === 'dark');
    await page.getByRole('radio', { name: '简体中文' }).click();
    await run_until(() => page.getByRole('heading', { name: '设置', level: 1 }).isVisible());
    await page.reload();
    await run_until(() => page.getByRole('button', { name: '新建手势' }).isVisible(), { timeout: 10000 });
    expect(await page.evaluate(() => document.documentElement.dataset.theme)).toBe('dark');
  });
});
