import type { Page } from 'playwright-core';
import { afterAll, afterEach, beforeAll, describe, expect, it } from 'vitest';
import { Harness, rendered, run_until, type OpenedPage } from './support/harness';
import { NativeStub } from './support/native-stub';

const harness = new Harness();
beforeAll(() => harness.start());
afterEach(() => harness.close_pages());
afterAll(() => harness.stop());

const line = (count: number, y = 200) => Array.from({ length: count }, (_, i) => ({ x: 100 + i * 12, y: y + (i % 3) }));

async function open_overlay(options: Parameters<Harness['open']>[0] = {}, stub = new NativeStub()): Promise<OpenedPage> {
  const opened = await harness.open({ window: 'gesture-overlay', viewport: { width: 800, height: 500 }, ...options }, stub);
  await run_until(() => opened.page.evaluate(() => document.documentElement.classList.contains('overlay-document')));
  if (!options.preview) await opened.until_listening('gesture-progress', 'gesture-hud', 'overlay-surface', 'language-changed');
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
const hud_text = (page: Page) => page.evaluate(() => document.querySelector<HTMLElement>('[data-testid="hud"]')?.innerText ?? null);

/// What the overlay showed since `record_overlay`: each state the trail layer passed through (its class and whether
/// its head was drawn; "gone" once it was taken off), each particle painted (centre and radius in CSS pixels), and
/// each time the card came or went, in page time. A fade lasts under a second and particles less; a busy machine
/// can let them pass between two polls, so the tests read them from this record instead.
interface OverlayRecord {
  trail: { state: string; head: boolean; at: number }[];
  particles: { x: number; y: number; radius: number }[];
  hud: { shown: boolean; at: number }[];
}

/// Starts the record; call it before the event whose effects it is to see.
const record_overlay = (page: Page) =>
  page.evaluate(() => {
    const record: OverlayRecord = { trail: [], particles: [], hud: [] };
    (window as unknown as { __overlay: OverlayRecord }).__overlay = record;
    const trail_state = () => document.querySelector('[data-testid="trail"]')?.getAttribute('class') ?? 'gone';
    const head = () => document.querySelector('[data-testid="trail-head"]') !== null;
    const hud = () => document.querySelector('[data-testid="hud"]') !== null;
    let last_trail = { state: trail_state(), head: head(), at: performance.now() };
    let last_hud = hud();
    new MutationObserver(() => {
      const trail = { state: trail_state(), head: head(), at: performance.now() };
      if (trail.state !== last_trail.state || trail.head !== last_trail.head) record.trail.push((last_trail = trail));
      if (hud() !== last_hud) record.hud.push({ shown: (last_hud = hud()), at: performance.now() });
    }).observe(document.body, { childList: true, subtree: true, attributes: true, attributeFilter: ['class'] });
    // The particle system draws every particle as one arc on this canvas's context.
    const canvas = document.querySelector<HTMLCanvasElement>('[data-testid="particles"]')!;
    const context = canvas.getContext('2d')!;
    const arc = context.arc.bind(context);
    context.arc = (x, y, radius, ...rest) => {
      const ratio = window.devicePixelRatio || 1;
      record.particles.push({ x: x / ratio, y: y / ratio, radius: radius / ratio });
      arc(x, y, radius, ...rest);
    };
  });
const overlay_record = (page: Page) => page.evaluate(() => (window as unknown as { __overlay: OverlayRecord }).__overlay);
/// Waits until the record shows what `seen` asks for, and returns the record.
const until_recorded = (page: Page, seen: (record: OverlayRecord) => boolean, message: string, timeout = 5000) =>
  run_until(async () => {
    const record = await overlay_record(page);
    return seen(record) ? record : null;
  }, { message, timeout }) as Promise<OverlayRecord>;
const dissolved = (record: OverlayRecord) => record.trail.some((t) => t.state.includes('dissolving'));
/// The trail dissolved and was then taken off: its fade is over.
const faded = (record: OverlayRecord) => {
  const start = record.trail.findIndex((t) => t.state.includes('dissolving'));
  return start >= 0 && record.trail.slice(start).some((t) => t.state === 'gone');
};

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
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'end', points: [] });
    const record = await until_recorded(page, (r) => dissolved(r) && r.particles.length > 0, 'dissolving trail and particles');
    expect(record.trail.find((t) => t.state.includes('dissolving'))!.head).toBe(false);
    await run_until(async () => (await trail_path(page)) === null, { message: 'trail removed after the fade' });
    await run_until(async () => !(await particles_drawn(page)), { message: 'particles cleared' });
  });

  it.each([
    ['cancel', 'cancel', line(10)],
    ['an end with a single point', 'end', line(1)],
  ])('fades without particles on %s', async (_name, phase, points) => {
    const { page, emit } = await open_overlay();
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'start', points });
    await emit('gesture-progress', { phase, points: [] });
    const record = await until_recorded(page, faded, 'the trail dissolved, then was taken off');
    expect(record.particles).toEqual([]);
  });

  it('shows no particles and no entry animation when reduced motion is preferred', async () => {
    const { page, emit } = await open_overlay({ reduced_motion: true });
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'start', points: line(15) });
    await emit('gesture-progress', { phase: 'end', points: [] });
    const record = await until_recorded(page, faded, 'the trail dissolved, then was taken off');
    expect(record.particles).toEqual([]);
    await emit('gesture-hud', success_hud);
    await run_until(async () => (await hud_text(page)) !== null);
    expect(await page.getByTestId('hud').getAttribute('class')).not.toContain('hud-animated');
  });

  it('shows the HUD for 1.8 seconds with the confidence meter, and drops a HUD during a stroke', async () => {
    const { page, emit } = await open_overlay();
    // Times in page clock, measured from the moment the event arrives, so that a slow machine does not blur them.
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'start', points: line(3) });
    await emit('gesture-hud', success_hud);
    await emit('gesture-progress', { phase: 'end', points: line(3) });
    const sent = await page.evaluate((hud) => {
      const at = performance.now();
      (window as unknown as { __vortixaEmit: (e: string, p: unknown) => void }).__vortixaEmit('gesture-hud', hud);
      return at;
    }, success_hud);
    await run_until(async () => (await hud_text(page))?.includes('Back (Swipe Left)'));
    expect(await page.getByRole('img', { name: 'Confidence 93%' }).getAttribute('title')).toBe('Confidence 93%');
    const record = await until_recorded(page, (r) => r.hud.length >= 2 && r.trail.at(-1)?.state === 'gone', 'HUD and trail removed', 8000);
    // The card sent during the stroke never showed: the first card is the one sent after it.
    expect(record.hud[0]!.shown).toBe(true);
    expect(record.hud[0]!.at).toBeGreaterThanOrEqual(sent);
    expect(record.hud[1]!.shown).toBe(false);
    expect(record.hud[1]!.at - sent).toBeGreaterThanOrEqual(1790);
    // The HUD cancelled the stroke's 900 ms fade: the trail goes with the card.
    expect(record.trail.at(-1)!.at - sent).toBeGreaterThanOrEqual(1790);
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

  it('puts the card on its own display of an overlay that spans two', async () => {
    // The window as two displays of 400 x 500 side by side; the card belongs to the right one. Without the entry
    // animation the card is where it stays at once.
    const { page, emit } = await open_overlay({ reduced_motion: true });
    const card_box = () =>
      page.evaluate(() => {
        const box = document.querySelector('[data-testid="hud"]')!.getBoundingClientRect();
        return { centre: box.left + box.width / 2, top: box.top, left: box.left, right: box.right };
      });
    await emit('gesture-hud', { ...success_hud, display: { x: 400, y: 0, width: 400, height: 500 } });
    await run_until(async () => (await hud_text(page)) !== null);
    const on_right = await card_box();
    expect(on_right.centre).toBeCloseTo(600, 0);
    expect(on_right.top).toBeCloseTo(70, 0);
    expect(on_right.left).toBeGreaterThanOrEqual(400);
    expect(on_right.right).toBeLessThanOrEqual(800);
    // A card without a display is centred in the window, as before.
    await emit('gesture-hud', { ...success_hud, title: 'Forward' });
    await run_until(async () => (await hud_text(page))?.includes('Forward'));
    expect((await card_box()).centre).toBeCloseTo(400, 0);
  });

  it('shows its part of a trail that crosses from one display onto the next, and the card once, on its display', async () => {
    // Two displays of 400 x 500 side by side, the overlay one window on each, both fed the same events; the
    // second window's page knows it is the second surface. Shaped, so each reports what it paints.
    const surfaces = { serial: 5, composited: false, erases: true, origins: [{ x: 0, y: 0 }, { x: 400, y: 0 }] };
    const open_surface = async (index: number) => {
      const stub = new NativeStub();
      stub.surface = surfaces;
      const opened = await harness.open({ window: 'gesture-overlay', viewport: { width: 400, height: 500 }, reduced_motion: true, fresh: true }, stub);
      await opened.page.addInitScript((surface) => {
        if (surface > 0) (window as unknown as { __VORTIXA_OVERLAY_SURFACE__: number }).__VORTIXA_OVERLAY_SURFACE__ = surface;
      }, index);
      await opened.page.reload();
      await opened.until_listening('gesture-progress', 'gesture-hud', 'overlay-surface');
      await run_until(async () => (await opened.page.locator('.overlay-shaped').count()) === 1);
      return opened;
    };
    const pages = [await open_surface(0), await open_surface(1)];
    const across = Array.from({ length: 21 }, (_, i) => ({ x: 100 + i * 30, y: 200 }));
    for (const { emit } of pages) {
      await emit('gesture-progress', { phase: 'start', points: across.slice(0, 1) });
      await emit('gesture-progress', { phase: 'update', points: across.slice(1) });
    }
    const last_stroke = (stub: NativeStub) => {
      const calls = stub.calls_of('set_overlay_region') as unknown as (Region & { surface?: number })[];
      return calls.at(-1);
    };
    const ends_at = (stub: NativeStub, x: number) => last_stroke(stub)?.strokes[0]?.points.slice(-2).join() === `${x},200`;
    await run_until(() => ends_at(pages[0]!.stub, 700) && ends_at(pages[1]!.stub, 300), { message: 'both surfaces drew the whole trail' });
    expect(last_stroke(pages[0]!.stub)!.strokes[0]!.points.slice(0, 2)).toEqual([100, 200]);
    expect(last_stroke(pages[1]!.stub)!.strokes[0]!.points.slice(0, 2)).toEqual([-300, 200]);
    expect(last_stroke(pages[0]!.stub)!.surface).toBeUndefined();
    expect(last_stroke(pages[1]!.stub)!.surface).toBe(1);
    expect(await trail_path(pages[1]!.page)).toMatch(/^M-300\.0 200\.0/);
    await run_until(() => pages[1]!.stub.calls_of('overlay_painted').some((call) => call.surface === 1), { message: 'the second surface acknowledged a frame' });

    // The stroke began on the second display: its card shows there, in that display's centre, and only there.
    for (const { emit } of pages) {
      await emit('gesture-progress', { phase: 'end', points: [] });
      await emit('gesture-hud', { ...success_hud, display: { x: 400, y: 0, width: 400, height: 500 } });
    }
    await run_until(async () => (await hud_text(pages[1]!.page)) !== null, { message: 'the card on the second display' });
    const box = await pages[1]!.page.evaluate(() => {
      const rect = document.querySelector('[data-testid="hud"]')!.getBoundingClientRect();
      return rect.left + rect.width / 2;
    });
    expect(box).toBeCloseTo(200, 0);
    expect(await hud_text(pages[0]!.page)).toBeNull();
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
    await rendered(page);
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
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'draw-exit', points: [] });
    await run_until(async () => (await strokes()) === 0);
    await until_recorded(page, (r) => r.particles.length > 0, 'particles');
    await run_until(async () => !(await particles_drawn(page)), { message: 'particles cleared' });
  });

  it('dissolves separate highlighter strokes separately, with no particles along the jump between them', async () => {
    const { page, emit } = await open_overlay();
    const across = (y: number) => Array.from({ length: 21 }, (_, i) => ({ x: 100 + i * 10, y }));
    for (const y of [100, 420]) {
      await emit('gesture-progress', { phase: 'draw-start', points: across(y).slice(0, 1) });
      await emit('gesture-progress', { phase: 'draw-update', points: across(y).slice(1) });
      await emit('gesture-progress', { phase: 'draw-end', points: [] });
    }
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'draw-exit', points: [] });
    await until_recorded(page, (r) => r.particles.length > 0, 'particles');
    await run_until(async () => !(await particles_drawn(page)), { message: 'particles cleared' });
    // The jump from the end of the first stroke (300, 100) to the start of the second (100, 420) crosses this box;
    // the strokes' own particles drift less than 70 pixels from them. Every particle of the whole dissolve counts.
    const { particles } = await overlay_record(page);
    const between = particles.filter((p) => p.x + p.radius > 150 && p.x - p.radius < 250 && p.y + p.radius > 200 && p.y - p.radius < 320);
    expect(between).toEqual([]);
    expect(particles.some((p) => p.y < 200) && particles.some((p) => p.y > 320)).toBe(true);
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
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'end', points: [] });
    await run_until(() => regions(stub).at(-1)?.strokes.length === 0);
    expect((await until_recorded(page, faded, 'the trail dissolved, then was taken off')).particles).toEqual([]);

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
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'end', points: [] });
    await run_until(async () => (await trail_path(page)) === null, { message: 'no fade: the trail goes with the stroke' });
    await run_until(() => painted(stub).slice(before).some((call) => call.erased));
    await rendered(page);
    const record = await overlay_record(page);
    expect(record.trail.map((t) => t.state)).toEqual(['gone']);
    expect(record.particles).toEqual([]);
    await emit('gesture-hud', success_hud);
    await run_until(async () => (await hud_text(page)) !== null);
    expect(await page.getByTestId('hud').getAttribute('class')).not.toContain('hud-animated');
  });

  it('starts from a clean frame whenever the native side hid the overlay, and says when it is painted', async () => {
    const stub = new NativeStub();
    const { page, emit } = await open_overlay({}, stub);
    await run_until(() => painted(stub).some((call) => call.serial === 1));
    await record_overlay(page);
    await emit('gesture-progress', { phase: 'start', points: line(10) });
    await emit('gesture-progress', { phase: 'end', points: [] });
    await emit('gesture-hud', success_hud);
    await until_recorded(page, (r) => r.hud.some((h) => h.shown) && r.particles.length > 0, 'card and particles');
    const painted_before_hide = await page.evaluate(() => {
      const count = (window as unknown as { __overlay: OverlayRecord }).__overlay.particles.length;
      (window as unknown as { __vortixaEmit: (e: string, p: unknown) => void }).__vortixaEmit('overlay-surface', { serial: 2, composited: true, erases: true });
      return count;
    });
    await run_until(async () => (await hud_text(page)) === null && (await trail_path(page)) === null && !(await particles_drawn(page)));
    await rendered(page);
    // No particle was painted once the overlay had hidden.
    expect((await overlay_record(page)).particles.length).toBe(painted_before_hide);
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
