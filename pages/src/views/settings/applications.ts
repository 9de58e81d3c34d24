import { useRef, useState } from 'preact/hooks';
import { error_text } from '../../runtime/bridge';
import type { NativeClient } from '../../runtime/native-client';
import type { InstalledApplication } from '../../runtime/types';

export interface PickerRequest {
  mode: 'action' | 'exclusion';
  selected_path: string;
  answer: (app: InstalledApplication | null) => void;
}

/// The application catalogue (loaded once, for names, icons and the picker), the icon cache, and the open
/// picker request.
export function use_applications(native: NativeClient) {
  const [applications, set_applications] = useState<InstalledApplication[]>([]);
  const [status, set_status] = useState({ loading: false, error: '' });
  const [icons, set_icons] = useState<Record<string, string>>({});
  const [picker, set_picker] = useState<PickerRequest | null>(null);
  const requested_icons = useRef(new Set<string>());
  const requested = useRef(false);

  const load = () => {
    if (requested.current) return;
    requested.current = true;
    set_status({ loading: true, error: '' });
    native
      .listApplications()
      .then((list) => {
        set_applications(list);
        set_icons((cache) => {
          const next = { ...cache };
          for (const app of list) if (app.iconDataUrl) next[app.path] = app.iconDataUrl;
          return next;
        });
        set_status({ loading: false, error: '' });
      })
      .catch((error) => {
        // A failed load may be retried the next time the picker opens.
        requested.current = false;
        set_status({ loading: false, error: error_text(error) });
      });
  };

  return {
    applications,
    loading: status.loading,
    error: status.error,
    picker,
    load,
    icon: (path: string): string | null => icons[path] ?? null,
    /// Fetches an application's icon once per path into the cache.
    request_icon: (path: string) => {
      if (requested_icons.current.has(path)) return;
      requested_icons.current.add(path);
      native
        .getApplicationIcon(path)
        .then((icon) => {
          if (icon) set_icons((cache) => ({ ...cache, [path]: icon }));
        })
        .catch(() => undefined);
    },
    /// Opens the picker; resolves with the chosen application, or null when it is closed.
    pick: (mode: 'action' | 'exclusion', selected_path = '') =>
      new Promise<InstalledApplication | null>((resolve) => {
        load();
        set_picker({
          mode,
          selected_path,
          answer: (app) => {
            set_picker(null);
            resolve(app);
          },
        });
      }),
  };
}
