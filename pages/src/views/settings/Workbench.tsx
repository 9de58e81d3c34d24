import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import type { MessageKey } from '../../i18n';
import { ACTION_TYPES, empty_action, validate_action } from '../../lib/draft-validation';
import type { Action, GestureBinding, GesturePoint } from '../../runtime/types';
import { Icon } from '../../ui/Icon';
import { ShortcutRecorder } from '../../ui/ShortcutRecorder';
import { use_settings } from './context';
import { GesturePad } from './GesturePad';
import type { PadState } from './draft';

const NAME_MIN_WIDTH = 52;
const NAME_MAX_WIDTH = 360;
const NAME_UNMEASURED_WIDTH = 160;

function NameField({
  name,
  editing,
  focus_request,
  onEditing,
  onChange,
}: {
  name: string;
  editing: boolean;
  focus_request: number;
  onEditing: (editing: boolean) => void;
  onChange: (name: string) => void;
}) {
  const { t } = use_settings();
  const input = useRef<HTMLInputElement>(null);
  const mirror = useRef<HTMLSpanElement>(null);
  const [width, set_width] = useState(NAME_UNMEASURED_WIDTH);

  useLayoutEffect(() => {
    const measured = mirror.current?.getBoundingClientRect().width;
    set_width(
      measured === undefined || measured === 0 && name !== ''
        ? NAME_UNMEASURED_WIDTH
        : Math.min(NAME_MAX_WIDTH, Math.max(NAME_MIN_WIDTH, Math.ceil(measured))),
    );
  }, [name]);

  useEffect(() => {
    if (focus_request === 0) return;
    input.current?.focus();
    input.current?.select();
  }, [focus_request]);

  return (
    <div class={`name-field${editing ? ' editing' : ''}`}>
      <span ref={mirror} class="name-mirror" aria-hidden="true">
        {name}
      </span>
      <input
        ref={input}
        class="name-input"
        value={name}
        readOnly={!editing}
        aria-label={t('editName')}
        title={t('editName')}
        style={{ width: `${width}px` }}
        onClick={() => {
          if (editing) return;
          onEditing(true);
          requestAnimationFrame(() => {
            input.current?.focus();
            input.current?.select();
          });
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            onEditing(false);
          } else if (event.key === ' ' && !editing) {
            event.preventDefault();
            onEditing(true);
            input.current?.select();
          }
        }}
        onBlur={() => onEditing(false)}
        onInput={(event) => onChange((event.currentTarget as HTMLInputElement).value)}
      />
      {!editing && <Icon name="edit-line" class="name-edit-icon" />}
    </div>
  );
}

function ActionFields({
  action,
  onChange,
  onChooseApplication,
  onChooseFile,
}: {
  action: Action;
  onChange: (action: Action) => void;
  onChooseApplication: () => void;
  onChooseFile: () => void;
}) {
  const { t, platform } = use_settings();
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
            onInput={(event) => onChange({ type: 'openUrl', url: (event.currentTarget as HTMLInputElement).value })}
          />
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
            onChange={(shortcut) => onChange({ type: 'sendShortcut', shortcut })}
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
            onInput={(event) =>
              onChange({ type: 'runShellCommand', command: (event.currentTarget as HTMLTextAreaElement).value })
            }
          />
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
              onInput={(event) => onChange({ type: action.type, path: (event.currentTarget as HTMLInputElement).value })}
            />
            <button type="button" class="button secondary" onClick={app ? onChooseApplication : onChooseFile}>
              {app ? t('browseApp') : t('browseFile')}
            </button>
          </span>
        </label>
      );
    }
  }
}

