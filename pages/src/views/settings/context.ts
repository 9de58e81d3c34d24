import { createContext } from 'preact';
import { useContext } from 'preact/hooks';
import type { Translate } from '../../i18n';
import type { NativeClient } from '../../runtime/native-client';
import type { Platform } from '../../runtime/platform';
import type { AppConfig, InstalledApplication } from '../../runtime/types';
import type { Confirm } from './ConfirmDialog';

export type ToastTone = 'info' | 'success' | 'error';

export interface SettingsServices {
  t: Translate;
  language: string;
  platform: Platform;
  native: NativeClient;
  config: AppConfig | null;
  set_config: (config: AppConfig) => void;
  show_toast: (message: string, tone?: ToastTone, duration?: number) => void;
  report_error: (error: unknown, label?: string) => void;
  confirm: Confirm;
  /// Opens the application picker; resolves with the chosen application or null.
  pick_application: (mode: 'action' | 'exclusion', selected_path?: string) => Promise<InstalledApplication | null>;
  application_icon: (path: string) => string | null;
  /// Fetches an application's icon once per path into the cache.
  request_icon: (path: string) => void;
  applications: InstalledApplication[];
  /// Loads the application catalogue once, for names and icons.
  load_applications: () => void;
}

export const SettingsContext = createContext<SettingsServices | null>(null);

export function useSettings(): SettingsServices {
  const services = useContext(SettingsContext);
  if (!services) throw new Error('settings services are missing');
  return services;
}
