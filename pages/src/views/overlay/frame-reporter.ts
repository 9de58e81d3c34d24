// Tells the native side what each frame of the overlay paints, and when a frame is on screen.
import { DEFAULT_PEN, type DrawingState } from '../../lib/drawing-reducer';
import type { GesturePoint } from '../../runtime/types';
import {
  TRAIL_SHAPE_WIDTH,
  drawing_shape_width,
  painted_card,
  painted_stroke,
  same_shapes,
  type PaintedShapes,
  type SurfaceChannel,
  type SurfaceState,
} from './overlay-surface';

/// What the page paints opaquely in its current frame, for a window that shows nothing else: the trail while it
/// is drawn (a dissolving trail has left the shape), the drawn strokes that have a path, and the card.
export function painted_shapes(
  trail: GesturePoint[],
  dissolving: boolean,
  drawing: DrawingState,
  card: Element | null,
): PaintedShapes {
  const shapes: PaintedShapes = { strokes: [], boxes: [] };
  if (trail.length > 0 && !dissolving) shapes.strokes.push(painted_stroke(trail, TRAIL_SHAPE_WIDTH));
  drawing.strokes.forEach((stroke, index) => {
    if (stroke.length > 1) shapes.strokes.push(painted_stroke(stroke, drawing_shape_width(drawing.pens[index] ?? DEFAULT_PEN)));
  });
  if (card) {
    const radius = parseFloat(getComputedStyle(card).borderTopLeftRadius) || 0;
    shapes.boxes.push(painted_card(card.getBoundingClientRect(), radius));
  }
  return shapes;
}

/// Tells the native side what each frame paints (shaped surfaces only) and, once a frame is on screen, that it
/// was painted. One acknowledgement is pending at a time; it names the newest report sent before it was
/// scheduled two animation frames earlier, so the frame that report describes has been painted when it goes out.
export class FrameReporter {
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
