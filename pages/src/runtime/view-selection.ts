export type ViewName = 'settings' | 'overlay' | 'scratchpad' | 'toolbar';

export interface ViewContext {
  scratchpad_flag: unknown;
  toolbar_flag: unknown;
  overlay_flag: unknown;
  hash: string;
  search: string;
  href: string;
  /// The bridge's window label, when a bridge is present.
  label: string | null;
}

export function overlay_requested(context: ViewContext): boolean {
  if (context.overlay_flag) return true;
  return [context.hash, context.search, context.href].some((part) => part.toLowerCase().includes('overlay'));
}

/// The window flags decide; a window whose flag is missing is still recognized by its bridge label, so that it
/// never mounts the settings page (whose start-up would consume the main window's pending requests).
export function select_view(context: ViewContext): ViewName {
  if (context.scratchpad_flag) return 'scratchpad';
  if (context.toolbar_flag) return 'toolbar';
  if (overlay_requested(context)) return 'overlay';
  if (context.label === 'scratchpad') return 'scratchpad';
  if (context.label === 'screen-drawing-toolbar') return 'toolbar';
  if (context.label === 'gesture-overlay') return 'overlay';
  return 'settings';
}

export function current_view_context(): ViewContext {
  return {
    scratchpad_flag: window.__VORTIXA_SCRATCHPAD__,
    toolbar_flag: window.__VORTIXA_DRAWING_TOOLBAR__,
    overlay_flag: window.__VORTIXA_OVERLAY__,
    hash: window.location.hash,
    search: window.location.search,
    href: window.location.href,
    label: window.__VORTIXA_IPC__?.label ?? null,
  };
}
