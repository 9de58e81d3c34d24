import { useRef } from 'preact/hooks';
import type { AppConfig } from '../../runtime/types';
import { useSettings } from './context';

/// Saves of configuration sections that run one after another, each building on the newest configuration rather
/// than on the one a render saw: a second change made before the first one's answer has re-rendered the page would
/// otherwise send the first one's old value back. A failed save goes to `report`.
export function useConfigSaves(report: (error: unknown) => void) {
  const { config, set_config } = useSettings();
  const latest = useRef(config);
  latest.current = config;
  const saves = useRef<Promise<void>>(Promise.resolve());
  return (save: (current: AppConfig) => Promise<AppConfig>) => {
    saves.current = saves.current.then(async () => {
      const current = latest.current;
      if (!current) return;
      try {
        const saved = await save(current);
        latest.current = saved;
        set_config(saved);
      } catch (error) {
        report(error);
      }
    });
    return saves.current;
  };
}
