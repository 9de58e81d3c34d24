import { useState } from 'preact/hooks';
import { filter_applications } from '../../lib/binding-list';
import type { InstalledApplication } from '../../runtime/types';
import { Dialog } from '../../ui/Dialog';
import { Icon } from '../../ui/Icon';
import { use_settings } from './context';

export function AppPicker({
  applications,
  loading,
  error,
  selected_path,
  onChoose,
  onClose,
}: {
  applications: InstalledApplication[];
  loading: boolean;
  error: string;
  selected_path: string;
  onChoose: (app: InstalledApplication) => void;
  onClose: () => void;
}) {
  const { t, application_icon } = use_settings();
  const [search, set_search] = useState('');
  const shown = filter_applications(applications, search);
  return (
    <Dialog title={t('appPickerTitle')} onDismiss={onClose} class="app-picker">
      <button type="button" class="icon-button dialog-close" aria-label={t('close')} title={t('close')} onClick={onClose}>
        <Icon name="close-line" />
      </button>
      <div class="search-field">
        <Icon name="search-line" class="search-icon" />
        <input
          type="search"
          value={search}
          placeholder={t('appPickerSearch')}
          aria-label={t('appPickerSearch')}
          onInput={(event) => set_search((event.currentTarget as HTMLInputElement).value)}
        />
      </div>
      <div class="app-grid-area">
        {loading ? (
          <p class="picker-status">
            <Icon name="loader-4-line" class="spin" />
            {t('appPickerLoading')}
          </p>
        ) : error ? (
          <p class="picker-status error" role="alert">
            {error}
          </p>
        ) : shown.length === 0 ? (
          <p class="picker-status">{t('appPickerEmpty')}</p>
        ) : (
          <ul class="app-grid" role="listbox" aria-label={t('appPickerTitle')}>
            {shown.map((app) => {
              const icon = app.iconDataUrl ?? application_icon(app.path);
              const selected = app.path === selected_path;
              return (
                <li key={app.path} role="presentation">
                  <button
                    type="button"
                    role="option"
                    aria-selected={selected}
                    class={`app-tile${selected ? ' selected' : ''}`}
                    title={app.path}
                    onClick={() => onChoose(app)}
                  >
                    {icon ? <img src={icon} alt="" class="app-tile-icon" /> : <Icon name="apps-line" class="app-tile-icon generic" />}
                    <span class="app-tile-name">{app.name}</span>
                  </button>
                </li>
              );
            })}
          </ul>
        )}
      </div>
    </Dialog>
  );
}
