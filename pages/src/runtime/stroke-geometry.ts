import type { GesturePoint } from './types';

export function distance(a: GesturePoint, b: GesturePoint): number {
  return Math.hypot(b.x - a.x, b.y - a.y);
}

export function path_length(points: readonly GesturePoint[]): number {
  let total = 0;
  for (let i = 1; i < points.length; i++) total += distance(points[i - 1]!, points[i]!);
  return total;
}

/// Resamples a stroke to `count` points evenly spaced along its path.
export function resample(points: readonly GesturePoint[], count: number): GesturePoint[] {
  if (points.length === 0) return [];
  const total = path_length(points);
  if (total === 0) return Array.from({ length: count }, () => ({ ...points[0]! }));
  const interval = total / (count - 1);
  const source = points.map((p) => ({ x: p.x, y: p.y }));
  const result: GesturePoint[] = [{ ...source[0]! }];
  let accumulated = 0;
  for (let i = 1; i < source.length && result.length < count; i++) {
    const previous = source[i - 1]!;
    const current = source[i]!;
    const segment = distance(previous, current);
    if (segment > 0 && accumulated + segment >= interval) {
      const t = (interval - accumulated) / segment;
      const point = { x: previous.x + t * (current.x - previous.x), y: previous.y + t * (current.y - previous.y) };
      result.push(point);
      source.splice(i, 0, point);
      accumulated = 0;
    } else {
      accumulated += segment;
    }
  }
  while (result.length < count) result.push({ ...source[source.length - 1]! });
  return result;
}

export function centroid(points: readonly GesturePoint[]): GesturePoint {
  let x = 0;
  let y = 0;
  for (const p of points) {
    x += p.x;
    y += p.y;
  }
  return { x: x / points.length, y: y / points.length };
}

export interface Bounds {
  min_x: number;
  min_y: number;
  max_x: number;
  max_y: number;
  width: number;
  height: number;
}

export function bounds(points: readonly GesturePoint[]): Bounds {
  let min_x = Infinity;
  let min_y = Infinity;
  let max_x = -Infinity;
  let max_y = -Infinity;
  for (const p of points) {
    min_x = Math.min(min_x, p.x);
    min_y = Math.min(min_y, p.y);
    max_x = Math.max(max_x, p.x);
    max_y = Math.max(max_y, p.y);
  }
  return { min_x, min_y, max_x, max_y, width: max_x - min_x, height: max_y - min_y };
}

/// The angle between b - a and c - b; 0 when either vector has zero length.
export function turning_angle(a: GesturePoint, b: GesturePoint, c: GesturePoint): number {
  const ux = b.x - a.x;
  const uy = b.y - a.y;
  const vx = c.x - b.x;
  const vy = c.y - b.y;
  const lu = Math.hypot(ux, uy);
  const lv = Math.hypot(vx, vy);
  if (lu === 0 || lv === 0) return 0;
  const cos = (ux * vx + uy * vy) / (lu * lv);
  return Math.acos(Math.min(1, Math.max(-1, cos)));
}
