import { useEffect, useRef, useState } from 'preact/hooks';
import { filter_applications } from '../../lib/binding-list';
import type { InstalledApplication } from '../../runtime/types';
import { Dialog } from '../../ui/Dialog';
import { Icon } from '../../ui/Icon';
import { useSettings } from './context';

/// One application of the grid. Its icon is asked for once the tile scrolls into view: rendering the icons of every
/// installed application up front would keep the picker waiting.
function AppTile({ app, selected, onChoose }: { app: InstalledApplication; selected: boolean; onChoose: (app: InstalledApplication) => void }) {
  const { application_icon, request_icon } = useSettings();
  const tile = useRef<HTMLButtonElement>(null);
  const icon = app.iconDataUrl ?? application_icon(app.path);
  const has_icon = icon !== null;
  useEffect(() => {
    const element = tile.current;
    if (has_icon || !element) return;
    const observer = new IntersectionObserver((entries) => {
      if (!entries.some((entry) => entry.isIntersecting)) return;
      observer.disconnect();
      request_icon(app.path);
    });
    observer.observe(element);
    return () => observer.disconnect();
  }, [app.path, has_icon, request_icon]);
  return (
    <li role="presentation">
      <button
        ref={tile}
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
}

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
  const { t } = useSettings();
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
            {shown.map((app) => (
              <AppTile key={app.path} app={app} selected={app.path === selected_path} onChoose={onChoose} />
            ))}
          </ul>
        )}
      </div>
    </Dialog>
  );
}
