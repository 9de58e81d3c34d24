import { useCallback, useEffect, useState } from 'preact/hooks';
import type { NativeClient } from '../../runtime/native-client';
import type { SessionSupport } from '../../runtime/types';

/// What the desktop session offers, asked once per view; `refresh` asks again (after enabling an extension).
/// Null until the first answer, and when the native side cannot say (the page then assumes a plain session).
export function useSessionSupport(native: NativeClient): [SessionSupport | null, () => void] {
  const [support, set_support] = useState<SessionSupport | null>(null);
  const refresh = useCallback(() => {
    native
      .getSessionSupport()
      .then(set_support)
      .catch(() => set_support(null));
  }, [native]);
  useEffect(refresh, [refresh]);
  return [support, refresh];
}
