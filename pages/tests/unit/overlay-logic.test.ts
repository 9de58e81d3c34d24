import { describe, expect, it } from 'vitest';
import { DEFAULT_PEN, INITIAL_DRAWING, as_pen, drawing_reducer, type DrawingState } from '../../src/lib/drawing-reducer';
import { favicon_candidates } from '../../src/lib/favicon';
import { spawn_particles, step_particle } from '../../src/lib/particles';
import { card_position, confidence_label, hud_subtitle } from '../../src/views/overlay/hud-content';
import { translator } from '../../src/i18n';
import { TRAIL_SHAPE_WIDTH, as_state, painted_card, painted_stroke } from '../../src/views/overlay/overlay-surface';
import { HUD_MS, card_in_window, hud_duration, points_in_window } from '../../src/views/overlay/overlay-engine';
import type { GestureHudEvent } from '../../src/runtime/types';

const p = (x: number, y: number) => ({ x, y });

describe('drawing reducer', () => {
  const yellow = { colour: '#facc15', width: 9 };
  const two_strokes: DrawingState = { active: true, strokes: [[p(0, 0)], [p(5, 5)]], pens: [DEFAULT_PEN, yellow] };
  it.each<[string, DrawingState, string, DrawingState]>([
    ['draw-start adds a stroke with the pen', INITIAL_DRAWING, 'draw-start', { active: true, strokes: [[p(1, 1)]], pens: [yellow] }],
    [
      'draw-update extends the last stroke',
      two_strokes,
      'draw-update',
      { active: true, strokes: [[p(0, 0)], [p(5, 5), p(1, 1)]], pens: [DEFAULT_PEN, yellow] },
    ],
    ['draw-update before any stroke changes nothing', INITIAL_DRAWING, 'draw-update', INITIAL_DRAWING],
    [
      'draw-end keeps the strokes',
      { active: false, strokes: [[p(0, 0)]], pens: [DEFAULT_PEN] },
      'draw-end',
      { active: true, strokes: [[p(0, 0)]], pens: [DEFAULT_PEN] },
    ],
    ['draw-undo takes back the last stroke and its pen', two_strokes, 'draw-undo', { active: true, strokes: [[p(0, 0)]], pens: [DEFAULT_PEN] }],
    ['draw-undo with nothing drawn changes nothing', { active: true, strokes: [], pens: [] }, 'draw-undo', { active: true, strokes: [], pens: [] }],
    ['draw-clear empties but stays active', two_strokes, 'draw-clear', { active: true, strokes: [], pens: [] }],
    ['draw-exit resets', two_strokes, 'draw-exit', INITIAL_DRAWING],
    ['other phases change nothing', two_strokes, 'update', two_strokes],
  ])('%s', (_name, state, phase, expected) => {
    expect(drawing_reducer(state, { phase, points: [p(1, 1)] }, yellow)).toEqual(expected);
  });

  it.each<[string, unknown, ReturnType<typeof as_pen>]>([
    ['the default ink', { colour: 'gradient', width: 4.5 }, DEFAULT_PEN],
    ['a colour', { colour: '#22C55E', width: 9 }, { colour: '#22C55E', width: 9 }],
    ['a colour that is no colour', { colour: 'url(x)', width: 9 }, null],
    ['no width', { colour: '#22c55e', width: 0 }, null],
    ['nothing', null, null],
  ])('takes a pen from the native side: %s', (_name, payload, expected) => {
    expect(as_pen(payload)).toEqual(expected);
  });

  it('never mutates the previous state', () => {
    const before = JSON.stringify(two_strokes);
    drawing_reducer(two_strokes, { phase: 'draw-update', points: [p(9, 9)] });
    expect(JSON.stringify(two_strokes)).toBe(before);
  });
});

describe('favicon candidates', () => {
  it.each([
    ['', []],
    ['   ', []],
    ['localhost:3000', []],
    ['example.com/path', ['https://example.com/favicon.ico']],
    ['http://example.com:8080/a?b', ['http://example.com:8080/favicon.ico']],
    [
      ' https://docs.github.com/en ',
      ['https://docs.github.com/favicon.ico', 'https://github.com/favicon.ico', 'https://www.github.com/favicon.ico'],
    ],
    ['https://www.google.com', ['https://www.google.com/favicon.ico', 'https://google.com/favicon.ico']],
    ['https://exa mple.com', []],
  ])('%j', (address, expected) => {
    expect(favicon_candidates(address)).toEqual(expected);
  });
});

describe('HUD content', () => {
  const t = translator('zh');
  it.each([
    ['low-confidence', '与已存手势差异较大'],
    ['ambiguous-candidates', '与已有手势相似度过高，建议调整形状'],
    ['stroke-too-short', '轨迹过短，请画长一些'],
    ['no-candidates', '未开启任何可识别手势'],
    ['no-valid-templates', '未开启任何可识别手势'],
    ['Match: 93%', 'Match: 93%'],
  ])('subtitle %s', (code, text) => {
    expect(hud_subtitle(code, t)).toBe(text);
  });

  it('labels the meter with the rounded, clamped confidence', () => {
    expect(confidence_label('Confidence', 0.926)).toBe('Confidence 93%');
    expect(confidence_label('Confidence', 1.4)).toBe('Confidence 100%');
    expect(confidence_label('匹配度', -1)).toBe('匹配度 0%');
  });
});

