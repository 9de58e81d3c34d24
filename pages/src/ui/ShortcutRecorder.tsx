import { useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { Translate } from '../i18n';
import { key_caps, shortcut_outcome, SUPER_KEYS, type ShortcutKeys } from '../lib/shortcut-keys';
import { useEffectEvent } from '../runtime/hooks';
import type { Platform } from '../runtime/platform';
import { Icon } from './Icon';

/// A button that records one key combination. While recording it sees every key press of the window first.
/// A key it cannot record is named in a message under it; so is an error text the owner's `onChange` rejects with.
function pick_keys(event: KeyboardEvent) {
  const { key, code, repeat, metaKey, ctrlKey, altKey, shiftKey } = event;
  return { key, code, repeat, metaKey, ctrlKey, altKey, shiftKey };
}

export function ShortcutRecorder({
  value,
  platform,
  t,
  label,
  keys,
  onChange,
  error: outside_error,
}: {
  value: string;
  platform: Platform;
  t: Translate;
  label: string;
  keys: ShortcutKeys;
  onChange: (value: string) => Promise<void> | void;
  error?: string;
}) {
  const [recording, set_recording] = useState(false);
  const [unsupported, set_unsupported] = useState('');
  const [error, set_error] = useState('');
  const root = useRef<HTMLDivElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const super_held = useRef(false);

  const hand_over = async (next: string) => {
    set_error('');
    try {
      await onChange(next);
    } catch (failure) {
      set_error(typeof failure === 'string' ? failure : failure instanceof Error ? failure.message : String(failure));
    }
  };
  const recorded = useEffectEvent((next: string) => void hand_over(next));

  // A layout effect, so that a key pressed right after the click already reaches the recorder.
  useLayoutEffect(() => {
    if (!recording) return;
    super_held.current = false;
    const on_key = (event: KeyboardEvent) => {
      event.preventDefault();
      event.stopPropagation();
      if (SUPER_KEYS.has(event.key)) super_held.current = true;
      const held = super_held.current || [...SUPER_KEYS].some((m) => event.getModifierState?.(m));
      const outcome = shortcut_outcome({ ...pick_keys(event), super_held: held }, platform, keys);
      if (outcome.kind === 'ignore') return;
      if (outcome.kind === 'cancel') {
        set_unsupported('');
        set_recording(false);
        return;
      }
      if (outcome.kind === 'unsupported') {
        set_unsupported(t('shortcutUnsupported', { name: outcome.key }));
        return;
      }
      set_unsupported('');
      set_recording(false);
      recorded(outcome.value);
    };
    const on_key_up = (event: KeyboardEvent) => {
      if (SUPER_KEYS.has(event.key)) super_held.current = false;
    };
    const on_pointer = (event: PointerEvent) => {
      if (!root.current?.contains(event.target as Node)) set_recording(false);
    };
    window.addEventListener('keydown', on_key, true);
    window.addEventListener('keyup', on_key_up, true);
    window.addEventListener('pointerdown', on_pointer, true);
    return () => {
      window.removeEventListener('keydown', on_key, true);
      window.removeEventListener('keyup', on_key_up, true);
      window.removeEventListener('pointerdown', on_pointer, true);
    };
  }, [recording, platform, keys, t]);

  const caps = key_caps(value, platform);
  const shown_error = unsupported || error || outside_error;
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
            set_unsupported('');
            set_recording((r) => !r);
          }}
        >
          {recording ? (
            <span class="shortcut-hint">{t('shortcutRecording')}</span>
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
      {/* Always there, so that a message coming or going moves nothing below. */}
      <p class="field-error" role="alert">
        {shown_error || ''}
      </p>
    </div>
  );
}
