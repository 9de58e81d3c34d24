import type { GesturePoint } from '../../runtime/types';

/// What the recording pad shows: the stroke just drawn, or the draft's stored stroke.
export interface PadState {
  points: GesturePoint[];
  /// The points come from a stored template and are fitted into the pad.
  fit: boolean;
}