describe('particles', () => {
  it('spawns along every segment and bursts 28 at the last point', () => {
    let n = 0;
    const fixed = () => ((n++ * 0.37) % 1);
    const particles = spawn_particles([p(0, 0), p(35, 0)], fixed);
    // 11 steps (0..10) of 2..4 particles, then the burst.
    expect(particles.length).toBeGreaterThanOrEqual(11 * 2 + 28);
    expect(particles.length).toBeLessThanOrEqual(11 * 4 + 28);
  });

  it('fades every particle out within its life', () => {
    const [particle] = spawn_particles([p(0, 0)], () => 0.5);
    let frames = 0;
    while (step_particle(particle!) !== null) frames++;
    expect(frames).toBeLessThan(particle!.max_life);
  });
});

describe('overlay surface shapes', () => {
  it.each<[string, { x: number; y: number }[], number[]]>([
    ['a single point stays a dot', [p(3, 4)], [3, 4]],
    ['two points stay a line', [p(0, 0), p(10, 0)], [0, 0, 10, 0]],
    ['jitter thinner than the smoothing collapses to its ends', [p(0, 0), p(1, 0.5), p(2, 0)], [0, 0, 2, 0]],
    ['a long line is followed every 6 pixels, as the smooth path is', [p(0, 0), p(15, 0), p(30, 0)], [0, 0, 6, 0, 12, 0, 18, 0, 24, 0, 30, 0]],
  ])('%s', (_name, points, expected) => {
    const stroke = painted_stroke(points, TRAIL_SHAPE_WIDTH);
    expect(stroke.width).toBe(TRAIL_SHAPE_WIDTH);
    expect(stroke.points).toEqual(expected);
  });

  it('takes the card less its outermost pixel, with corners no rounder than the card can be', () => {
    expect(painted_card({ left: 100.25, top: 50, width: 200, height: 52 }, 40)).toEqual({
      x: 101.3,
      y: 51,
      width: 198,
      height: 50,
      radius: 25,
    });
  });
});

describe('card duration', () => {
  const card = { status: 'error' as const, title: 'Open', subtitle: 'Launcher failed', action: null, score: null, confidence: 0 };
  it.each([
    ['the native side says how long', { durationMs: 6400 }, 6400],
    ['without a duration, the glance time', {}, HUD_MS],
    ['a duration that is no time, the glance time', { durationMs: -5 }, HUD_MS],
  ])('%s', (_name, extra, expected) => {
    expect(hud_duration({ ...card, ...extra })).toBe(expected);
  });
});

describe('card position', () => {
  it('centres the card on its display, 14 % down, no wider than the display allows', () => {
    expect(card_position({ x: 1280, y: 0, width: 1024, height: 768 })).toEqual({
      left: '1792px',
      top: '108px',
      maxWidth: '520px',
    });
    expect(card_position({ x: -1024, y: 200, width: 400, height: 300 })).toEqual({
      left: '-824px',
      top: '242px',
      maxWidth: '352px',
    });
  });

  it.each([
    ['no display', undefined],
    ['an empty display', { x: 0, y: 0, width: 0, height: 768 }],
    ['a display that is not a number', { x: Number.NaN, y: 0, width: 1024, height: 768 }],
  ])('leaves the card to the style sheet with %s', (_name, display) => {
    expect(card_position(display)).toBeUndefined();
  });
});

describe('overlay surfaces per display', () => {
  // Two displays of 1280 x 800 side by side, the overlay one surface on each.
  const state = { serial: 3, composited: true, erases: false, origins: [p(0, 0), p(1280, 0)] };
  const size = { width: 1280, height: 800 };
  const card: GestureHudEvent = { status: 'success', title: 'Back', subtitle: null, action: null, score: null, confidence: 0 };

  it('takes its own origin of the surface state, else the corner', () => {
    expect(as_state(state, 1)).toEqual({ serial: 3, composited: true, erases: false, origin: p(1280, 0) });
    expect(as_state(state, 0)?.origin).toEqual(p(0, 0));
    expect(as_state({ ...state, origins: undefined }, 1)?.origin).toEqual(p(0, 0));
    expect(as_state({ ...state, origins: [p(0, 0), { x: 'left', y: 0 }] }, 1)?.origin).toEqual(p(0, 0));
  });

  it('draws the part of a trail that crossed onto its display where it lies there', () => {
    const trail = [p(1200, 300), p(1300, 310), p(1500, 320)];
    expect(points_in_window(trail, p(1280, 0))).toEqual([p(-80, 300), p(20, 310), p(220, 320)]);
    expect(points_in_window(trail, p(0, 0))).toBe(trail);
  });

  const own_display = { x: 0, y: 0, width: 1280, height: 800 };
  it.each([
    ['the card of the first display on the first surface', 0, p(0, 0), own_display],
    ['the card of the second display on the second surface', 1280, p(1280, 0), own_display],
    ['no card of the second display on the first surface', 1280, p(0, 0), null],
    ['no card of the first display on the second surface', 0, p(1280, 0), null],
  ] as const)('shows %s', (_name, home, origin, expected) => {
    const shown = card_in_window({ ...card, display: { x: home, y: 0, width: 1280, height: 800 } }, origin, size, origin.x === 0);
    expect(shown?.display ?? null).toEqual(expected);
  });

  it('centres a card without a display on the first surface only', () => {
    expect(card_in_window(card, p(0, 0), size, true)).toBe(card);
    expect(card_in_window(card, p(1280, 0), size, false)).toBeNull();
  });
});
