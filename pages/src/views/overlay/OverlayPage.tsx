import { useEffect, useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { DEFAULT_PEN, INITIAL_DRAWING, outer_band_width, type DrawingState } from '../../lib/drawing-reducer';
import { smooth_path } from '../../lib/smooth-path';
import { client } from '../../runtime/client';
import { bounds } from '../../runtime/stroke-geometry';
import { prefers_reduced_motion, useLanguage } from '../../runtime/hooks';
import { preferred_language } from '../../runtime/language';
import type { GestureHudEvent, GesturePoint } from '../../runtime/types';
import '../../styles/overlay.css';
import { FrameReporter, painted_shapes } from './frame-reporter';
import { Hud } from './Hud';
import { start_overlay_engine } from './overlay-engine';
import { UNKNOWN_SURFACE, surface_channel, surface_index, type SurfaceState } from './overlay-surface';

/// Gradients in user space: a bounding-box gradient would not paint a perfectly straight horizontal stroke.
function gradient_box(points: readonly GesturePoint[]) {
  const { min_x, min_y, max_x, max_y } = bounds(points);
  if (!Number.isFinite(min_x)) return { x1: 0, y1: 0, x2: 1, y2: 1 };
  return { x1: min_x, y1: min_y, x2: Math.max(max_x, min_x + 1), y2: Math.max(max_y, min_y + 1) };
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
        const pen = drawing.pens[index] ?? DEFAULT_PEN;
        const ink = pen.colour === 'gradient' ? 'url(#drawingGradient)' : pen.colour;
        return (
          <g key={index} class="drawing-stroke">
            <path d={path} stroke={ink} stroke-width={outer_band_width(pen)} opacity="0.3" />
            <path d={path} stroke={ink} stroke-width={pen.width} />
          </g>
        );
      })}
    </svg>
  );
}

export function OverlayPage() {
  const [language] = useLanguage(preferred_language());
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

  useEffect(
    () =>
      start_overlay_engine(canvas_ref.current!, client(), channel, {
        trail: set_rendered_trail,
        drawing: set_rendered_drawing,
        dissolving: set_dissolving,
        hud: set_hud,
        surface: set_surface,
        erased: () => {
          erased.current = true;
        },
        resized: () => set_layout_changes((n) => n + 1),
      }, surface_index() === 0),
    [channel],
  );

  return (
    <div ref={page_ref} class={`overlay-page${shaped ? ' overlay-shaped' : ''}`}>
      <canvas ref={canvas_ref} class="overlay-layer particle-canvas" aria-hidden="true" data-testid="particles" />
      <DrawingLayer drawing={rendered_drawing} />
      <TrailLayer points={rendered_trail} dissolving={dissolving} />
      {hud && <Hud hud={hud} language={language} animate={animated} />}
    </div>
  );
}
