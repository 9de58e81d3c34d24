// Pausing gestures and quitting, in the settings window: on a desktop without a tray these are the only way to
// reach them. The pause state follows the tray's item too ("paused-changed").
import { useEffect, useState } from 'preact/hooks';
import { Icon } from '../../ui/Icon';
import { useSettings } from './context';

export function AppControls() {
  const { t, native, report_error, confirm } = useSettings();
  const [paused, set_paused] = useState(false);

  useEffect(() => {
    let live = true;
    native
      .getPaused()
      .then((value) => live && set_paused(value))
      .catch(() => undefined);
    const unlisten = native.listen('paused-changed', (payload) => {
      if (typeof payload === 'boolean') set_paused(payload);
    });
    return () => {
      live = false;
      unlisten();
    };
  }, [native]);

  const toggle_pause = async () => {
    try {
      set_paused(await native.setPaused(!paused));
    } catch (error) {
      report_error(error);
    }
  };

  const quit = async () => {
    if (!(await confirm(t('quitConfirm'), { confirm_label: t('quitApp'), tone: 'danger' }))) return;
    native.quitApp().catch((error) => report_error(error));
  };

  return (
    <>
      <div class="setting-row">
        <span class="setting-label">
          {t('appGroup')}
          {paused && <span class="setting-hint" data-testid="gestures-paused">{` ${t('gesturesPaused')}`}</span>}
        </span>
        <div class="setting-actions">
          <button type="button" class="button" data-testid="pause-gestures" onClick={() => void toggle_pause()}>
            <Icon name={paused ? 'play-line' : 'pause-line'} />
            {t(paused ? 'resumeGestures' : 'pauseGestures')}
          </button>
          <button type="button" class="button danger-ghost" data-testid="quit-app" onClick={() => void quit()}>
            <Icon name="shut-down-line" />
            {t('quitApp')}
          </button>
        </div>
      </div>
    </>
  );
}
