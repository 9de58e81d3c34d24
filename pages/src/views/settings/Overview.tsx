import { useEffect, useState } from 'preact/hooks';
import { search_placeholder } from '../../i18n';
import { action_summary, filter_bindings, type ListFilter } from '../../lib/binding-list';
import { application_scope_of } from '../../lib/application-scope';
import { sample_count } from '../../lib/samples';
import type { FailedStroke, GestureBinding } from '../../runtime/types';
import { Icon } from '../../ui/Icon';
import { Switch } from '../../ui/Switch';
import { BindingIcon } from './BindingIcon';
import { useSettings } from './context';
import type { GestureEditor } from './gesture-editor';
import { GestureSets } from './GestureSets';
import { GestureThumbnail } from './GestureThumbnail';

/// The gesture list's search text and state filter; they outlive a visit to another view.
export function useGestureFilter() {
  const [search, set_search] = useState('');
  const [filter, set_filter] = useState<ListFilter>('all');
  return { search, filter, set_search, set_filter };
}

export type GestureFilter = ReturnType<typeof useGestureFilter>;

export function Header({ version }: { version: string }) {
  const { t } = useSettings();
  return (
    <div class="brand">
      <img class="brand-icon" src={new URL('../../assets/app-icon-128.png', import.meta.url).href} alt="" />
      <div class="brand-texts">
        <h1 class="brand-title">
          Vortixa {version && <span class="version">{version}</span>}
        </h1>
        <p class="brand-subtitle">{t('appSubtitle')}</p>
      </div>
    </div>
  );
}

/// The last gesture that was not recognized, offered as another sample of the gesture it came closest to.
function FailedStrokeNotice({ stroke, onAdd, onDismiss }: { stroke: FailedStroke; onAdd: () => void; onDismiss: () => void }) {
  const { t, language } = useSettings();
  const percent = Math.round(stroke.confidence * 100);
  // A sample that would bring the gesture near another is refused, as a recorded one is: say why instead.
  const conflict = stroke.conflict && stroke.conflict.level !== 'none' ? stroke.conflict : null;
  return (
    <section class="failed-stroke-notice" aria-label={t('addAsSample')} data-testid="failed-stroke-notice">
      <GestureThumbnail points={stroke.template.rawPoints} color={null} />
      <p class="failed-stroke-text">
        {t('failedStrokeNotice', { name: stroke.bindingName, percent })}
        {conflict && (
          <span class="failed-stroke-conflict" data-testid="failed-stroke-conflict">
            {/* Chinese sentences follow one another without a space. */}
            {language === 'en' ? ' ' : ''}
            {t('sampleConflict', { name: stroke.bindingName, other: conflict.bindingName ?? t('gestures') })}
          </span>
        )}
      </p>
      <button type="button" class="button small primary" onClick={onAdd} disabled={conflict !== null}>
        <Icon name="add-line" />
        {t('addAsSample')}
      </button>
      <button type="button" class="icon-button small" aria-label={t('dismissNotice')} title={t('dismissNotice')} onClick={onDismiss}>
        <Icon name="close-line" />
      </button>
    </section>
  );
}

/// Marks a gesture that depends on the application it is drawn over, saying how in its title.
function ApplicationScopeBadge({ binding }: { binding: GestureBinding }) {
  const { t } = useSettings();
  const scope = application_scope_of(binding);
  if (!scope) return null;
  const details = [
    scope.overrides > 0 ? t('appScopeOverrides', { count: scope.overrides }) : null,
    scope.only_in > 0 ? t('appScopeOnlyIn', { count: scope.only_in }) : null,
  ].filter((text) => text !== null);
  return (
    <span class="badge scoped" data-testid="app-scope-badge" title={details.join(' · ')}>
      <Icon name="apps-line" />
      {t('appScopeMarker')}
    </span>
  );
}

