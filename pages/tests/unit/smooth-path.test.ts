import { describe, expect, it } from 'vitest';
import { cut_corners, respace_points, smooth_path, thin_points } from '../../src/lib/smooth-path';
import type { GesturePoint } from '../../src/runtime/types';

const line = (from: GesturePoint, to: GesturePoint, count: number): GesturePoint[] =>
  Array.from({ length: count }, (_, i) => ({
    x: from.x + ((to.x - from.x) * i) / (count - 1),
    y: from.y + ((to.y - from.y) * i) / (count - 1),
  }));

const commands = (path: string) => path.split(' ').filter((part) => /^[MLQ]/.test(part)).map((part) => part[0]);

describe('smooth path', () => {
  it.each([
    ['no points', [], ''],
    ['one point', [{ x: 1, y: 1 }], ''],
    ['two points', [{ x: 1, y: 2 }, { x: 30.25, y: 40 }], 'M1.0 2.0 L30.3 40.0'],
  ])('%s', (_name, points, expected) => {
    expect(smooth_path(points)).toBe(expected);
  });

  it('draws jitter that thins to two points as a straight line from the first to the last point', () => {
    const points = [{ x: 0, y: 0 }, { x: 0.5, y: 0.2 }, { x: 1, y: 0.1 }, { x: 1.2, y: 0 }];
    expect(smooth_path(points)).toBe('M0.0 0.0 L1.2 0.0');
  });

  it('prints every coordinate with one decimal and starts and ends at the stroke ends', () => {
    const path = smooth_path(line({ x: 10, y: 10 }, { x: 110, y: 60 }, 40));
    expect(path.startsWith('M10.0 10.0')).toBe(true);
    expect(path.endsWith('L110.0 60.0')).toBe(true);
    for (const number of path.match(/-?\d+(\.\d+)?/g)!) expect(number).toMatch(/^-?\d+\.\d$/);
  });

  it('passes through the vertex of a sharp corner instead of rounding it off', () => {
    const points = [...line({ x: 0, y: 0 }, { x: 100, y: 0 }, 30), ...line({ x: 100, y: 0 }, { x: 100, y: 100 }, 30).slice(1)];
    const path = smooth_path(points);
    expect(path).toMatch(/ 100\.0 0\.0 /);
    expect(commands(path)).toContain('Q');
    const rounded = path.match(/-?\d+\.\d -?\d+\.\d/g)!.map((pair) => pair.split(' ').map(Number));
    expect(rounded.filter(([x, y]) => x! > 97 && x! < 100 && y! > 0.5)).toEqual([]);
  });
});

describe('thinning', () => {
  it('drops points closer than 2.5 to the last kept point unless they mark a clear turn', () => {
    const points = [{ x: 0, y: 0 }, { x: 1, y: 0 }, { x: 2, y: 0 }, { x: 3, y: 0 }, { x: 4, y: 0 }, { x: 6, y: 0 }];
    expect(thin_points(points)).toEqual([{ x: 0, y: 0 }, { x: 3, y: 0 }, { x: 6, y: 0 }]);
    const turn = [{ x: 0, y: 0 }, { x: 1.5, y: 0 }, { x: 1.5, y: 1.5 }, { x: 1.5, y: 10 }];
    expect(thin_points(turn)).toContainEqual({ x: 1.5, y: 0 });
  });

  it('lets a last point close to the last kept point replace it', () => {
    const points = [{ x: 0, y: 0 }, { x: 5, y: 0 }, { x: 5.3, y: 0 }];
    expect(thin_points(points)).toEqual([{ x: 0, y: 0 }, { x: 5.3, y: 0 }]);
  });
});

describe('re-spacing', () => {
  it('emits a point every 6 units and carries the remainder across segments', () => {
    const result = respace_points([{ x: 0, y: 0 }, { x: 4, y: 0 }, { x: 21, y: 0 }]);
    expect(result.map((p) => p.x)).toEqual([0, 6, 12, 18, 21]);
  });

  it('keeps the vertex of a sharp turn and restarts the spacing there', () => {
    const result = respace_points([{ x: 0, y: 0 }, { x: 10, y: 0 }, { x: 10, y: 10 }]);
    expect(result).toEqual([
      { x: 0, y: 0 },
      { x: 6, y: 0 },
      { x: 10, y: 0 },
      { x: 10, y: 6 },
      { x: 10, y: 10 },
    ]);
  });

  it('replaces the last emitted point when the end is within 2 of it', () => {
    expect(respace_points([{ x: 0, y: 0 }, { x: 13, y: 0 }]).map((p) => p.x)).toEqual([0, 6, 13]);
  });
});

describe('corner cutting', () => {
  it('replaces each segment by its quarter points on gentle bends', () => {
    const result = cut_corners([{ x: 0, y: 0 }, { x: 8, y: 0 }, { x: 16, y: 2 }]);
    expect(result).toEqual([
      { x: 0, y: 0 },
      { x: 2, y: 0 },
      { x: 6, y: 0 },
      { x: 10, y: 0.5 },
      { x: 14, y: 1.5 },
      { x: 16, y: 2 },
    ]);
  });

  it('keeps the vertex of a sharp turn', () => {
    const result = cut_corners([{ x: 0, y: 0 }, { x: 8, y: 0 }, { x: 8, y: 8 }]);
    expect(result.filter((p) => p.x === 8 && p.y === 0)).toHaveLength(2);
  });
});
