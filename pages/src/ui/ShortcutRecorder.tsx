import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Translate } from '../i18n';
import { key_caps, shortcut_outcome } from '../lib/shortcut-keys';
import type { Platform } from '../runtime/platform';
import { Icon } from './Icon';

/// A button that records one key combination. While recording it sees every key press of the window first.
/// The owner's `onChange` may reject with an error text, which is shown under the recorder.
export function ShortcutRecorder({
  value,
  platform,
  t,
  label,
  onChange,
  error: outside_error,
}: {
  value: string;
  platform: Platform;
  t: Translate;
  label: string;
  onChange: (value: string) => Promise<void> | void;
  error?: string;
}) {
  const [recording, set_recording] = useState(false);
  const [unsupported, set_unsupported] = useState(false);
  const [error, set_error] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  const hand_over = async (next: string) => {
    set_error('');
    try {
      await onChange(next);
    } catch (failure) {
      set_error(typeof failure === 'string' ? failure : failure instanceof Error ? failure.message : String(failure));
    }
  };

  // A layout effect, so that a key pressed right after the click already reaches the recorder.
  useLayoutEffect(() => {
    if (!recording) return;
    const on_key = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      const outcome = shortcut_outcome(event, platform);
      if (outcome.kind === 'ignore') return;
      if (outcome.kind === 'cancel') {
        set_recording(false);
        return;
      }
      if (outcome.kind === 'unsupported') {
        set_unsupported(true);
        return;
      }
      set_recording(false);
      void hand_over(outcome.value);
    };
    const on_pointer = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) set_recording(false);
    };
    window.addEventListener('keydown', on_key, true);
    window.addEventListener('pointerdown', on_pointer, true);
    return () => {
      window.removeEventListener('keydown', on_key, true);
      window.removeEventListener('pointerdown', on_pointer, true);
    };
  }, [recording, platform]);

  const caps = key_caps(value, platform);
  const shown_error = error || outside_error;
  return (
    <div class="shortcut-recorder" ref={root}>
      <div class="shortcut-row">
        <button
          ref={button}
          type="button"
          class={`shortcut-button${recording ? ' recording' : ''}`}
          aria-label={`${label}: ${recording ? t('shortcutRecording') : value || t('shortcutPlaceholder')}`}
          aria-pressed={recording}
          onClick={() => {
            set_unsupported(false);
            set_recording((r) => !r);
          }}
        >
          {recording ? (
            <span class="shortcut-hint">{unsupported ? t('shortcutUnsupported') : t('shortcutRecording')}</span>
          ) : caps.length > 0 ? (
            <span class="keycaps">
              {caps.map((cap, index) => (
                <kbd key={index} class="keycap">
                  {cap}
                </kbd>
              ))}
            </span>
          ) : (
            <span class="shortcut-hint">{t('shortcutPlaceholder')}</span>
          )}
        </button>
        {value !== '' && !recording && (
          <button type="button" class="button ghost small" onClick={() => void hand_over('')}>
            <Icon name="close-line" />
            {t('clearShortcut')}
          </button>
        )}
      </div>
      {shown_error && (
        <p class="field-error" role="alert">
          {shown_error}
        </p>
      )}
    </div>
  );
}
