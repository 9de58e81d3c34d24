export type ViewName = 'settings' | 'overlay' | 'scratchpad' | 'toolbar';

export interface ViewContext {
  scratchpad_flag: unknown;
  toolbar_flag: unknown;
  overlay_flag: unknown;
  hash: string;
  search: string;
  href: string;
}

export function overlay_requested(context: ViewContext): boolean {
  if (context.overlay_flag) return true;
  return [context.hash, context.search, context.href].some((part) => part.toLowerCase().includes('overlay'));
}

export function select_view(context: ViewContext): ViewName {
  if (context.scratchpad_flag) return 'scratchpad';
  if (context.toolbar_flag) return 'toolbar';
  if (overlay_requested(context)) return 'overlay';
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
  };
}