export function Workbench({
  draft,
  dirty,
  validation,
  stored,
  pad,
  trigger_button,
  name_editing,
  focus_name,
  onNameEditing,
  onChange,
  onBack,
  onSave,
  onDelete,
  onTest,
  onChooseApplication,
  onChooseFile,
  onStrokeStart,
  onStrokeAbort,
  onStrokeEnd,
  onClearPad,
}: {
  draft: GestureBinding;
  dirty: boolean;
  validation: MessageKey | null;
  stored: boolean;
  pad: PadState;
  trigger_button: 'right' | 'middle';
  name_editing: boolean;
  focus_name: number;
  onNameEditing: (editing: boolean) => void;
  onChange: (update: (draft: GestureBinding) => GestureBinding) => void;
  onBack: () => void;
  onSave: () => void;
  onDelete: () => void;
  onTest: () => void;
  onChooseApplication: () => void;
  onChooseFile: () => void;
  onStrokeStart: () => void;
  onStrokeAbort: () => void;
  onStrokeEnd: (points: GesturePoint[]) => void;
  onClearPad: () => void;
}) {
  const { t, platform } = use_settings();
  // Nothing above the pad may appear or go while a stroke is drawn: the pad would move under the pointer.
  const [stroking, set_stroking] = useState(false);
  const can_save = dirty && validation === null;
  const action_invalid = validate_action(draft.action, platform);
  const hint = trigger_button === 'middle' ? t('drawHintMiddle') : t('drawHintRight');

  return (
    <div class="workbench">
      <header class="page-header workbench-header">
        <button type="button" class="button ghost back-button" onClick={onBack}>
          <Icon name="arrow-left-line" />
          {t('backToGestures')}
        </button>
        <NameField
          name={draft.name}
          editing={name_editing}
          focus_request={focus_name}
          onEditing={onNameEditing}
          onChange={(name) => onChange((d) => ({ ...d, name }))}
        />
        <div class="header-actions">
          {dirty && <span class="status-unsaved">{t('unsavedChanges')}</span>}
          {stored && (
            <button type="button" class="button danger-ghost" onClick={onDelete}>
              <Icon name="delete-bin-line" />
              {t('delete')}
            </button>
          )}
          <button
            type="button"
            class="button primary"
            disabled={!can_save}
            title={validation ? t(validation) : undefined}
            onClick={onSave}
          >
            <Icon name="save-line" />
            {t('save')}
          </button>
        </div>
      </header>
      <div class="validation-slot">
        {dirty && validation && !stroking && (
          <p class="validation-message" role="status">
            {t(validation)}
          </p>
        )}
      </div>
      <div class="workbench-panels">
        <section class="panel recorder-panel" aria-labelledby="recorder-title">
          <div class="panel-header">
            <h2 id="recorder-title">{t('recorder')}</h2>
            <button type="button" class="button ghost small" onClick={onClearPad}>
              <Icon name="eraser-line" />
              {t('clearCanvas')}
            </button>
          </div>
          <GesturePad
            points={pad.points}
            fit={pad.fit}
            trigger_button={trigger_button}
            hint={hint}
            label={t('recorder')}
            onStart={() => {
              set_stroking(true);
              onStrokeStart();
            }}
            onAbort={() => {
              set_stroking(false);
              onStrokeAbort();
            }}
            onEnd={(points) => {
              set_stroking(false);
              onStrokeEnd(points);
            }}
          />
        </section>
        <section class="panel binding-panel" aria-labelledby="binding-title">
          <div class="panel-header">
            <h2 id="binding-title">{t('binding')}</h2>
            <button
              type="button"
              class="button secondary small"
              disabled={action_invalid !== null}
              title={action_invalid ? t(action_invalid) : undefined}
              onClick={onTest}
            >
              <Icon name="play-line" />
              {t('testAction')}
            </button>
          </div>
          <div class="field">
            <span class="field-label" id="action-type-label">
              {t('actionType')}
            </span>
            <div class="action-types" role="radiogroup" aria-labelledby="action-type-label">
              {ACTION_TYPES.map((option) => {
                const selected = draft.action.type === option.type;
                return (
                  <button
                    key={option.type}
                    type="button"
                    role="radio"
                    aria-checked={selected}
                    class={`action-type${selected ? ' selected' : ''}`}
                    style={{ '--type-color': option.color }}
                    onClick={() => {
                      if (!selected) onChange((d) => ({ ...d, action: empty_action(option.type) }));
                    }}
                  >
                    <span class="type-dot" />
                    {t(option.label)}
                  </button>
                );
              })}
            </div>
          </div>
          <ActionFields
            action={draft.action}
            onChange={(action) => onChange((d) => ({ ...d, action }))}
            onChooseApplication={onChooseApplication}
            onChooseFile={onChooseFile}
          />
        </section>
      </div>
    </div>
  );
}
