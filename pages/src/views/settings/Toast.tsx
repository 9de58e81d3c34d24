import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';
import { Icon, type IconName } from '../../ui/Icon';
import type { ToastTone } from './context';

export interface ToastState {
  message: string;
  tone: ToastTone;
  /// A button beside the message; `focus` gives it the keyboard focus when the toast appears, for a toast that
  /// answers a button which has just gone away.
  action?: { label: string; run: () => void; focus?: boolean } | undefined;
}

/// The one toast of the settings window: a new message replaces the shown one; a duration of 0 keeps it until
/// it is closed. A kept toast that a newer one replaces is not lost: it waits and comes back once the toasts
/// shown over it have gone (closed, cleared or timed out). `show_note` shows a kept toast that waits behind a kept
/// one already shown instead of replacing it, for notes no action of the user has asked for.
export function useToast() {
  const [toast, set_toast] = useState<ToastState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const shown = useRef<{ toast: ToastState; kept: boolean } | null>(null);
  const waiting = useRef<ToastState[]>([]);
  // One identity for the window's life: effects may depend on them.
  const controls = useMemo(() => {
    const stop_timer = () => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
    };
    const show = (next: ToastState, duration: number) => {
      stop_timer();
      shown.current = { toast: next, kept: duration <= 0 };
      set_toast(next);
      if (duration > 0) timer.current = setTimeout(next_waiting, duration);
    };
    const next_waiting = () => {
      stop_timer();
      const next = waiting.current.shift();
      if (next) {
        show(next, 0);
      } else {
        shown.current = null;
        set_toast(null);
      }
    };
    const is_known = (message: string) =>
      shown.current?.toast.message === message || waiting.current.some((t) => t.message === message);
    return {
      show_toast: (message: string, tone: ToastTone = 'info', duration = 2500, action?: ToastState['action']) => {
        const current = shown.current;
        if (current?.kept && current.toast.message !== message) waiting.current.unshift(current.toast);
        waiting.current = waiting.current.filter((t) => t.message !== message);
        show({ message, tone, action }, duration);
      },
      show_note: (message: string, tone: ToastTone = 'info') => {
        if (is_known(message)) return;
        if (shown.current?.kept) waiting.current.push({ message, tone });
        else show({ message, tone }, 0);
      },
      clear_toast: next_waiting,
    };
  }, []);
  return { toast, ...controls };
}

const ICONS: Record<ToastTone, IconName> = {
  info: 'information-line',
  success: 'checkbox-circle-line',
  error: 'error-warning-line',
};

export function Toast({ toast, onClose, closeLabel }: { toast: ToastState; onClose: () => void; closeLabel: string }) {
  const action_button = useRef<HTMLButtonElement>(null);
  // In the commit that shows the toast, not a frame later: the button the toast answers has just gone, and a key
  // pressed meanwhile would otherwise go to the page body.
  useLayoutEffect(() => {
    if (toast.action?.focus) action_button.current?.focus();
  }, [toast]);
  return (
    <div class={`toast toast-${toast.tone}`} role={toast.tone === 'error' ? 'alert' : 'status'} data-testid="toast">
      <Icon name={ICONS[toast.tone]} class="toast-icon" />
      <span class="toast-message">{toast.message}</span>
      {toast.action && (
        <button type="button" class="button small primary" ref={action_button} onClick={toast.action.run}>
          {toast.action.label}
        </button>
      )}
      <button type="button" class="icon-button small" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
        <Icon name="close-line" />
      </button>
    </div>
  );
}
