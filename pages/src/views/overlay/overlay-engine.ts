// What the overlay shows over time: the trail of a stroke while it is drawn and its fade, the strokes of drawing
// mode, the result card and its timer, the particles a finished stroke dissolves into, and the clean start after
// every hide of the window. The engine follows the native events and hands each frame's content to the view; the
// view renders it and reports what it painted (frame-reporter.ts).
import { DEFAULT_PEN, INITIAL_DRAWING, as_pen, drawing_reducer, type DrawingState } from '../../lib/drawing-reducer';
import { ParticleSystem } from '../../lib/particles';
import type { NativeClient } from '../../runtime/native-client';
import { prefers_reduced_motion } from '../../runtime/hooks';
import type { GestureHudEvent, GestureProgressEvent, GesturePoint } from '../../runtime/types';
import { UNKNOWN_SURFACE, type SurfaceChannel, type SurfaceState } from './overlay-surface';

export const FADE_MS = 900;
const CANCEL_PARTICLE_CLEAR_MS = 950;
export const HUD_MS = 1800;

/// How long a card stays: as long as the native side says (an error card long enough to read its reason, which
/// its own hide follows too), else HUD_MS.
export function hud_duration(hud: GestureHudEvent): number {
  const duration = hud.durationMs;
  return typeof duration === 'number' && Number.isFinite(duration) && duration > 0 ? duration : HUD_MS;
}

/// Where the engine's frames go: the view's state setters.
export interface OverlayView {
  trail(points: GesturePoint[]): void;
  drawing(state: DrawingState): void;
  dissolving(dissolving: boolean): void;
  hud(hud: GestureHudEvent | null): void;
  surface(state: SurfaceState): void;
  /// The next render takes off something shown before.
  erased(): void;
  /// The window changed size.
  resized(): void;
}

export function as_points(value: unknown): GesturePoint[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (p): p is GesturePoint => !!p && typeof p.x === 'number' && typeof p.y === 'number',
  );
}

/// `points` in the coordinates of a window whose top-left corner is at `origin` in the overlay's.
export function points_in_window(points: GesturePoint[], origin: GesturePoint): GesturePoint[] {
  if (origin.x === 0 && origin.y === 0) return points;
  return points.map((point) => ({ x: point.x - origin.x, y: point.y - origin.y }));
}

/// The card as the window at `origin`, of `size`, shows it: its display moved the same way; none where that
/// display lies outside the window (another surface shows it). Without a display a card is centred in its window,
/// which only the first surface does (every other would show it once more).
export function card_in_window(
  hud: GestureHudEvent,
  origin: GesturePoint,
  size: { width: number; height: number },
  first_surface: boolean,
): GestureHudEvent | null {
  const { display } = hud;
  if (!display) return first_surface ? hud : null;
  const x = display.x - origin.x;
  const y = display.y - origin.y;
  if (x >= size.width || y >= size.height || x + display.width <= 0 || y + display.height <= 0) return null;
  return x === display.x && y === display.y ? hud : { ...hud, display: { ...display, x, y } };
}

