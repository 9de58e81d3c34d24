import { Icon, type IconName } from '../../ui/Icon';
import type { ToastTone } from './context';

export interface ToastState {
  message: string;
  tone: ToastTone;
  action?: { label: string; run: () => void } | undefined;
}

const ICONS: Record<ToastTone, IconName> = {
  info: 'information-line',
  success: 'checkbox-circle-line',
  error: 'error-warning-line',
};

export function Toast({ toast, onClose, closeLabel }: { toast: ToastState; onClose: () => void; closeLabel: string }) {
  return (
    <div class={`toast toast-${toast.tone}`} role={toast.tone === 'error' ? 'alert' : 'status'} data-testid="toast">
      <Icon name={ICONS[toast.tone]} class="toast-icon" />
      <span class="toast-message">{toast.message}</span>
      {toast.action && (
        <button type="button" class="button small primary" onClick={toast.action.run}>
          {toast.action.label}
        </button>
      )}
      <button type="button" class="icon-button small" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
        <Icon name="close-line" />
      </button>
    </div>
  );
}
