import { useEffect, useRef, useState } from 'preact/hooks';
import { fit_points } from '../../lib/geometry';
import { smooth_path } from '../../lib/smooth-path';
import { useEffectEvent } from '../../runtime/hooks';
import type { GesturePoint } from '../../runtime/types';

export interface PadSize {
  width: number;
  height: number;
}

/// Pointer buttons as the pointer events number them.
const BUTTONS = { right: 2, middle: 1 } as const;

/// A drawing pad: a stroke drawn with the configured trigger button is handed over when it ends (the recording pad
/// makes it a sample of the draft, the test pad tries it).
export function GesturePad({
  points,
  fit,
  trigger_button,
  hint,
  label,
  testid = 'gesture-pad',
  class: extra,
  shape,
  onResize,
  onStart,
  onAbort,
  onEnd,
}: {
  points: GesturePoint[];
  fit: boolean;
  trigger_button: 'right' | 'middle';
  hint: string;
  label: string;
  testid?: string;
  class?: string;
  /// The pad takes the proportions of this size (another pad's), at the size its style gives it.
  shape?: PadSize | null;
  /// The pad's size, whenever it changes.
  onResize?: (size: PadSize) => void;
  onStart: () => void;
  onAbort: () => void;
  onEnd: (points: GesturePoint[]) => void;
}) {
  const pad = useRef<HTMLDivElement>(null);
  const [size, set_size] = useState({ width: 0, height: 0 });
  const [live, set_live] = useState<GesturePoint[] | null>(null);
  const stroke = useRef<{ pointer: number; points: GesturePoint[] } | null>(null);
  const frame = useRef<number | null>(null);
  const callbacks = useRef({ onAbort, onEnd });
  callbacks.current = { onAbort, onEnd };
  const resized = useEffectEvent((next: PadSize) => onResize?.(next));

  useEffect(() => {
    const element = pad.current!;
    const measure = () => {
      const next = { width: element.clientWidth, height: element.clientHeight };
      set_size(next);
      resized(next);
    };
    measure();
    const observer = new ResizeObserver(measure);
    observer.observe(element);
    const on_blur = () => abort_stroke.current();
    window.addEventListener('blur', on_blur);
    return () => {
      observer.disconnect();
      window.removeEventListener('blur', on_blur);
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    };
  }, []);

  const local = (event: PointerEvent): GesturePoint => {
    const rect = pad.current!.getBoundingClientRect();
    return { x: event.clientX - rect.left, y: event.clientY - rect.top };
  };
  const schedule = () => {
    if (frame.current !== null) return;
    frame.current = requestAnimationFrame(() => {
      frame.current = null;
      if (stroke.current) set_live(stroke.current.points.slice());
    });
  };
  /// A cancelled pointer, a lost capture or a window blur mid-stroke gives the previous gesture back.
  const abort = () => {
    if (!stroke.current) return;
    stroke.current = null;
    if (frame.current !== null) cancelAnimationFrame(frame.current);
    frame.current = null;
    set_live(null);
    callbacks.current.onAbort();
  };
  const abort_stroke = useRef(abort);
  abort_stroke.current = abort;

  const shown = live ?? (fit ? fit_points(points, size.width, size.height) : points);
  const path = smooth_path(shown);
  const start = shown[0];

  return (
    <div
      ref={pad}
      class={`gesture-pad${extra ? ` ${extra}` : ''}${live ? ' recording' : ''}`}
      role="img"
      aria-label={shown.length > 1 ? label : `${label}: ${hint}`}
      data-testid={testid}
      style={shape && shape.width > 0 && shape.height > 0 ? { '--pad-ratio': `${shape.width / shape.height}` } : undefined}
      onContextMenu={(event) => event.preventDefault()}
      onPointerDown={(event) => {
        if (event.button !== BUTTONS[trigger_button] || stroke.current) return;
        event.preventDefault();
        pad.current!.setPointerCapture(event.pointerId);
        const first = local(event);
        stroke.current = { pointer: event.pointerId, points: [first] };
        set_live([first]);
        onStart();
      }}
      onPointerMove={(event) => {
        if (!stroke.current || event.pointerId !== stroke.current.pointer) return;
        const events = typeof event.getCoalescedEvents === 'function' ? event.getCoalescedEvents() : [];
        for (const e of events.length > 0 ? events : [event]) stroke.current.points.push(local(e));
        schedule();
      }}
      onPointerUp={(event) => {
        const current = stroke.current;
        if (!current || event.pointerId !== current.pointer) return;
        stroke.current = null;
        if (frame.current !== null) cancelAnimationFrame(frame.current);
        frame.current = null;
        const final = [...current.points, local(event)];
        set_live(null);
        if (pad.current!.hasPointerCapture(event.pointerId)) pad.current!.releasePointerCapture(event.pointerId);
        callbacks.current.onEnd(final);
      }}
      onPointerCancel={abort}
      onLostPointerCapture={abort}
      onMouseDown={(event) => {
        // Keeps the middle button from starting auto-scroll.
        if (event.button === 1) event.preventDefault();
      }}
    >
      {shown.length === 0 && <span class="pad-hint">{hint}</span>}
      <svg class="pad-canvas" aria-hidden="true">
        {path && <path d={path} class="pad-stroke" />}
        {start && <circle cx={start.x} cy={start.y} r="5" fill="#10b981" stroke="#fff" stroke-width="2" />}
      </svg>
    </div>
  );
}
