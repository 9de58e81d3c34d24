import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { INITIAL_DRAWING, drawing_reducer, type DrawingState } from '../../lib/drawing-reducer';
import { ParticleSystem } from '../../lib/particles';
import { smooth_path } from '../../lib/smooth-path';
import { client } from '../../runtime/client';
import { bounds } from '../../runtime/stroke-geometry';
import { prefers_reduced_motion, use_language } from '../../runtime/hooks';
import { preferred_language } from '../../runtime/language';
import type { GestureHudEvent, GestureProgressEvent, GesturePoint } from '../../runtime/types';
import '../../styles/overlay.css';
import { Hud } from './Hud';
import {
  DRAWING_SHAPE_WIDTH,
  TRAIL_SHAPE_WIDTH,
  UNKNOWN_SURFACE,
  painted_card,
  painted_stroke,
  same_shapes,
  surface_channel,
  type PaintedShapes,
  type SurfaceChannel,
  type SurfaceState,
} from './overlay-surface';

const FADE_MS = 900;
const CANCEL_PARTICLE_CLEAR_MS = 950;
const HUD_MS = 1800;

/// Gradients in user space: a bounding-box gradient would not paint a perfectly straight horizontal stroke.
function gradient_box(points: readonly GesturePoint[]) {
  const { min_x, min_y, max_x, max_y } = bounds(points);
  if (!Number.isFinite(min_x)) return { x1: 0, y1: 0, x2: 1, y2: 1 };
  return { x1: min_x, y1: min_y, x2: Math.max(max_x, min_x + 1), y2: Math.max(max_y, min_y + 1) };
}

function as_points(value: unknown): GesturePoint[] {
  if (!Array.isArray(value)) return [];
  return value.filter(
    (p): p is GesturePoint => !!p && typeof p.x === 'number' && typeof p.y === 'number',
  );
}

function TrailLayer({ points, dissolving }: { points: GesturePoint[]; dissolving: boolean }) {
  if (points.length === 0) return <svg class="overlay-layer trail-layer" aria-hidden="true" />;
  const path = smooth_path(points);
  const box = gradient_box(points);
  const head = points[points.length - 1]!;
  return (
    <svg class={`overlay-layer trail-layer${dissolving ? ' dissolving' : ''}`} aria-hidden="true" data-testid="trail">
      <defs>
        <linearGradient id="trailGradient" gradientUnits="userSpaceOnUse" {...box}>
          <stop offset="0%" stop-color="#38bdf8" />
          <stop offset="60%" stop-color="#818cf8" />
          <stop offset="100%" stop-color="#c084fc" />
        </linearGradient>
        <linearGradient id="coreGradient" gradientUnits="userSpaceOnUse" {...box}>
          <stop offset="0%" stop-color="#67e8f9" />
          <stop offset="70%" stop-color="#a855f7" />
          <stop offset="100%" stop-color="#e879f9" />
        </linearGradient>
      </defs>
      {path && (
        <g class="trail-strokes">
          <path d={path} stroke="url(#trailGradient)" stroke-width="9" opacity="0.38" />
          <path d={path} stroke="url(#coreGradient)" stroke-width="4" />
          <path d={path} stroke="#fff" stroke-width="1.2" opacity="0.82" />
        </g>
      )}
      {!dissolving && (
        <g class="trail-head" data-testid="trail-head">
          <circle cx={head.x} cy={head.y} r="8" fill="#818cf8" opacity="0.45" />
          <circle cx={head.x} cy={head.y} r="3.5" fill="#38bdf8" />
          <circle cx={head.x} cy={head.y} r="1.5" fill="#fff" />
        </g>
      )}
    </svg>
  );
}

/// What the page paints opaquely in its current frame, for a window that shows nothing else: the trail while it
/// is drawn (a dissolving trail has left the shape), the drawn strokes that have a path, and the card.
function painted_shapes(
  trail: GesturePoint[],
  dissolving: boolean,
  drawing: DrawingState,
  card: Element | null,
): PaintedShapes {
  const shapes: PaintedShapes = { strokes: [], boxes: [] };
  if (trail.length > 0 && !dissolving) shapes.strokes.push(painted_stroke(trail, TRAIL_SHAPE_WIDTH));
  for (const stroke of drawing.strokes) {
    if (stroke.length > 1) shapes.strokes.push(painted_stroke(stroke, DRAWING_SHAPE_WIDTH));
  }
  if (card) {
    const radius = parseFloat(getComputedStyle(card).borderTopLeftRadius) || 0;
    shapes.boxes.push(painted_card(card.getBoundingClientRect(), radius));
  }
  return shapes;
}

