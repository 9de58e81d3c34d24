/// The object the native side injects before any page script runs. Its presence is how a page knows that it
/// runs inside the desktop application.
export interface VortixaBridge {
  invoke(command: string, args?: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (payload: unknown) => void): () => void;
  label: string;
}

declare global {
  interface Window {
    __VORTIXA_IPC__?: VortixaBridge;
    __VORTIXA_SCRATCHPAD__?: unknown;
    __VORTIXA_DRAWING_TOOLBAR__?: unknown;
    __VORTIXA_OVERLAY__?: unknown;
    /// Which of the overlay's surfaces the window is, where it has more than one (none: the first).
    __VORTIXA_OVERLAY_SURFACE__?: unknown;
  }
}

export function native_bridge(): VortixaBridge | null {
  if (typeof window === 'undefined') return null;
  const bridge = window.__VORTIXA_IPC__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

/// Commands reject with their error text; anything else thrown on the way is turned into text too.
export function error_text(error: unknown): string {
  if (typeof error === 'string') return error;
  if (error instanceof Error) return error.message;
  try {
    return JSON.stringify(error);
  } catch {
    return String(error);
  }
}
