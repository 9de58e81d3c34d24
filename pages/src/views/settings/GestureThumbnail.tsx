import { smooth_path } from '../../lib/smooth-path';
import { bounds } from '../../runtime/stroke-geometry';
import type { GesturePoint } from '../../runtime/types';
import { Icon } from '../../ui/Icon';

/// The recorded stroke drawn into its own bounding box (sides at least 10) with 12 units of margin.
export function GestureThumbnail({ points, color }: { points: GesturePoint[]; color: string | null }) {
  if (points.length < 2) {
    return (
      <span class="thumbnail empty" aria-hidden="true">
        <Icon name="shape-line" />
      </span>
    );
  }
  const box = bounds(points);
  const width = Math.max(box.width, 10);
  const height = Math.max(box.height, 10);
  const x = box.min_x - (width - box.width) / 2 - 12;
  const y = box.min_y - (height - box.height) / 2 - 12;
  const view_width = width + 24;
  const view_height = height + 24;
  const dot = width > 100 ? 8 : 4;
  const start = points[0]!;
  return (
    <svg class="thumbnail" viewBox={`${x} ${y} ${view_width} ${view_height}`} aria-hidden="true">
      <path
        d={smooth_path(points)}
        fill="none"
        stroke={color ?? 'var(--accent)'}
        stroke-width={Math.max(view_width, view_height) / 18}
        stroke-linecap="round"
        stroke-linejoin="round"
      />
      <circle cx={start.x} cy={start.y} r={dot} fill="#10b981" stroke="#fff" stroke-width={dot / 3} />
    </svg>
  );
}
