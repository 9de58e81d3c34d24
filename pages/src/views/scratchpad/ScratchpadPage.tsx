import { useEffect, useRef, useState } from 'preact/hooks';
import { client } from '../../runtime/client';
import { error_text } from '../../runtime/bridge';
import { useLanguage } from '../../runtime/hooks';
import { current_platform, type Platform } from '../../runtime/platform';
import '../../styles/tools-pages.css';

const TEXT_AREA_LABELS: Record<string, string> = { en: 'Quick scratchpad', zh: '临时文本', 'zh-TW': '臨時文字' };

/// Escape, or Cmd with W, Enter or keypad Enter, hands the text over and lets the native side hide the window.
/// Outside macOS, Ctrl serves as Cmd, as it does for every other close and submit key there.
export function is_dismiss_key(
  event: Pick<KeyboardEvent, 'key' | 'code' | 'metaKey' | 'ctrlKey'>,
  platform: Platform,
): boolean {
  if (event.key === 'Escape') return true;
  if (!event.metaKey && !(platform !== 'macos' && event.ctrlKey)) return false;
  return event.key === 'w' || event.key === 'W' || event.key === 'Enter' || event.code === 'NumpadEnter';
}

export function ScratchpadPage() {
  const [language] = useLanguage('en');
  const [text, set_text] = useState('');
  const [error, set_error] = useState('');
  const latest_text = useRef('');
  const committing = useRef(false);
  const area = useRef<HTMLTextAreaElement>(null);

  const commit = async () => {
    if (committing.current) return;
    committing.current = true;
    set_error('');
    const value = latest_text.current.trim().length > 0 ? latest_text.current : '';
    try {
      await client().commitScratchpad(value);
      // Committing stays set until the next reset, so more dismiss keys while the window hides do nothing.
      latest_text.current = '';
      set_text('');
    } catch (failure) {
      set_error(error_text(failure));
      committing.current = false;
      area.current?.focus();
    }
  };

  useEffect(() => {
    area.current?.focus();
    const native = client();
    const unlisten_close = native.listen('scratchpad-close-requested', () => void commit());
    const unlisten_reset = native.listen('scratchpad-reset', () => {
      latest_text.current = '';
      set_text('');
      set_error('');
      committing.current = false;
      setTimeout(() => area.current?.focus(), 0);
    });
    return () => {
      unlisten_close();
      unlisten_reset();
    };
  }, []);

  return (
    <div class="scratchpad-page">
      <textarea
        ref={area}
        class="scratchpad-text"
        spellcheck
        aria-label={TEXT_AREA_LABELS[language] ?? TEXT_AREA_LABELS.en}
        value={text}
        onInput={(event) => {
          const value = (event.currentTarget as HTMLTextAreaElement).value;
          latest_text.current = value;
          set_text(value);
        }}
        onKeyDown={(event) => {
          if (!is_dismiss_key(event, current_platform())) return;
          event.preventDefault();
          void commit();
        }}
      />
      {error && (
        <div class="scratchpad-error" role="alert">
          {error}
        </div>
      )}
    </div>
  );
}