/// Follows the gesture events, the card events and the surface state until the returned function stops it.
/// The particles are drawn on `canvas`, which spans the window.
export function start_overlay_engine(
  canvas: HTMLCanvasElement,
  native: NativeClient,
  channel: SurfaceChannel,
  view: OverlayView,
  first_surface = true,
): () => void {
  const particles = new ParticleSystem(canvas);
  particles.resize();
  let trail: GesturePoint[] = [];
  let drawing: DrawingState = INITIAL_DRAWING;
  // The toolbar's pen, for the strokes that start from now on; it outlives drawing mode.
  let pen = DEFAULT_PEN;
  let stroke_in_progress = false;
  let frame: number | null = null;
  let fade_timer: ReturnType<typeof setTimeout> | null = null;
  let hud_timer: ReturnType<typeof setTimeout> | null = null;
  let current_surface = UNKNOWN_SURFACE;

  // Particles and fades need a compositing manager and a renderer that erases; elsewhere a finished stroke
  // simply goes.
  const sparkles = () => !prefers_reduced_motion() && current_surface.composited && current_surface.erases;
  let shown = { trail: false, hud: false, drawing: false };
  /// Everything shown that the next render takes off.
  const erase = (what: Partial<typeof shown>) => {
    if ((what.trail && shown.trail) || (what.hud && shown.hud) || (what.drawing && shown.drawing)) view.erased();
    shown = {
      trail: shown.trail && !what.trail,
      hud: shown.hud && !what.hud,
      drawing: shown.drawing && !what.drawing,
    };
  };
  const cancel_frame = () => {
    if (frame !== null) cancelAnimationFrame(frame);
    frame = null;
  };
  const schedule_render = () => {
    if (frame !== null) return;
    frame = requestAnimationFrame(() => {
      frame = null;
      view.trail(trail.slice());
      view.drawing(drawing);
    });
  };
  const cancel_timers = () => {
    if (fade_timer !== null) clearTimeout(fade_timer);
    if (hud_timer !== null) clearTimeout(hud_timer);
    fade_timer = null;
    hud_timer = null;
  };
  const reset_particles = () => {
    particles.resize();
    particles.clear();
  };
  /// The overlay was hidden: whatever shows next starts from an empty frame.
  const clear_everything = () => {
    cancel_frame();
    cancel_timers();
    trail = [];
    drawing = INITIAL_DRAWING;
    stroke_in_progress = false;
    erase({ trail: true, hud: true, drawing: true });
    view.trail([]);
    view.drawing(INITIAL_DRAWING);
    view.dissolving(false);
    view.hud(null);
    particles.clear();
  };
  const adopt_surface = (state: SurfaceState) => {
    // Serials only grow; an older answer that arrives late describes a surface that is gone.
    if (state.serial < current_surface.serial) return;
    // A new serial means the window hid. The first state the page learns is no hide: what it was told while it
    // loaded (a stroke held since start-up) stays.
    if (current_surface.serial !== UNKNOWN_SURFACE.serial && state.serial !== current_surface.serial) clear_everything();
    current_surface = state;
    view.surface(state);
  };
  const remove_hud = () => {
    erase({ hud: true });
    view.hud(null);
  };
  const remove_trail = () => {
    erase({ trail: true });
    view.trail([]);
    view.dissolving(false);
  };

  /// Drawing mode: its strokes stay until it is cleared or left, and leaving dissolves them.
  const on_drawing = (phase: GestureProgressEvent['phase'], points: GesturePoint[]) => {
    if (phase === 'draw-start') {
      cancel_frame();
      trail = [];
      remove_trail();
      reset_particles();
    }
    if (phase === 'draw-exit') {
      cancel_frame();
      const strokes = drawing.strokes.filter((stroke) => stroke.length > 1);
      drawing = INITIAL_DRAWING;
      erase({ drawing: true });
      view.drawing(INITIAL_DRAWING);
      trail = [];
      remove_trail();
      remove_hud();
      if (sparkles() && strokes.length > 0) particles.dissolve(strokes);
      else particles.clear();
      fade_timer = setTimeout(() => particles.clear(), FADE_MS);
      return;
    }
    if (phase === 'draw-clear' || phase === 'draw-undo') erase({ drawing: true });
    drawing = drawing_reducer(drawing, { phase, points }, pen);
    if (drawing.strokes.length > 0) shown.drawing = true;
    schedule_render();
    remove_hud();
  };

  /// A gesture's trail: drawn while the stroke goes on, then faded (or taken off where nothing can fade).
  const on_trail = (phase: GestureProgressEvent['phase'], points: GesturePoint[]) => {
    if (phase === 'start') {
      cancel_frame();
      trail = points.slice();
      remove_hud();
      erase({ trail: true });
      shown.trail = true;
      view.dissolving(false);
      reset_particles();
      view.trail(points.slice());
      schedule_render();
    } else if (phase === 'update') {
      trail.push(...points);
      schedule_render();
    } else if (phase === 'end' || phase === 'cancel') {
      cancel_frame();
      trail = trail.concat(points);
      if (!current_surface.erases) {
        // Nothing can fade here: the trail goes with the stroke.
        remove_trail();
        particles.clear();
        return;
      }
      view.dissolving(true);
      view.trail(trail.slice());
      if (phase === 'end' && trail.length > 1 && sparkles()) particles.dissolve([trail]);
      else particles.clear();
      fade_timer = setTimeout(() => {
        remove_trail();
        particles.clear();
      }, FADE_MS);
      if (phase === 'cancel') hud_timer = setTimeout(() => particles.clear(), CANCEL_PARTICLE_CLEAR_MS);
    }
  };

  const on_progress = (payload: unknown) => {
    const event = payload as GestureProgressEvent | null;
    if (!event || typeof event.phase !== 'string') return;
    const points = points_in_window(as_points(event.points), current_surface.origin);
    const { phase } = event;
    if (phase === 'start' || phase === 'draw-start') stroke_in_progress = true;
    if (phase === 'end' || phase === 'cancel' || phase === 'draw-exit') stroke_in_progress = false;
    cancel_timers();
    if (phase.startsWith('draw-')) on_drawing(phase, points);
    else on_trail(phase, points);
  };

  const on_hud = (payload: unknown) => {
    if (stroke_in_progress || !payload || typeof payload !== 'object') return;
    const size = { width: window.innerWidth, height: window.innerHeight };
    const card = card_in_window(payload as GestureHudEvent, current_surface.origin, size, first_surface);
    // The card takes over the fading trail: both go when the card's timer fires.
    cancel_timers();
    erase({ hud: true });
    shown.hud = card !== null;
    view.hud(card);
    hud_timer = setTimeout(() => {
      hud_timer = null;
      remove_hud();
      remove_trail();
      particles.clear();
    }, hud_duration(payload as GestureHudEvent));
  };

  const on_resize = () => {
    particles.resize();
    view.resized();
  };
  window.addEventListener('resize', on_resize);
  const unlisten_progress = native.listen('gesture-progress', on_progress);
  const unlisten_hud = native.listen('gesture-hud', on_hud);
  const unlisten_pen = native.listen('drawing-pen', (payload) => {
    pen = as_pen(payload) ?? pen;
  });
  const unlisten_surface = channel.listen(adopt_surface);
  let live = true;
  channel
    .state()
    .then((state) => live && adopt_surface(state))
    .catch(() => undefined);

  return () => {
    live = false;
    unlisten_progress();
    unlisten_hud();
    unlisten_pen();
    unlisten_surface();
    window.removeEventListener('resize', on_resize);
    cancel_frame();
    cancel_timers();
    particles.dispose();
  };
}
