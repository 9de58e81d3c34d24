import { useEffect, useState } from 'preact/hooks';
import type { Translate } from '../../i18n';
import { useEffectEvent } from '../../runtime/hooks';
import type { NativeClient } from '../../runtime/native-client';
import type { Platform } from '../../runtime/platform';
import type { ToastState } from './Toast';

const ACCESSIBILITY_POLL_MS = 1500;

/// Whether gestures may read the input. Only macOS gates it: there the permission is polled, and a warning
/// toast with a way to grant it stays while it is missing. Elsewhere it is always granted.
export function useAccessibility(
  platform: Platform,
  native: NativeClient,
  t: Translate,
  toast: {
    toast: ToastState | null;
    show_toast: (message: string, tone: 'error', duration: number, action: ToastState['action']) => void;
    clear_toast: () => void;
  },
) {
  const [accessibility, set_accessibility] = useState(true);
  const { show_toast, clear_toast } = toast;
  const shown_message = toast.toast?.message;
  const clear_warning = useEffectEvent((warning: string) => {
    if (shown_message === warning) clear_toast();
  });

  useEffect(() => {
    if (platform !== 'macos') return;
    const check = () =>
      native
        .checkAccessibility()
        .then(set_accessibility)
        .catch(() => undefined);
    check();
    const timer = setInterval(check, ACCESSIBILITY_POLL_MS);
    window.addEventListener('focus', check);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', check);
    };
  }, [platform, native]);

  useEffect(() => {
    if (platform !== 'macos') return;
    if (!accessibility) {
      show_toast(t('accessibilityWarning'), 'error', 0, {
        label: t('grantPermission'),
        run: () => {
          native.requestAccessibility().catch(() => undefined);
          setTimeout(
            () =>
              native
                .checkAccessibility()
                .then(set_accessibility)
                .catch(() => undefined),
            ACCESSIBILITY_POLL_MS,
          );
        },
      });
    } else {
      clear_warning(t('accessibilityWarning'));
    }
  }, [accessibility, t, platform, native, show_toast]);

  return [accessibility, set_accessibility] as const;
}
