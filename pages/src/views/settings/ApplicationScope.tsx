// Under the gesture's action: the actions it runs instead over some applications, and the applications it is
// limited to. Applications are the ones a gesture is drawn over (the window under the pointer), picked from the
// catalogue as exclusions are.
import { useEffect } from 'preact/hooks';
import {
  add_override,
  only_in_of,
  overrides_of,
  remove_override,
  set_only_in,
  set_override,
  with_application,
} from '../../lib/application-scope';
import { ACTION_TYPES, application_file_name, empty_action, override_problem } from '../../lib/draft-validation';
import type { Action, ActionOverride, GestureBinding } from '../../runtime/types';
import { Icon } from '../../ui/Icon';
import { ActionFields } from './ActionFields';
import { useSettings } from './context';

type Change = (change: (draft: GestureBinding) => GestureBinding) => void;

/// Applications as chips with their icon and name, each removable.
function ApplicationChips({
  paths,
  onRemove,
  testid,
}: {
  paths: string[];
  onRemove: (path: string) => void;
  testid: string;
}) {
  const { t, applications, application_icon } = useSettings();
  return (
    <ul class="app-chips" data-testid={testid}>
      {paths.map((path) => {
        const name = applications.find((app) => app.path === path)?.name ?? application_file_name(path);
        const icon = application_icon(path);
        return (
          <li key={path} class="app-chip" title={path}>
            {icon ? <img src={icon} alt="" class="app-chip-icon" /> : <Icon name="apps-line" class="app-chip-icon generic" />}
            <span class="app-chip-name">{name}</span>
            <button
              type="button"
              class="icon-button app-chip-remove"
              aria-label={`${t('removeApplication')} ${name}`}
              title={`${t('removeApplication')} ${name}`}
              onClick={() => onRemove(path)}
            >
              <Icon name="close-line" />
            </button>
          </li>
        );
      })}
    </ul>
  );
}

function OverrideRow({
  entry,
  index,
  onChange,
}: {
  entry: ActionOverride;
  index: number;
  onChange: Change;
}) {
  const { t, platform, native, pick_application, report_error } = useSettings();
  const problem = override_problem(entry, platform);
  const update = (next: (entry: ActionOverride) => ActionOverride) =>
    onChange((d) => {
      const current = overrides_of(d)[index];
      return current ? set_override(d, index, next(current)) : d;
    });
  const set_action = (action: Action) => update((e) => ({ ...e, action }));
  const add_application = async () => {
    const app = await pick_application('exclusion');
    if (app) update((e) => ({ ...e, applications: with_application(e.applications, app.path) }));
  };
  const choose_application = async () => {
    const app = await pick_application('action', entry.action.type === 'openApplication' ? entry.action.path : '');
    if (app) set_action({ type: 'openApplication', path: app.path });
  };
  const choose_file = async () => {
    try {
      const path = await native.pickFile();
      if (path) set_action({ type: 'openPath', path });
    } catch (error) {
      report_error(error);
    }
  };
  return (
    <li class="override-row" data-testid="override">
      <div class="override-apps">
        <span class="override-in">{t('overrideIn')}</span>
        <ApplicationChips
          paths={entry.applications}
          testid="override-apps"
          onRemove={(path) => update((e) => ({ ...e, applications: e.applications.filter((p) => p !== path) }))}
        />
        <button type="button" class="button ghost small" onClick={() => void add_application()}>
          <Icon name="add-line" />
          {t('addApplication')}
        </button>
        <button
          type="button"
          class="icon-button override-remove"
          aria-label={t('removeOverride')}
          title={t('removeOverride')}
          onClick={() => onChange((d) => remove_override(d, index))}
        >
          <Icon name="delete-bin-line" />
        </button>
      </div>
      <label class="field override-type">
        <span class="field-label">{t('overrideRuns')}</span>
        <select
          class="select-input"
          value={entry.action.type}
          onChange={(event) => {
            const type = (event.currentTarget as HTMLSelectElement).value as Action['type'];
            if (type !== entry.action.type) set_action(empty_action(type));
          }}
        >
          {ACTION_TYPES.map((option) => (
            <option key={option.type} value={option.type}>
              {t(option.label)}
            </option>
          ))}
        </select>
      </label>
      <ActionFields
        action={entry.action}
        error={problem && problem !== 'overrideAppRequired' ? t(problem) : null}
        onChange={set_action}
        onTouched={() => undefined}
        onChooseApplication={() => void choose_application()}
        onChooseFile={() => void choose_file()}
      />
      {problem === 'overrideAppRequired' && (
        <p class="field-error" role="alert">
          {t(problem)}
        </p>
      )}
    </li>
  );
}

export function ApplicationScope({ draft, onChange }: { draft: GestureBinding; onChange: Change }) {
  const { t, pick_application, load_applications } = useSettings();
  const overrides = overrides_of(draft);
  const only_in = only_in_of(draft);
  // The chips show names and icons from the catalogue; a gesture without chips needs none of it.
  const has_chips = overrides.length > 0 || only_in.length > 0;
  useEffect(() => {
    if (has_chips) load_applications();
  }, [has_chips, load_applications]);

  const add = async () => {
    const app = await pick_application('exclusion');
    if (app) onChange((d) => add_override(d, app.path));
  };
  const add_only_in = async () => {
    const app = await pick_application('exclusion');
    if (app) onChange((d) => set_only_in(d, with_application(only_in_of(d), app.path)));
  };

  return (
    <div class="app-scope" data-testid="app-scope">
      <div class="field">
        <span class="field-label">{t('perAppActions')}</span>
        {overrides.length > 0 && (
          <ul class="override-list">
            {overrides.map((entry, index) => (
              <OverrideRow key={index} entry={entry} index={index} onChange={onChange} />
            ))}
          </ul>
        )}
        <button
          type="button"
          class="button secondary small add-override"
          data-testid="add-override"
          title={t('perAppActionsHint')}
          onClick={() => void add()}
        >
          <Icon name="add-line" />
          {t('addOverride')}
        </button>
      </div>
      <div class="field">
        <label class="checkbox-row" title={t('onlyInAppsHint')}>
          <input
            type="checkbox"
            data-testid="only-in-toggle"
            checked={only_in.length > 0}
            onChange={(event) => {
              const input = event.currentTarget as HTMLInputElement;
              if (input.checked) {
                // Checked once an application is chosen; a closed picker leaves it as it was.
                input.checked = false;
                void add_only_in();
              } else {
                onChange((d) => set_only_in(d, []));
              }
            }}
          />
          {t('onlyInApps')}
        </label>
        {only_in.length > 0 && (
          <div class="only-in-apps">
            <ApplicationChips
              paths={only_in}
              testid="only-in-apps"
              onRemove={(path) => onChange((d) => set_only_in(d, only_in_of(d).filter((p) => p !== path)))}
            />
            <button type="button" class="button ghost small" onClick={() => void add_only_in()}>
              <Icon name="add-line" />
              {t('addApplication')}
            </button>
          </div>
        )}
        {only_in.length > 0 && <p class="setting-hint">{t('onlyInAppsOn')}</p>}
      </div>
    </div>
  );
}
