// Turns a raw pointer path into smooth SVG path data: thin out jitter, re-space evenly, cut corners twice, then
// join the points with quadratic curves, keeping sharp turns sharp.
import { distance, turning_angle } from '../runtime/stroke-geometry';
import type { GesturePoint } from '../runtime/types';

const SHARP_TURN = 1.15;
const SPACING = 6;

const fmt = (value: number) => value.toFixed(1);
const pt = (p: GesturePoint) => `${fmt(p.x)} ${fmt(p.y)}`;
const straight = (a: GesturePoint, b: GesturePoint) => `M${pt(a)} L${pt(b)}`;
const lerp = (a: GesturePoint, b: GesturePoint, t: number) => ({ x: a.x + (b.x - a.x) * t, y: a.y + (b.y - a.y) * t });

/// Drops points that add only jitter: closer than 2.5 to the last kept point, unless they mark a clear turn.
export function thin_points(points: readonly GesturePoint[]): GesturePoint[] {
  const kept: GesturePoint[] = [points[0]!];
  for (let i = 1; i < points.length - 1; i++) {
    const m = points[i]!;
    const next = points[i + 1]!;
    const last = kept[kept.length - 1]!;
    const dm = distance(last, m);
    if (dm >= 2.5 || (dm >= 1 && distance(m, next) >= 1 && turning_angle(last, m, next) > 0.95)) kept.push(m);
  }
  const end = points[points.length - 1]!;
  if (distance(kept[kept.length - 1]!, end) > 0.6) kept.push(end);
  else if (kept.length > 1) kept[kept.length - 1] = end;
  return kept;
}

/// Emits a point every 6 units along the path, keeping the vertices of sharp turns.
export function respace_points(points: readonly GesturePoint[]): GesturePoint[] {
  const path: GesturePoint[] = [];
  for (const p of points) {
    if (path.length === 0 || distance(path[path.length - 1]!, p) > 0) path.push(p);
  }
  const emitted: GesturePoint[] = [path[0]!];
  let accumulated = 0;
  for (let i = 0; i + 1 < path.length; i++) {
    const a = path[i]!;
    const b = path[i + 1]!;
    if (i > 0 && turning_angle(path[i - 1]!, a, b) > SHARP_TURN) {
      if (distance(emitted[emitted.length - 1]!, a) > 1.5) emitted.push(a);
      accumulated = 0;
    }
    const length = distance(a, b);
    let position = 0;
    while (accumulated + (length - position) >= SPACING) {
      position += SPACING - accumulated;
      emitted.push(lerp(a, b, position / length));
      accumulated = 0;
    }
    accumulated += length - position;
  }
  const end = path[path.length - 1]!;
  if (distance(emitted[emitted.length - 1]!, end) > 2) emitted.push(end);
  else emitted[emitted.length - 1] = end;
  return emitted;
}

const turn_at = (points: readonly GesturePoint[], i: number) =>
  i <= 0 || i >= points.length - 1 ? 0 : turning_angle(points[i - 1]!, points[i]!, points[i + 1]!);

/// One pass of corner cutting; vertices of sharp turns are kept so corners stay crisp.
export function cut_corners(points: readonly GesturePoint[]): GesturePoint[] {
  const out: GesturePoint[] = [points[0]!];
  for (let j = 0; j + 1 < points.length; j++) {
    const c = points[j]!;
    const r = points[j + 1]!;
    if (turn_at(points, j) > SHARP_TURN) out.push(c);
    out.push(lerp(c, r, 0.25), lerp(c, r, 0.75));
    if (turn_at(points, j + 1) > SHARP_TURN) out.push(r);
  }
  out.push(points[points.length - 1]!);
  return out;
}

export function smooth_path(points: readonly GesturePoint[]): string {
  if (points.length < 2) return '';
  const first = points[0]!;
  const last = points[points.length - 1]!;
  if (points.length === 2) return straight(first, last);

  const thinned = thin_points(points);
  if (thinned.length <= 2) return straight(first, last);
  let smoothed = respace_points(thinned);
  if (smoothed.length <= 2) return straight(first, last);
  for (let pass = 0; pass < 2 && smoothed.length > 2; pass++) smoothed = cut_corners(smoothed);

  const parts = [`M${pt(smoothed[0]!)}`];
  for (let i = 1; i < smoothed.length - 1; i++) {
    const r = smoothed[i]!;
    const m = lerp(r, smoothed[i + 1]!, 0.5);
    if (turn_at(smoothed, i) > SHARP_TURN) parts.push(`L${pt(r)}`, `L${pt(m)}`);
    else parts.push(`Q${pt(r)} ${pt(m)}`);
  }
  parts.push(`L${pt(smoothed[smoothed.length - 1]!)}`);
  return parts.join(' ');
}