/// Tells the native side what each frame paints (shaped surfaces only) and, once a frame is on screen, that it
/// was painted. One acknowledgement is pending at a time; it names the newest report sent before it was
/// scheduled two animation frames earlier, so the frame that report describes has been painted when it goes out.
class FrameReporter {
  private serial = 0;
  private sequence = 0;
  private sent: PaintedShapes | null = null;
  private acknowledged = '';
  private waiting = false;
  private erased = false;

  constructor(private readonly channel: SurfaceChannel) {}

  /// Called after every render, before the browser paints it. `shapes` is null on a composited surface;
  /// `erased` says the render took off something painted before.
  frame(surface: SurfaceState, shapes: (() => PaintedShapes) | null, erased: boolean): void {
    if (surface.serial !== this.serial) {
      this.serial = surface.serial;
      this.sent = null;
    }
    if (this.serial === 0) return;
    this.erased ||= erased;
    if (shapes) {
      const current = shapes();
      if (!this.sent || !same_shapes(current, this.sent)) {
        this.sequence += 1;
        this.sent = current;
        this.channel.report(this.serial, this.sequence, current);
      }
    } else {
      this.sent = null;
    }
    this.schedule_acknowledgement();
  }

  private schedule_acknowledgement(): void {
    const key = `${this.serial}:${this.sequence}:${window.innerWidth}x${window.innerHeight}`;
    if (this.waiting || (key === this.acknowledged && !this.erased)) return;
    const frame = { serial: this.serial, sequence: this.sequence, width: window.innerWidth, height: window.innerHeight };
    const erased = this.erased;
    this.erased = false;
    this.waiting = true;
    requestAnimationFrame(() =>
      requestAnimationFrame(() => {
        this.waiting = false;
        this.acknowledged = key;
        this.channel.painted({ ...frame, erased });
        this.schedule_acknowledgement();
      }),
    );
  }
}

function DrawingLayer({ drawing }: { drawing: DrawingState }) {
  const all = drawing.strokes.flat();
  const box = gradient_box(all);
  return (
    <svg class="overlay-layer drawing-layer" aria-hidden="true" data-testid="drawing">
      <defs>
        <linearGradient id="drawingGradient" gradientUnits="userSpaceOnUse" {...box}>
          <stop offset="0%" stop-color="#38bdf8" />
          <stop offset="55%" stop-color="#818cf8" />
          <stop offset="100%" stop-color="#c084fc" />
        </linearGradient>
      </defs>
      {drawing.strokes.map((stroke, index) => {
        const path = smooth_path(stroke);
        if (!path) return null;
        return (
          <g key={index} class="drawing-stroke">
            <path d={path} stroke="url(#drawingGradient)" stroke-width="10" opacity="0.3" />
            <path d={path} stroke="url(#drawingGradient)" stroke-width="4.5" />
          </g>
        );
      })}
    </svg>
  );
}

