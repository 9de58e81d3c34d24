import { useCallback, useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { translator } from '../../i18n';
import { error_text } from '../../runtime/bridge';
import { client } from '../../runtime/client';
import { useEffectEvent } from '../../runtime/hooks';
import { preferred_language } from '../../runtime/language';
import { current_platform } from '../../runtime/platform';
import type { AppConfig } from '../../runtime/types';
import '../../styles/settings.css';
import { Dialog } from '../../ui/Dialog';
import { useAccessibility } from './accessibility';
import { AppPicker } from './AppPicker';
import { useApplications } from './applications';
import { ConfirmDialog, useConfirm } from './ConfirmDialog';
import { SettingsContext, type SettingsServices } from './context';
import { useGestureEditor } from './gesture-editor';
import { Overview, useGestureFilter } from './Overview';
import { PreferencesView } from './PreferencesView';
import { Toast, useToast } from './Toast';
import { ToolsView } from './ToolsView';
import { Workbench } from './Workbench';

export type View = 'overview' | 'workbench' | 'tools' | 'preferences';

export function SettingsPage() {
  const native = client();
  const platform = current_platform();
  const [language, set_language] = useState<string>(preferred_language());
  const t = useMemo(() => translator(language), [language]);
  // Read by the tray notice, which may come long after the effect that listens for it.
  const latest_language = useRef(language);
  latest_language.current = language;
  const [view, set_view] = useState<View>('overview');
  const [config, set_config] = useState<AppConfig | null>(null);
  const [version, set_version] = useState('');
  const [autostart, set_autostart] = useState(false);

  const list_filter = useGestureFilter();
  const apps = useApplications(native);
  const toasts = useToast();
  const { toast, show_toast, show_note, clear_toast } = toasts;
  const { confirm_request, confirm } = useConfirm();
  const [accessibility, set_accessibility] = useAccessibility(platform, native, t, toasts);

  const report_error = useCallback(
    (error: unknown, label?: string) => {
      const text = error_text(error);
      show_toast(label ? `${label}: ${text}` : text, 'error', 7000);
    },
    [show_toast],
  );

  const editor = useGestureEditor({
    native,
    platform,
    t,
    language,
    config,
    set_config,
    show_toast,
    clear_toast,
    report_error,
    confirm,
    pick_application: apps.pick,
    show: set_view,
  });
  const { refresh_failed_stroke } = editor;

  useEffect(() => {
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : language;
  }, [language]);

  // ---- start-up -------------------------------------------------------------------------------------------
  const config_loaded = useEffectEvent((loaded: AppConfig) => {
    set_config(loaded);
    set_language(loaded.language);
    editor.open_first(loaded, translator(loaded.language)('newGestureName'));
  });
  const gesture_captured = useEffectEvent((payload: unknown) => {
    const name = (payload as { matchedBinding?: unknown } | null)?.matchedBinding;
    if (typeof name === 'string' && name !== '') show_toast(name, 'info', 3000);
    // A rejection may have left a stroke to offer; an accepted gesture took the last one away.
    refresh_failed_stroke();
  });
  useEffect(() => {
    let live = true;
    const unlisteners: (() => void)[] = [];
    // Without a tray the tray's Quit and Pause are out of reach: said once, when the native side finds out.
    const tell_if_no_tray = () =>
      native
        .takeTrayMissingNotice()
        .then((missing) => live && missing && show_note(translator(latest_language.current)('noTrayNotice')))
        .catch(() => undefined);
    void (async () => {
      native.getAppVersion().then((v) => live && set_version(v));
      try {
        const loaded = await native.getConfig();
        if (!live) return;
        config_loaded(loaded);
      } catch (error) {
        report_error(error);
      }
      try {
        const warning = await native.takeStartupWarning();
        if (live && warning) show_toast(warning, 'error', 0);
      } catch {
        // A warning that cannot be read is not worth an error of its own.
      }
      native
        .isAutostartEnabled()
        .then((enabled) => live && set_autostart(enabled))
        .catch((error) => live && report_error(error));
      native
        .takeSettingsRequest()
        .then((requested) => live && requested && set_view('preferences'))
        .catch(() => undefined);
      native.takeWindowRevealRequest().catch(() => undefined);
      tell_if_no_tray();
    })();

    unlisteners.push(
      native.listen('tray-missing', tell_if_no_tray),
      // A shortcut the desktop refused after Vortixa had asked it (it may ask the user first).
      native.listen('shortcut-refused', () => {
        native
          .takeStartupWarning()
          .then((warning) => live && warning && show_toast(warning, 'error', 0))
          .catch(() => undefined);
      }),
      native.listen('gesture-captured', gesture_captured),
      native.listen('open-settings', () => {
        native
          .takeSettingsRequest()
          .catch(() => false)
          .then(() => live && set_view('preferences'));
      }),
      native.listen('language-changed', (payload) => {
        if (typeof payload === 'string') set_language(payload);
      }),
    );
    return () => {
      live = false;
      unlisteners.forEach((unlisten) => unlisten());
    };
  }, [native, report_error, show_toast, show_note]);

  useEffect(() => {
    native.setGestureEditing(view === 'workbench').catch(() => undefined);
    if (view === 'overview') refresh_failed_stroke();
  }, [view, native, refresh_failed_stroke]);

  const save_shortcut = useEffectEvent(editor.save_if_ready);
  useEffect(() => {
    if (view !== 'workbench') return;
    const on_key = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && !event.altKey && event.key.toLowerCase() === 's') {
        event.preventDefault();
        save_shortcut();
      }
    };
    window.addEventListener('keydown', on_key);
    return () => window.removeEventListener('keydown', on_key);
  }, [view]);

  const services: SettingsServices = {
    t,
    language,
    platform,
    native,
    config,
    set_config,
    show_toast,
    report_error,
    confirm,
    pick_application: apps.pick,
    application_icon: apps.icon,
    request_icon: apps.request_icon,
    applications: apps.applications,
    load_applications: apps.load,
  };

  const apply_language = (next: AppConfig) => {
    set_config(next);
    set_language(next.language);
  };

  return (
    <SettingsContext.Provider value={services}>
      <div class="settings-page" data-view={view}>
        {view === 'overview' && <Overview version={version} editor={editor} list_filter={list_filter} onOpen={set_view} />}
        {view === 'workbench' && <Workbench editor={editor} />}
        {view === 'tools' && <ToolsView onBack={() => set_view('overview')} />}
        {view === 'preferences' && (
          <PreferencesView
            accessibility={accessibility}
            autostart={autostart}
            onAutostart={set_autostart}
            onAccessibility={set_accessibility}
            onLanguageSaved={apply_language}
            onRestoreDefaults={() => void editor.restore_defaults()}
            onBack={() => set_view('overview')}
          />
        )}
        {toast && <Toast toast={toast} onClose={clear_toast} closeLabel={t('close')} />}
        {confirm_request && <ConfirmDialog request={confirm_request} t={t} />}
        {editor.back_prompt && (
          <Dialog
            title={t('unsavedChanges')}
            message={t('unsavedBackPrompt')}
            onDismiss={editor.close_back_prompt}
            buttons={[
              { label: t('cancel'), onClick: editor.close_back_prompt },
              { label: t('discardDraftDirectly'), tone: 'danger', onClick: editor.discard },
              { label: t('saveAsDraft'), tone: 'primary', autofocus: true, onClick: editor.keep_as_draft },
            ]}
          />
        )}
        {apps.picker && (
          <AppPicker
            applications={apps.applications}
            loading={apps.loading}
            error={apps.error}
            selected_path={apps.picker.selected_path}
            onChoose={(app) => apps.picker?.answer(app)}
            onClose={() => apps.picker?.answer(null)}
          />
        )}
      </div>
    </SettingsContext.Provider>
  );
}