/// The gesture list: search and filter, the unsaved draft, the offer of the last failed stroke, and each stored
/// gesture with its switch.
export function Overview({
  version,
  editor,
  list_filter,
  onOpen,
}: {
  version: string;
  editor: GestureEditor;
  list_filter: GestureFilter;
  onOpen: (view: 'tools' | 'preferences') => void;
}) {
  const { draft, dirty, failed_stroke } = editor;
  const { search, filter, set_search, set_filter } = list_filter;
  const { t, language, platform, config, applications, load_applications } = useSettings();
  const bindings = config?.bindings ?? [];
  const opens_applications = bindings.some((binding) => binding.action.type === 'openApplication');
  // The applications' names come from the catalogue.
  useEffect(() => {
    if (opens_applications) load_applications();
  }, [opens_applications, load_applications]);
  const application_name = (path: string) => applications.find((app) => app.path === path)?.name;
  const shown = filter_bindings(bindings, filter, search, t, platform, application_name);
  // The placeholder counts the gestures the search runs over: those of the chosen state.
  const searchable = filter_bindings(bindings, filter, '', t, platform, application_name).length;
  const new_draft_row = draft.id === '' && dirty;
  const filters: { value: ListFilter; label: string }[] = [
    { value: 'all', label: t('filterAll') },
    { value: 'enabled', label: t('filterEnabled') },
    { value: 'disabled', label: t('filterDisabled') },
  ];

  return (
    <div class="overview">
      <header class="page-header">
        <Header version={version} />
        <nav class="header-actions">
          <button type="button" class="button secondary" onClick={() => onOpen('tools')}>
            <Icon name="tools-line" />
            {t('tools')}
          </button>
          <button type="button" class="button secondary" onClick={() => onOpen('preferences')}>
            <Icon name="settings-3-line" />
            {t('settings')}
          </button>
        </nav>
      </header>

      <div class="list-toolbar">
        <button type="button" class="button primary" onClick={() => void editor.create()}>
          <Icon name="add-line" />
          {t('newGesture')}
        </button>
        <div class="search-field">
          <Icon name="search-line" class="search-icon" />
          <input
            type="search"
            value={search}
            placeholder={search_placeholder(language, searchable)}
            aria-label={search_placeholder(language, searchable)}
            onInput={(event) => set_search((event.currentTarget as HTMLInputElement).value)}
          />
          {search !== '' && (
            <button type="button" class="icon-button small" aria-label={t('clearShortcut')} onClick={() => set_search('')}>
              <Icon name="close-line" />
            </button>
          )}
        </div>
        <GestureSets />
        <div class="filter-buttons" role="group" aria-label={t('gestures')}>
          {filters.map((option) => (
            <button
              key={option.value}
              type="button"
              class={`filter-button${filter === option.value ? ' selected' : ''}`}
              aria-pressed={filter === option.value}
              onClick={() => set_filter(option.value)}
            >
              {option.label}
            </button>
          ))}
        </div>
      </div>

      {failed_stroke && (
        <FailedStrokeNotice stroke={failed_stroke} onAdd={() => void editor.add_failed_stroke()} onDismiss={editor.dismiss_failed_stroke} />
      )}

      <ul class="binding-list" aria-label={t('gestures')}>
        {new_draft_row && (
          <li class="binding-card draft-card">
            <GestureThumbnail points={draft.template?.rawPoints ?? []} color={draft.color} />
            <div class="binding-texts">
              <div class="binding-name">
                <span class="name-text">{draft.name}</span>
                <span class="badge draft">{t('draft')}</span>
              </div>
              <div class="binding-summary">{action_summary(draft.action, t, platform, application_name)}</div>
            </div>
            <div class="binding-actions">
              <button type="button" class="button small primary" onClick={editor.resume}>
                {t('continueEditing')}
              </button>
              <button type="button" class="button small secondary" onClick={editor.discard}>
                {t('discardDraft')}
              </button>
            </div>
          </li>
        )}
        {shown.map((binding) => {
          const editing = dirty && draft.id === binding.id;
          return (
            <li key={binding.id} class={`binding-card${binding.enabled ? '' : ' disabled'}`} data-binding-id={binding.id}>
              <GestureThumbnail points={binding.template?.rawPoints ?? []} color={binding.color} />
              <div class="binding-texts">
                <div class="binding-name">
                  <BindingIcon action={binding.action} />
                  <span class="name-text">{binding.name}</span>
                  {sample_count(binding) > 1 && (
                    <span class="badge samples">{t('sampleCount', { count: sample_count(binding) })}</span>
                  )}
                  {editing && <span class="badge draft">{t('draft')}</span>}
                  <ApplicationScopeBadge binding={binding} />
                </div>
                <div class="binding-summary">{action_summary(binding.action, t, platform, application_name)}</div>
              </div>
              <div class="binding-actions">
                {editing ? (
                  <>
                    <button type="button" class="button small primary" onClick={editor.resume}>
                      {t('continueEditing')}
                    </button>
                    <button type="button" class="button small secondary" onClick={editor.discard}>
                      {t('discardDraft')}
                    </button>
                  </>
                ) : (
                  <button
                    type="button"
                    class="button small secondary"
                    aria-label={`${t('edit')} ${binding.name}`}
                    onClick={() => void editor.edit(binding)}
                  >
                    <Icon name="edit-line" />
                    {t('edit')}
                  </button>
                )}
                <button
                  type="button"
                  class="icon-button danger"
                  aria-label={`${t('delete')} ${binding.name}`}
                  title={t('delete')}
                  onClick={() => void editor.remove(binding.id)}
                >
                  <Icon name="delete-bin-line" />
                </button>
                <Switch
                  checked={binding.enabled}
                  label={`${t('enabled')}: ${binding.name}`}
                  onChange={(enabled) => void editor.toggle(binding.id, enabled)}
                />
              </div>
            </li>
          );
        })}
      </ul>
      {shown.length === 0 && !new_draft_row && (
        <div class="empty-state">
          {bindings.length > 0 ? (
            <p>{t('noMatchesFound')}</p>
          ) : (
            <>
              <p>{t('noGestures')}</p>
              <button type="button" class="button primary" onClick={() => void editor.create()}>
                <Icon name="add-line" />
                {t('newGesture')}
              </button>
            </>
          )}
        </div>
      )}
    </div>
  );
}
