import { useState } from 'preact/hooks';
import { search_placeholder } from '../../i18n';
import { action_summary, filter_bindings, type ListFilter } from '../../lib/binding-list';
import { sample_count } from '../../lib/samples';
import type { FailedStroke, GestureBinding } from '../../runtime/types';
import { Icon } from '../../ui/Icon';
import { Switch } from '../../ui/Switch';
import { BindingIcon } from './BindingIcon';
import { use_settings } from './context';
import { GestureThumbnail } from './GestureThumbnail';

/// The gesture list's search text and state filter; they outlive a visit to another view.
export function use_gesture_filter() {
  const [search, set_search] = useState('');
  const [filter, set_filter] = useState<ListFilter>('all');
  return { search, filter, set_search, set_filter };
}

export function Header({ version }: { version: string }) {
  const { t } = use_settings();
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
  const { t } = use_settings();
  return (
    <section class="failed-stroke-notice" aria-label={t('addAsSample')} data-testid="failed-stroke-notice">
      <GestureThumbnail points={stroke.template.rawPoints} color={null} />
      <p class="failed-stroke-text">{t('failedStrokeNotice', { name: stroke.bindingName })}</p>
      <button type="button" class="button small primary" onClick={onAdd}>
        <Icon name="add-line" />
        {t('addAsSample')}
      </button>
      <button type="button" class="icon-button small" aria-label={t('dismissNotice')} title={t('dismissNotice')} onClick={onDismiss}>
        <Icon name="close-line" />
      </button>
    </section>
  );
}

export function Overview({
  version,
  draft,
  dirty,
  search,
  filter,
  onSearch,
  onFilter,
  onOpen,
  onNew,
  onEdit,
  onResume,
  onDiscard,
  onDelete,
  onToggle,
  failedStroke,
  onAddFailedStroke,
  onDismissFailedStroke,
}: {
  version: string;
  draft: GestureBinding;
  dirty: boolean;
  search: string;
  filter: ListFilter;
  onSearch: (value: string) => void;
  onFilter: (value: ListFilter) => void;
  onOpen: (view: 'tools' | 'preferences') => void;
  onNew: () => void;
  onEdit: (binding: GestureBinding) => void;
  onResume: () => void;
  onDiscard: () => void;
  onDelete: (id: string) => void;
  onToggle: (id: string, enabled: boolean) => void;
  failedStroke: FailedStroke | null;
  onAddFailedStroke: () => void;
  onDismissFailedStroke: () => void;
}) {
  const { t, language, config } = use_settings();
  const bindings = config?.bindings ?? [];
  const shown = filter_bindings(bindings, filter, search, t);
  // The placeholder counts the gestures the search runs over: those of the chosen state.
  const searchable = filter_bindings(bindings, filter, '', t).length;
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
        <button type="button" class="button primary" onClick={onNew}>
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
            onInput={(event) => onSearch((event.currentTarget as HTMLInputElement).value)}
          />
          {search !== '' && (
            <button type="button" class="icon-button small" aria-label={t('clearShortcut')} onClick={() => onSearch('')}>
              <Icon name="close-line" />
            </button>
          )}
        </div>
        <div class="filter-buttons" role="group" aria-label={t('gestures')}>
          {filters.map((option) => (
            <button
              key={option.value}
              type="button"
              class={`filter-button${filter === option.value ? ' selected' : ''}`}
              aria-pressed={filter === option.value}
              onClick={() => onFilter(option.value)}
            >
              {option.label}
            </button>
          ))}
        </div>
      </div>

      {failedStroke && (
        <FailedStrokeNotice stroke={failedStroke} onAdd={onAddFailedStroke} onDismiss={onDismissFailedStroke} />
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
              <div class="binding-summary">{action_summary(draft.action, t)}</div>
            </div>
            <div class="binding-actions">
              <button type="button" class="button small primary" onClick={onResume}>
                {t('continueEditing')}
              </button>
              <button type="button" class="button small secondary" onClick={onDiscard}>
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
                </div>
                <div class="binding-summary">{action_summary(binding.action, t)}</div>
              </div>
              <div class="binding-actions">
                {editing ? (
                  <>
                    <button type="button" class="button small primary" onClick={onResume}>
                      {t('continueEditing')}
                    </button>
                    <button type="button" class="button small secondary" onClick={onDiscard}>
                      {t('discardDraft')}
                    </button>
                  </>
                ) : (
                  <button
                    type="button"
                    class="button small secondary"
                    aria-label={`${t('edit')} ${binding.name}`}
                    onClick={() => onEdit(binding)}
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
                  onClick={() => onDelete(binding.id)}
                >
                  <Icon name="delete-bin-line" />
                </button>
                <Switch
                  checked={binding.enabled}
                  label={`${t('enabled')}: ${binding.name}`}
                  onChange={(enabled) => onToggle(binding.id, enabled)}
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
              <button type="button" class="button primary" onClick={onNew}>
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
