import { useMemo, useRef, useState } from 'preact/hooks';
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
export function useApplications(native: NativeClient) {
  const [applications, set_applications] = useState<InstalledApplication[]>([]);
  const [status, set_status] = useState({ loading: false, error: '' });
  const [icons, set_icons] = useState<Record<string, string>>({});
  const [picker, set_picker] = useState<PickerRequest | null>(null);
  const requested_icons = useRef(new Set<string>());
  // "idle" until the first request, "loading" while one is on its way, "loaded" once a list has arrived.
  const catalogue = useRef<'idle' | 'loading' | 'loaded'>('idle');

  // What does not read this render's state keeps one identity, so effects that depend on it run once.
  const catalogue_requests = useMemo(() => {
    const request_list = (shown_while_loading: boolean) => {
      const previous = catalogue.current;
      catalogue.current = 'loading';
      if (shown_while_loading) set_status({ loading: true, error: '' });
      native
        .listApplications()
        .then((list) => {
          catalogue.current = 'loaded';
          set_applications(list);
          set_icons((cache) => {
            const next = { ...cache };
            for (const app of list) if (app.iconDataUrl) next[app.path] = app.iconDataUrl;
            return next;
          });
          set_status({ loading: false, error: '' });
        })
        .catch((error) => {
          // A failed load may be retried the next time the picker opens; a failed refresh keeps the list it had.
          catalogue.current = previous === 'loaded' ? 'loaded' : 'idle';
          if (previous !== 'loaded') set_status({ loading: false, error: error_text(error) });
        });
    };
    return {
      /// Loads the catalogue once, for names and icons.
      load: () => {
        if (catalogue.current === 'idle') request_list(true);
      },
      /// Before the picker shows: the first load, or a refresh (applications may have been installed or removed
      /// since) while the picker shows the list it has.
      refresh: () => {
        if (catalogue.current === 'idle') request_list(true);
        else if (catalogue.current === 'loaded') request_list(false);
      },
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
    };
  }, [native]);
  const { load, refresh, request_icon } = catalogue_requests;

  return {
    applications,
    loading: status.loading,
    error: status.error,
    picker,
    load,
    icon: (path: string): string | null => icons[path] ?? null,
    request_icon,
    /// Opens the picker; resolves with the chosen application, or null when it is closed.
    pick: (mode: 'action' | 'exclusion', selected_path = '') =>
      new Promise<InstalledApplication | null>((resolve) => {
        refresh();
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
