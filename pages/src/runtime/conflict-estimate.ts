// The gesture-similarity estimate used when the pages run without the desktop application.
import type { AppConfig, GestureBinding, GestureConflict, GesturePoint, GestureTestResult } from './types';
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

/// Every sample of a binding that can be compared: the template, then the extra templates.
function prepared_samples(binding: GestureBinding): (GesturePoint[] | null)[] {
  if (!binding.template) return [];
  return [binding.template, ...(binding.extraTemplates ?? [])].map(
    ({ rawPoints, normalizedPoints }) =>
      prepare_stroke(rawPoints) ?? (normalizedPoints.length === SAMPLE_COUNT ? prepare_stroke(normalizedPoints) : null),
  );
}

/// The best score of `stroke` against any of `samples`, with the sample that gave it.
function best_sample(stroke: readonly GesturePoint[], samples: (GesturePoint[] | null)[]) {
  let best: { score: number; index: number } | null = null;
  samples.forEach((sample, index) => {
    if (!sample) return;
    const score = stroke_similarity(stroke, sample);
    if (!best || score > best.score) best = { score, index };
  });
  return best as { score: number; index: number } | null;
}

export function estimate_conflict(draft: GestureBinding, bindings: readonly GestureBinding[]): GestureConflict {
  if ((draft.template?.rawPoints ?? []).length < 2) return NONE;
  const draft_samples = prepared_samples(draft).filter((s): s is GesturePoint[] => s !== null);
  if (draft_samples.length === 0) return NONE;
  let best: { binding: GestureBinding; score: number } | null = null;
  for (const binding of bindings) {
    if (binding.id === draft.id) continue;
    const others = prepared_samples(binding);
    for (const sample of draft_samples) {
      const found = best_sample(sample, others);
      if (found && (!best || found.score > best.score)) best = { binding, score: found.score };
    }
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

/// A rough verdict on a stroke against the configuration with `draft` in place, shaped as the desktop
/// application answers it: every enabled binding scores as its best sample; threshold and margin between bindings.
export function estimate_test(config: AppConfig, draft: GestureBinding, points: readonly GesturePoint[]): GestureTestResult {
  const stroke = prepare_stroke(points);
  const threshold = Number.isFinite(config.trigger.matchThreshold)
    ? Math.min(0.85, Math.max(0.65, config.trigger.matchThreshold))
    : 0.75;
  const result: GestureTestResult = {
    matchedBindingId: null,
    rejectedReason: null,
    score: null,
    confidence: 0,
    matchThreshold: config.trigger.matchThreshold,
    topCandidates: [],
    matchedSampleIndex: null,
  };
  if (!stroke) return { ...result, rejectedReason: 'stroke-too-short' };
  const bindings = config.bindings.some((b) => draft.id !== '' && b.id === draft.id)
    ? config.bindings.map((b) => (b.id === draft.id ? draft : b))
    : [...config.bindings, draft];
  const scored = bindings
    .filter((b) => (b.enabled || b === draft) && b.template)
    .flatMap((b) => {
      const found = best_sample(stroke, prepared_samples(b));
      return found ? [{ bindingId: b.id, confidence: found.score, sampleIndex: found.index }] : [];
    })
    .sort((x, y) => y.confidence - x.confidence);
  if (scored.length === 0) return { ...result, rejectedReason: 'no-candidates' };
  const best = scored[0]!;
  const verdict = { ...result, topCandidates: scored.slice(0, 3), confidence: best.confidence, score: 1 - best.confidence };
  if (threshold > best.confidence) return { ...verdict, rejectedReason: 'low-confidence' };
  if (scored.length > 1 && best.confidence - scored[1]!.confidence < 0.04) {
    return { ...verdict, rejectedReason: 'ambiguous-candidates' };
  }
  return { ...verdict, matchedBindingId: best.bindingId, matchedSampleIndex: best.sampleIndex };
}
