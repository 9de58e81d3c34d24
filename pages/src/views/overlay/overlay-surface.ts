// The overlay window's side of the native contract about what is on screen. The native side keeps the window
// mapped and decides with its shape what shows. Without a compositing manager ("shaped"), transparent pixels
// would show black, so the window shows only what the page reports it paints opaquely; the page paints opaquely
// there and reports its shapes before each frame, then acknowledges the frame once painted. Every hide starts a
// new serial: the page clears everything it shows and acknowledges the clean frame. Where the renderer does not
// erase (a transparent pixel keeps what was painted there before), the page says when a frame took something
// off, so the native side can start a fresh frame, and it does without fades and particles.
import { native_bridge, type VortixaBridge } from '../../runtime/bridge';
import type { CommandName } from '../../runtime/client';
import { respace_points, thin_points } from '../../lib/smooth-path';
import { outer_band_width } from '../../lib/drawing-reducer';
import type { DrawingPen, GesturePoint } from '../../runtime/types';

export interface SurfaceState {
  serial: number;
  composited: boolean;
  /// Whether painting a pixel transparent erases what it showed.
  erases: boolean;
  /// This window's top-left corner in the overlay's coordinates, which the native events use: where the overlay
  /// is one surface per display, each shows its part of the same trail and card.
  origin: GesturePoint;
}

/// A band around a polyline, fully opaque: points as x0, y0, x1, y1, ...
export interface PaintedStroke {
  points: number[];
  width: number;
}

/// A rounded rectangle, fully opaque inside.
export interface PaintedBox {
  x: number;
  y: number;
  width: number;
  height: number;
  radius: number;
}

export interface PaintedShapes {
  strokes: PaintedStroke[];
  boxes: PaintedBox[];
}

/// Shaped painting draws the trail's outer band at full opacity, 9 wide; the reported band is narrower, so that
/// neither its anti-aliased edge nor the smoothing of the drawn curve (under a pixel from the points reported)
/// falls inside the shape.
export const TRAIL_SHAPE_WIDTH = 6;
/// The same for a drawn stroke: 3 narrower than its outer band (7 for the default pen's band of 10).
export function drawing_shape_width(pen: DrawingPen): number {
  return outer_band_width(pen) - 3;
}

/// Until the native side answers, the page paints as if composited: nothing shows before it reports anyway.
export const UNKNOWN_SURFACE: SurfaceState = { serial: 0, composited: true, erases: true, origin: { x: 0, y: 0 } };

const round = (value: number) => Math.round(value * 10) / 10;

/// The polyline the smooth path of `points` is drawn along (the path only cuts its corners by under a pixel).
export function stroke_skeleton(points: readonly GesturePoint[]): GesturePoint[] {
  if (points.length <= 2) return points.slice();
  const first = points[0]!;
  const last = points[points.length - 1]!;
  const thinned = thin_points(points);
  if (thinned.length <= 2) return [first, last];
  const spaced = respace_points(thinned);
  return spaced.length <= 2 ? [first, last] : spaced;
}

export function painted_stroke(points: readonly GesturePoint[], width: number): PaintedStroke {
  const flat: number[] = [];
  for (const point of stroke_skeleton(points)) flat.push(round(point.x), round(point.y));
  return { points: flat, width };
}

/// A card with rounded corners as it lies on screen, less its outermost pixel (its anti-aliased edge and border).
export function painted_card(rect: { left: number; top: number; width: number; height: number }, radius: number): PaintedBox {
  const inset = 1;
  const corner = Math.min(radius, rect.width / 2, rect.height / 2);
  return {
    x: round(rect.left + inset),
    y: round(rect.top + inset),
    width: round(Math.max(0, rect.width - 2 * inset)),
    height: round(Math.max(0, rect.height - 2 * inset)),
    radius: round(Math.max(0, corner - inset)),
  };
}

export function same_shapes(a: PaintedShapes, b: PaintedShapes): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/// The commands and the event of the contract; in a plain browser (no bridge) the surface is composited and
/// reports go nowhere.
export interface SurfaceChannel {
  state(): Promise<SurfaceState>;
  listen(handler: (state: SurfaceState) => void): () => void;
  report(serial: number, sequence: number, shapes: PaintedShapes): void;
  /// Frame `sequence` of `serial` is on screen, painted in a viewport of `width` × `height`; `erased` when it took
  /// off something an earlier frame painted.
  painted(frame: PaintedFrame): void;
}

export interface PaintedFrame {
  serial: number;
  sequence: number;
  width: number;
  height: number;
  erased: boolean;
}

/// Which of the overlay's surfaces this page's window is: 0, the first, unless the native side says otherwise.
export function surface_index(): number {
  const index = typeof window === 'undefined' ? undefined : window.__VORTIXA_OVERLAY_SURFACE__;
  return typeof index === 'number' && Number.isInteger(index) && index > 0 ? index : 0;
}

function as_origin(value: unknown): GesturePoint {
  const { x, y } = (value && typeof value === 'object' ? value : {}) as Partial<GesturePoint>;
  return typeof x === 'number' && Number.isFinite(x) && typeof y === 'number' && Number.isFinite(y) ? { x, y } : { x: 0, y: 0 };
}

/// The state as the page of surface `index` takes it: its own origin of the surfaces' `origins`.
export function as_state(value: unknown, index = 0): SurfaceState | null {
  if (!value || typeof value !== 'object') return null;
  const { serial, composited, erases, origins } = value as Partial<SurfaceState> & { origins?: unknown };
  if (typeof serial !== 'number' || typeof composited !== 'boolean') return null;
  const origin = as_origin(Array.isArray(origins) ? origins[index] : undefined);
  return { serial, composited, erases: erases !== false, origin };
}

export function surface_channel(bridge: VortixaBridge | null = native_bridge(), index = surface_index()): SurfaceChannel {
  if (!bridge) {
    return {
      state: async () => UNKNOWN_SURFACE,
      listen: () => () => undefined,
      report: () => undefined,
      painted: () => undefined,
    };
  }
  // Reports are fire and forget: a failure only means the window shows less until the next one.
  const send = (command: CommandName, args: Record<string, unknown>) => void bridge.invoke(command, args).catch(() => undefined);
  // The first surface's page names none, as where the overlay is one window.
  const surface = index > 0 ? { surface: index } : {};
  return {
    state: async () => as_state(await bridge.invoke('get_overlay_surface', {}), index) ?? UNKNOWN_SURFACE,
    listen: (handler) =>
      bridge.listen('overlay-surface', (payload) => {
        const state = as_state(payload, index);
        if (state) handler(state);
      }),
    report: (serial, sequence, shapes) => send('set_overlay_region', { serial, sequence, ...shapes, ...surface }),
    painted: (frame) => send('overlay_painted', { ...frame, ...surface }),
  };
}
