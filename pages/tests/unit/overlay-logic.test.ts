import { describe, expect, it } from 'vitest';
import { INITIAL_DRAWING, drawing_reducer, type DrawingState } from '../../src/lib/drawing-reducer';
import { favicon_candidates } from '../../src/lib/favicon';
import { spawn_particles, step_particle } from '../../src/lib/particles';
import { confidence_label, hud_subtitle } from '../../src/views/overlay/hud-content';
import { translator } from '../../src/i18n';

const p = (x: number, y: number) => ({ x, y });

describe('drawing reducer', () => {
  const two_strokes: DrawingState = { active: true, strokes: [[p(0, 0)], [p(5, 5)]] };
  it.each<[string, DrawingState, string, DrawingState]>([
    ['draw-start adds a stroke', INITIAL_DRAWING, 'draw-start', { active: true, strokes: [[p(1, 1)]] }],
    ['draw-update extends the last stroke', two_strokes, 'draw-update', { active: true, strokes: [[p(0, 0)], [p(5, 5), p(1, 1)]] }],
    ['draw-update before any stroke changes nothing', INITIAL_DRAWING, 'draw-update', INITIAL_DRAWING],
    ['draw-end keeps the strokes', { active: false, strokes: [[p(0, 0)]] }, 'draw-end', { active: true, strokes: [[p(0, 0)]] }],
    ['draw-clear empties but stays active', two_strokes, 'draw-clear', { active: true, strokes: [] }],
    ['draw-exit resets', two_strokes, 'draw-exit', INITIAL_DRAWING],
    ['other phases change nothing', two_strokes, 'update', two_strokes],
  ])('%s', (_name, state, phase, expected) => {
    expect(drawing_reducer(state, { phase, points: [p(1, 1)] })).toEqual(expected);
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
    ['low-confidence', '与已存手势差异较大，请按相同方向绘制'],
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
