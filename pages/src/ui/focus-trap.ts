import type { RefObject } from 'preact';
import { useLayoutEffect } from 'preact/hooks';
import { useEffectEvent } from '../runtime/hooks';

const FOCUSABLE =
  'a[href], button:not([disabled]), input:not([disabled]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focusable_elements(root: HTMLElement): HTMLElement[] {
  return [...root.querySelectorAll<HTMLElement>(FOCUSABLE)].filter((el) => el.offsetParent !== null || el === document.activeElement);
}

/// Keeps Tab inside the container while it is mounted, answers Escape, and gives focus back to the element
/// that had it before. A layout effect, so the element that opened the dialog is remembered and focus moves in
/// before the browser handles another key: a Tab pressed right after opening would otherwise move focus first,
/// and closing would give it back to the wrong element.
export function useFocusTrap(container: RefObject<HTMLElement>, on_escape: () => void, initial?: RefObject<HTMLElement>) {
  const escape = useEffectEvent(on_escape);
  useLayoutEffect(() => {
    const previous = document.activeElement as HTMLElement | null;
    const root = container.current;
    if (!root) return;
    (initial?.current ?? focusable_elements(root)[0] ?? root).focus();
    const on_key = (event: KeyboardEvent) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        escape();
        return;
      }
      if (event.key !== 'Tab') return;
      const items = focusable_elements(root);
      if (items.length === 0) {
        event.preventDefault();
        return;
      }
      const first = items[0]!;
      const last = items[items.length - 1]!;
      const active = document.activeElement;
      if (event.shiftKey && (active === first || !root.contains(active))) {
        event.preventDefault();
        last.focus();
      } else if (!event.shiftKey && (active === last || !root.contains(active))) {
        event.preventDefault();
        first.focus();
      }
    };
    document.addEventListener('keydown', on_key, true);
    return () => {
      document.removeEventListener('keydown', on_key, true);
      if (previous && document.contains(previous)) previous.focus();
    };
  }, [container, initial]);
}