export function OverlayPage() {
  const [language] = use_language(preferred_language());
  const [rendered_trail, set_rendered_trail] = useState<GesturePoint[]>([]);
  const [rendered_drawing, set_rendered_drawing] = useState<DrawingState>(INITIAL_DRAWING);
  const [dissolving, set_dissolving] = useState(false);
  const [hud, set_hud] = useState<GestureHudEvent | null>(null);
  const [surface, set_surface] = useState<SurfaceState>(UNKNOWN_SURFACE);
  // Bumped when the card or the window changes size without a render of this view, so the shapes are reported.
  const [, set_layout_changes] = useState(0);
  const canvas_ref = useRef<HTMLCanvasElement>(null);
  const page_ref = useRef<HTMLDivElement>(null);
  const channel = useMemo(() => surface_channel(), []);
  const reporter = useMemo(() => new FrameReporter(channel), [channel]);
  const card_observer = useRef<{ observer: ResizeObserver; card: Element } | null>(null);
  // Set by the event handlers when they take off something shown; read by the next report.
  const erased = useRef(false);
  const shaped = !surface.composited;
  // Fades, particles and the card's entry need a window that blends and a renderer that erases.
  const animated = surface.composited && surface.erases && !prefers_reduced_motion();

  // Before the first paint, so the transparent window never shows the page background.
  useLayoutEffect(() => {
    const root = document.documentElement;
    root.classList.add('overlay-document');
    document.body.classList.add('overlay-body');
    return () => {
      root.classList.remove('overlay-document');
      document.body.classList.remove('overlay-body');
    };
  }, []);

  // After every render and before the browser paints it: what goes away leaves the window's shape first.
  useLayoutEffect(() => {
    const card = page_ref.current?.querySelector('.hud-card') ?? null;
    if (card_observer.current?.card !== card) {
      card_observer.current?.observer.disconnect();
      card_observer.current = null;
      if (card && typeof ResizeObserver === 'function') {
        const observer = new ResizeObserver(() => set_layout_changes((n) => n + 1));
        observer.observe(card);
        card_observer.current = { observer, card };
      }
    }
    reporter.frame(
      surface,
      shaped ? () => painted_shapes(rendered_trail, dissolving, rendered_drawing, card) : null,
      erased.current,
    );
    erased.current = false;
  });
  useEffect(() => () => card_observer.current?.observer.disconnect(), []);

  useEffect(() => {
    const particles = new ParticleSystem(canvas_ref.current!);
    particles.resize();
    let trail: GesturePoint[] = [];
    let drawing: DrawingState = INITIAL_DRAWING;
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
      if ((what.trail && shown.trail) || (what.hud && shown.hud) || (what.drawing && shown.drawing)) erased.current = true;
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
        set_rendered_trail(trail.slice());
        set_rendered_drawing(drawing);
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
      set_rendered_trail([]);
      set_rendered_drawing(INITIAL_DRAWING);
      set_dissolving(false);
      set_hud(null);
      particles.clear();
    };
    const adopt_surface = (state: SurfaceState) => {
      // Serials only grow; an older answer that arrives late describes a surface that is gone.
      if (state.serial < current_surface.serial) return;
      // A new serial means the window hid. The first state the page learns is no hide: what it was told while it
      // loaded (a stroke held since start-up) stays.
      if (current_surface.serial !== UNKNOWN_SURFACE.serial && state.serial !== current_surface.serial) clear_everything();
      current_surface = state;
      set_surface(state);
    };
    const remove_hud = () => {
      erase({ hud: true });
      set_hud(null);
    };
    const remove_trail = () => {
      erase({ trail: true });
      set_rendered_trail([]);
      set_dissolving(false);
    };

    const on_progress = (payload: unknown) => {
      const event = payload as GestureProgressEvent | null;
      if (!event || typeof event.phase !== 'string') return;
      const points = as_points(event.points);
      const { phase } = event;
      if (phase === 'start' || phase === 'draw-start') stroke_in_progress = true;
      if (phase === 'end' || phase === 'cancel' || phase === 'draw-exit') stroke_in_progress = false;
      cancel_timers();

      if (phase.startsWith('draw-')) {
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
          set_rendered_drawing(INITIAL_DRAWING);
          trail = [];
          remove_trail();
          remove_hud();
          if (sparkles() && strokes.length > 0) particles.dissolve(strokes);
          else particles.clear();
          fade_timer = setTimeout(() => particles.clear(), FADE_MS);
          return;
        }
        if (phase === 'draw-clear') erase({ drawing: true });
        drawing = drawing_reducer(drawing, { phase, points });
        if (drawing.strokes.length > 0) shown.drawing = true;
        schedule_render();
        remove_hud();
        return;
      }

      if (phase === 'start') {
        cancel_frame();
        trail = points.slice();
        remove_hud();
        erase({ trail: true });
        shown.trail = true;
        set_dissolving(false);
        reset_particles();
        set_rendered_trail(points.slice());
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
        set_dissolving(true);
        set_rendered_trail(trail.slice());
        if (phase === 'end' && trail.length > 1 && sparkles()) particles.dissolve([trail]);
        else particles.clear();
        fade_timer = setTimeout(() => {
          remove_trail();
          particles.clear();
        }, FADE_MS);
        if (phase === 'cancel') hud_timer = setTimeout(() => particles.clear(), CANCEL_PARTICLE_CLEAR_MS);
      }
    };

    const on_hud = (payload: unknown) => {
      if (stroke_in_progress || !payload || typeof payload !== 'object') return;
      // The card takes over the fading trail: both go when the card's timer fires.
      cancel_timers();
      erase({ hud: true });
      shown.hud = true;
      set_hud(payload as GestureHudEvent);
      hud_timer = setTimeout(() => {
        hud_timer = null;
        remove_hud();
        remove_trail();
        particles.clear();
      }, HUD_MS);
    };

    const on_resize = () => {
      particles.resize();
      set_layout_changes((n) => n + 1);
    };
    window.addEventListener('resize', on_resize);
    const native = client();
    const unlisten_progress = native.listen('gesture-progress', on_progress);
    const unlisten_hud = native.listen('gesture-hud', on_hud);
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
      unlisten_surface();
      window.removeEventListener('resize', on_resize);
      cancel_frame();
      cancel_timers();
      particles.dispose();
    };
  }, [channel]);

  return (
    <div ref={page_ref} class={`overlay-page${shaped ? ' overlay-shaped' : ''}`}>
      <canvas ref={canvas_ref} class="overlay-layer particle-canvas" aria-hidden="true" data-testid="particles" />
      <DrawingLayer drawing={rendered_drawing} />
      <TrailLayer points={rendered_trail} dissolving={dissolving} />
      {hud && <Hud hud={hud} language={language} animate={animated} />}
    </div>
  );
}
