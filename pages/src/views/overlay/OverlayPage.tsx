import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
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
  const canvas_ref = useRef<HTMLCanvasElement>(null);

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

  useEffect(() => {

    const particles = new ParticleSystem(canvas_ref.current!);
    particles.resize();
    let trail: GesturePoint[] = [];
    let drawing: DrawingState = INITIAL_DRAWING;
    let stroke_in_progress = false;
    let frame: number | null = null;
    let fade_timer: ReturnType<typeof setTimeout> | null = null;
    let hud_timer: ReturnType<typeof setTimeout> | null = null;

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
          set_rendered_trail([]);
          set_dissolving(false);
          reset_particles();
        }
        if (phase === 'draw-exit') {
          cancel_frame();
          const strokes = drawing.strokes.filter((stroke) => stroke.length > 1);
          drawing = INITIAL_DRAWING;
          set_rendered_drawing(INITIAL_DRAWING);
          trail = [];
          set_rendered_trail([]);
          set_hud(null);
          set_dissolving(false);
          if (!prefers_reduced_motion() && strokes.length > 0) particles.dissolve(strokes);
          else particles.clear();
          fade_timer = setTimeout(() => particles.clear(), FADE_MS);
          return;
        }
        drawing = drawing_reducer(drawing, { phase, points });
        schedule_render();
        set_hud(null);
        return;
      }

      if (phase === 'start') {
        cancel_frame();
        trail = points.slice();
        set_hud(null);
        set_dissolving(false);
        reset_particles();
        set_rendered_trail(points.slice());
        schedule_render();
      } else if (phase === 'update') {
        trail.push(...points);
        schedule_render();
      } else if (phase === 'end' || phase === 'cancel') {
        cancel_frame();
        set_dissolving(true);
        trail = trail.concat(points);
        set_rendered_trail(trail.slice());
        if (phase === 'end' && trail.length > 1 && !prefers_reduced_motion()) particles.dissolve([trail]);
        else particles.clear();
        fade_timer = setTimeout(() => {
          set_rendered_trail([]);
          set_dissolving(false);
          particles.clear();
        }, FADE_MS);
        if (phase === 'cancel') hud_timer = setTimeout(() => particles.clear(), CANCEL_PARTICLE_CLEAR_MS);
      }
    };

    const on_hud = (payload: unknown) => {
      if (stroke_in_progress || !payload || typeof payload !== 'object') return;
      // The card takes over the fading trail: both go when the card's timer fires.
      cancel_timers();
      set_hud(payload as GestureHudEvent);
      hud_timer = setTimeout(() => {
        hud_timer = null;
        set_hud(null);
        set_rendered_trail([]);
        set_dissolving(false);
        particles.clear();
      }, HUD_MS);
    };

    const on_resize = () => particles.resize();
    window.addEventListener('resize', on_resize);
    const native = client();
    const unlisten_progress = native.listen('gesture-progress', on_progress);
    const unlisten_hud = native.listen('gesture-hud', on_hud);

    return () => {
      unlisten_progress();
      unlisten_hud();
      window.removeEventListener('resize', on_resize);
      cancel_frame();
      cancel_timers();
      particles.dispose();
    };
  }, []);

  return (
    <div class="overlay-page">
      <canvas ref={canvas_ref} class="overlay-layer particle-canvas" aria-hidden="true" data-testid="particles" />
      <DrawingLayer drawing={rendered_drawing} />
      <TrailLayer points={rendered_trail} dissolving={dissolving} />
      {hud && <Hud hud={hud} language={language} animate={!prefers_reduced_motion()} />}
    </div>
  );
}
