// The gesture-similarity estimate used when the pages run without the desktop application.
import type { GestureBinding, GestureConflict, GesturePoint } from './types';
import { bounds, centroid, path_length, resample } from './stroke-geometry';

const SAMPLE_COUNT = 64;
const SCALE_SIZE = 250;
const MIN_PATH_LENGTH = 25;
const DUPLICATE_THRESHOLD = 0.96;
const SIMILAR_THRESHOLD = 0.88;

const clamp01 = (value: number) => Math.min(1, Math.max(0, value));

/// Resampled to 64 points, scaled so the larger side is 250 and centred on the centroid; null when the
/// stroke is too short to compare.
export function prepare_stroke(points: readonly GesturePoint[]): GesturePoint[] | null {
  if (points.length < 2 || path_length(points) < MIN_PATH_LENGTH) return null;
  const sampled = resample(points, SAMPLE_COUNT);
  const box = bounds(sampled);
  const scale = SCALE_SIZE / Math.max(box.width, box.height, 1e-6);
  const scaled = sampled.map((p) => ({ x: p.x * scale, y: p.y * scale }));
  const c = centroid(scaled);
  return scaled.map((p) => ({ x: p.x - c.x, y: p.y - c.y }));
}

function rotate(points: readonly GesturePoint[], radians: number): GesturePoint[] {
  const c = centroid(points);
  const cos = Math.cos(radians);
  const sin = Math.sin(radians);
  return points.map((p) => {
    const dx = p.x - c.x;
    const dy = p.y - c.y;
    return { x: c.x + dx * cos - dy * sin, y: c.y + dx * sin + dy * cos };
  });
}

function position_score(a: readonly GesturePoint[], b: readonly GesturePoint[]): number {
  let total = 0;
  for (let i = 0; i < a.length; i++) total += Math.hypot(a[i]!.x - b[i]!.x, a[i]!.y - b[i]!.y);
  return clamp01(1 - total / a.length / (Math.hypot(SCALE_SIZE, SCALE_SIZE) / 2));
}

function direction_score(a: readonly GesturePoint[], b: readonly GesturePoint[]): number {
  let total = 0;
  let count = 0;
  for (let i = 1; i < a.length; i++) {
    const ax = a[i]!.x - a[i - 1]!.x;
    const ay = a[i]!.y - a[i - 1]!.y;
    const bx = b[i]!.x - b[i - 1]!.x;
    const by = b[i]!.y - b[i - 1]!.y;
    const la = Math.hypot(ax, ay);
    const lb = Math.hypot(bx, by);
    if (la === 0 || lb === 0) continue;
    total += (ax * bx + ay * by) / (la * lb);
    count++;
  }
  return count === 0 ? 0 : (total / count + 1) / 2;
}

interface ShapeDescriptor {
  aspect: number;
  straightness: number;
  turning: number;
}

function wrap_angle(angle: number): number {
  let a = angle;
  while (a > Math.PI) a -= 2 * Math.PI;
  while (a < -Math.PI) a += 2 * Math.PI;
  return a;
}

export function shape_descriptor(points: readonly GesturePoint[]): ShapeDescriptor {
  const box = bounds(points);
  const aspect = Math.max(box.width, 1e-6) / Math.max(box.height, 1e-6);
  const length = path_length(points);
  const first = points[0]!;
  const last = points[points.length - 1]!;
  const straightness = length === 0 ? 1 : Math.hypot(last.x - first.x, last.y - first.y) / length;
  let turning = 0;
  for (let i = 2; i < points.length; i++) {
    const a1 = Math.atan2(points[i - 1]!.y - points[i - 2]!.y, points[i - 1]!.x - points[i - 2]!.x);
    const a2 = Math.atan2(points[i]!.y - points[i - 1]!.y, points[i]!.x - points[i - 1]!.x);
    turning += wrap_angle(a2 - a1);
  }
  return { aspect, straightness, turning: turning / (2 * Math.PI) };
}

function shape_score(a: ShapeDescriptor, b: ShapeDescriptor): number {
  return (
    0.5 * Math.exp(-Math.abs(Math.log(a.aspect / b.aspect))) +
    0.25 * clamp01(1 - Math.abs(a.straightness - b.straightness)) +
    0.25 * clamp01(1 - Math.abs(a.turning - b.turning) / 1.5)
  );
}

/// Best score over rotations of the draft between -15 and +15 degrees.
export function stroke_similarity(draft: readonly GesturePoint[], other: readonly GesturePoint[]): number {
  const other_shape = shape_descriptor(other);
  let best = 0;
  for (let degrees = -15; degrees <= 15; degrees++) {
    const rotated = rotate(draft, (degrees * Math.PI) / 180);
    const score =
      0.55 * position_score(rotated, other) +
      0.3 * direction_score(rotated, other) +
      0.15 * shape_score(shape_descriptor(rotated), other_shape);
    best = Math.max(best, score);
  }
  return clamp01(best);
}

const NONE: GestureConflict = { level: 'none', bindingId: null, bindingName: null, confidence: 0 };

export function estimate_conflict(draft: GestureBinding, bindings: readonly GestureBinding[]): GestureConflict {
  const raw = draft.template?.rawPoints ?? [];
  if (raw.length < 2) return NONE;
  const prepared_draft = prepare_stroke(raw);
  let best: { binding: GestureBinding; score: number } | null = null;
  for (const binding of bindings) {
    if (binding.id === draft.id || !binding.template) continue;
    const { rawPoints, normalizedPoints } = binding.template;
    const prepared_other =
      prepare_stroke(rawPoints) ?? (normalizedPoints.length === SAMPLE_COUNT ? prepare_stroke(normalizedPoints) : null);
    if (!prepared_draft || !prepared_other) continue;
    const score = stroke_similarity(prepared_draft, prepared_other);
    if (!best || score > best.score) best = { binding, score };
  }
  if (!best) return NONE;
  if (best.score >= DUPLICATE_THRESHOLD || best.score >= SIMILAR_THRESHOLD) {
    return {
      level: best.score >= DUPLICATE_THRESHOLD ? 'duplicate' : 'similar',
      bindingId: best.binding.id,
      bindingName: best.binding.name,
      confidence: best.score,
    };
  }
  return { level: 'none', bindingId: null, bindingName: null, confidence: best.score };
}
