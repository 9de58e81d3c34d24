import { bounds } from '../runtime/stroke-geometry';
import type { GesturePoint } from '../runtime/types';

/// Fits a stored stroke into the pad: scaled down (never up) about its centre to leave a 64 px margin, and
/// centred. Pads of 128 px or less show the points as they are.
export function fit_points(points: readonly GesturePoint[], width: number, height: number): GesturePoint[] {
  if (points.length === 0 || width <= 128 || height <= 128) return points.slice();
  const box = bounds(points);
  const stroke_width = Math.max(box.width, 1e-6);
  const stroke_height = Math.max(box.height, 1e-6);
  const scale = Math.min(1, (width - 128) / stroke_width, (height - 128) / stroke_height);
  const cx = box.min_x + box.width / 2;
  const cy = box.min_y + box.height / 2;
  return points.map((p) => ({ x: width / 2 + (p.x - cx) * scale, y: height / 2 + (p.y - cy) * scale }));
}

/// SVG path of a rounded rectangle whose corners are cubic curves with control points radius x 0.447715 from
/// the corner, the shape the screen-corner masks draw.
export function rounded_rect_path(width: number, height: number, radius: number): string {
  const r = Math.max(0, Math.min(radius, width / 2, height / 2));
  const k = r * 0.447715;
  const f = (n: number) => Number(n.toFixed(2));
  return [
    `M${f(r)} 0`,
    `H${f(width - r)}`,
    `C${f(width - k)} 0 ${f(width)} ${f(k)} ${f(width)} ${f(r)}`,
    `V${f(height - r)}`,
    `C${f(width)} ${f(height - k)} ${f(width - k)} ${f(height)} ${f(width - r)} ${f(height)}`,
    `H${f(r)}`,
    `C${f(k)} ${f(height)} 0 ${f(height - k)} 0 ${f(height - r)}`,
    `V${f(r)}`,
    `C0 ${f(k)} ${f(k)} 0 ${f(r)} 0`,
    'Z',
  ].join(' ');
}

export function clamp_radius(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' && value.trim() !== '' ? Number(value) : NaN;
  return Number.isFinite(n) ? Math.min(64, Math.max(0, n)) : 18;
}

/// How far below the top of the view a section's top may lie and still count as the section at the top: the
/// sidebar's links scroll a section to 20 px below it.
export const SECTION_TOP_SLACK = 24;

/// The section that the preferences sidebar marks: the one at the top of the view (the last whose top is at most
/// SECTION_TOP_SLACK below it), or the last section once the view is scrolled to the bottom, where a short last
/// section never reaches the top.
export function active_section(
  tops: readonly number[],
  scroll_top: number,
  viewport_height: number,
  scroll_height: number,
): number {
  if (tops.length === 0) return 0;
  if (scroll_top > 0 && scroll_top + viewport_height >= scroll_height - 2) return tops.length - 1;
  const line = scroll_top + SECTION_TOP_SLACK;
  let active = 0;
  tops.forEach((top, index) => {
    if (top <= line) active = index;
  });
  return active;
}
