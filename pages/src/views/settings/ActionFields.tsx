import { normalize_url } from '../../lib/draft-validation';
import type { Action } from '../../runtime/types';
import { ShortcutRecorder } from '../../ui/ShortcutRecorder';
import { useSettings } from './context';

/// A field's message: it keeps its room when empty, so that a message coming or going moves nothing.
export function FieldError({ message, class: extra }: { message: string | null; class?: string }) {
  return (
    <p class={`field-error${extra ? ` ${extra}` : ''}`} role="alert">
      {message ?? ''}
    </p>
  );
}

/// The fields of the chosen action type, with the action's message under them.
export function ActionFields({
  action,
  error,
  onChange,
  onTouched,
  onChooseApplication,
  onChooseFile,
}: {
  action: Action;
  error: string | null;
  onChange: (action: Action) => void;
  /// The user is done with the field for now: its message may show.
  onTouched: () => void;
  onChooseApplication: () => void;
  onChooseFile: () => void;
}) {
  const { t, platform } = useSettings();
  const aria_invalid = error ? true : undefined;
  switch (action.type) {
    case 'openUrl':
      return (
        <label class="field">
          <span class="field-label">{t('url')}</span>
          <input
            type="url"
            class="text-input"
            value={action.url}
            placeholder="https://example.com"
            spellcheck={false}
            aria-invalid={aria_invalid}
            onInput={(event) => onChange({ type: 'openUrl', url: (event.currentTarget as HTMLInputElement).value })}
            onBlur={(event) => {
              const url = normalize_url((event.currentTarget as HTMLInputElement).value);
              if (url !== action.url) onChange({ type: 'openUrl', url });
              onTouched();
            }}
          />
          <FieldError message={error} />
        </label>
      );
    case 'sendShortcut':
      return (
        <div class="field">
          <span class="field-label">{t('shortcut')}</span>
          <ShortcutRecorder
            value={action.shortcut}
            platform={platform}
            t={t}
            label={t('shortcut')}
            keys="action"
            error={error ?? undefined}
            onChange={(shortcut) => {
              onChange({ type: 'sendShortcut', shortcut });
              onTouched();
            }}
          />
        </div>
      );
    case 'runShellCommand':
      return (
        <label class="field">
          <span class="field-label">{t('command')}</span>
          <textarea
            class="text-input command-input"
            value={action.command}
            placeholder={t('commandPlaceholder')}
            spellcheck={false}
            rows={3}
            aria-invalid={aria_invalid}
            onBlur={onTouched}
            onInput={(event) =>
              onChange({ type: 'runShellCommand', command: (event.currentTarget as HTMLTextAreaElement).value })
            }
          />
          <FieldError message={error} />
        </label>
      );
    case 'openApplication':
    case 'openPath': {
      const app = action.type === 'openApplication';
      const placeholder = app
        ? platform === 'macos'
          ? '/Applications/...'
          : '/usr/share/applications/...'
        : platform === 'macos'
          ? '/Users/...'
          : '/home/...';
      return (
        <label class="field">
          <span class="field-label">{app ? t('appPath') : t('filePath')}</span>
          <span class="path-row">
            <input
              class="text-input"
              value={action.path}
              placeholder={placeholder}
              spellcheck={false}
              aria-invalid={aria_invalid}
              onBlur={onTouched}
              onInput={(event) => onChange({ type: action.type, path: (event.currentTarget as HTMLInputElement).value })}
            />
            <button type="button" class="button secondary" onClick={app ? onChooseApplication : onChooseFile}>
              {app ? t('browseApp') : t('browseFile')}
            </button>
          </span>
          <FieldError message={error} />
        </label>
      );
    }
  }
}

