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
/// it is closed.
export function useToast() {
  const [toast, set_toast] = useState<ToastState | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  // One identity for the window's life: effects may depend on them.
  const controls = useMemo(() => {
    const stop_timer = () => {
      if (timer.current) clearTimeout(timer.current);
      timer.current = null;
    };
    return {
      show_toast: (message: string, tone: ToastTone = 'info', duration = 2500, action?: ToastState['action']) => {
        stop_timer();
        set_toast({ message, tone, action });
        if (duration > 0) timer.current = setTimeout(() => set_toast(null), duration);
      },
      clear_toast: () => {
        stop_timer();
        set_toast(null);
      },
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
