// Loaded on demand: the label of the window this page runs in, as the native bridge reports it.
import { native_bridge } from './bridge';

export function current_window_label(): string | null {
  return native_bridge()?.label ?? null;
}
