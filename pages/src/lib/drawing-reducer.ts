import type { DrawingPen, GestureProgressEvent, GesturePoint } from '../runtime/types';

/// The sky-blue-to-violet ink every stroke had before a pen was chosen.
export const DEFAULT_PEN: DrawingPen = { colour: 'gradient', width: 4.5 };

export interface DrawingState {
  active: boolean;
  strokes: GesturePoint[][];
  /// The pen of each stroke, index for index: a new pen paints the strokes that follow, not those on the screen.
  pens: DrawingPen[];
}

export const INITIAL_DRAWING: DrawingState = { active: false, strokes: [], pens: [] };

/// The width of a stroke's soft outer band around its core line.
export function outer_band_width(pen: DrawingPen): number {
  return pen.width + 5.5;
}

/// A pen as the native side sent it, or none when it is not one.
export function as_pen(value: unknown): DrawingPen | null {
  if (!value || typeof value !== 'object') return null;
  const { colour, width } = value as Partial<DrawingPen>;
  if (typeof colour !== 'string' || typeof width !== 'number' || !Number.isFinite(width) || width <= 0) return null;
  if (colour !== 'gradient' && !/^#[0-9a-f]{6}$/i.test(colour)) return null;
  return { colour, width };
}

export function drawing_reducer(state: DrawingState, event: GestureProgressEvent, pen: DrawingPen = DEFAULT_PEN): DrawingState {
  switch (event.phase) {
    case 'draw-clear':
      return { active: true, strokes: [], pens: [] };
    case 'draw-exit':
      return INITIAL_DRAWING;
    case 'draw-undo':
      return { active: state.active, strokes: state.strokes.slice(0, -1), pens: state.pens.slice(0, -1) };
    case 'draw-start':
      return { active: true, strokes: [...state.strokes, [...event.points]], pens: [...state.pens, pen] };
    case 'draw-update': {
      if (state.strokes.length === 0) return state;
      const strokes = state.strokes.slice();
      strokes[strokes.length - 1] = [...strokes[strokes.length - 1]!, ...event.points];
      return { active: state.active, strokes, pens: state.pens };
    }
    case 'draw-end':
      return { active: true, strokes: state.strokes, pens: state.pens };
    default:
      return state;
  }
}
