import type { GestureProgressEvent, GesturePoint } from '../runtime/types';

export interface DrawingState {
  active: boolean;
  strokes: GesturePoint[][];
}

export const INITIAL_DRAWING: DrawingState = { active: false, strokes: [] };

export function drawing_reducer(state: DrawingState, event: GestureProgressEvent): DrawingState {
  switch (event.phase) {
    case 'draw-clear':
      return { active: true, strokes: [] };
    case 'draw-exit':
      return { active: false, strokes: [] };
    case 'draw-start':
      return { active: true, strokes: [...state.strokes, [...event.points]] };
    case 'draw-update': {
      if (state.strokes.length === 0) return state;
      const strokes = state.strokes.slice();
      strokes[strokes.length - 1] = [...strokes[strokes.length - 1]!, ...event.points];
      return { active: state.active, strokes };
    }
    case 'draw-end':
      return { active: true, strokes: state.strokes };
    default:
      return state;
  }
}
