import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { open_application_name, translator, type MessageKey } from '../../i18n';
import {
  application_file_name,
  new_draft,
  validate_action,
  validate_draft,
} from '../../lib/draft-validation';
import { error_text } from '../../runtime/bridge';
import { client } from '../../runtime/client';
import { preferred_language } from '../../runtime/language';
import { current_platform } from '../../runtime/platform';
import type { AppConfig, GestureBinding, GesturePoint, InstalledApplication, SymbolTemplate } from '../../runtime/types';
import '../../styles/settings.css';
import { Dialog } from '../../ui/Dialog';
import { AppPicker } from './AppPicker';
import { SettingsContext, type SettingsServices, type ToastTone } from './context';
import { Overview } from './Overview';
import { PreferencesView } from './PreferencesView';
import { Toast, type ToastState } from './Toast';
import { ToolsView } from './ToolsView';
import type { PadState } from './draft';
import { Workbench } from './Workbench';

export type View = 'overview' | 'workbench' | 'tools' | 'preferences';

interface ConfirmRequest {
  message: string;
  confirm_label: string;
  tone: 'primary' | 'danger';
  answer: (yes: boolean) => void;
}

interface PickerRequest {
  mode: 'action' | 'exclusion';
  selected_path: string;
  answer: (app: InstalledApplication | null) => void;
}

const ACCESSIBILITY_POLL_MS = 1500;

export function SettingsPage() {
  const native = client();
  const platform = current_platform();
  const [language, set_language] = useState<string>(preferred_language());
  const t = useMemo(() => translator(language), [language]);
  const [view, set_view] = useState<View>('overview');
  const [config, set_config] = useState<AppConfig | null>(null);
  const [version, set_version] = useState('');
  const [draft, set_draft] = useState<GestureBinding>(() => new_draft(translator(preferred_language())('newGestureName')));
  const [snapshot, set_snapshot] = useState(() => JSON.stringify(draft));
  const [pad, set_pad] = useState<PadState>({ points: [], fit: false });
  const [toast, set_toast] = useState<ToastState | null>(null);
  const [confirm_request, set_confirm_request] = useState<ConfirmRequest | null>(null);
  const [back_prompt, set_back_prompt] = useState(false);
  const [picker, set_picker] = useState<PickerRequest | null>(null);
  const [applications, set_applications] = useState<InstalledApplication[]>([]);
  const [applications_state, set_applications_state] = useState({ loading: false, error: '' });
  const [icons, set_icons] = useState<Record<string, string>>({});
  const requested_icons = useRef(new Set<string>());
  const applications_requested = useRef(false);
  const [accessibility, set_accessibility] = useState(true);
  const [autostart, set_autostart] = useState(false);
  const [search, set_search] = useState('');
  const [filter, set_filter] = useState<'all' | 'enabled' | 'disabled'>('all');
  const [name_editing, set_name_editing] = useState(false);
  const [focus_name, set_focus_name] = useState(0);
  const toast_timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const stroke_backup = useRef<{ pad: PadState; template: SymbolTemplate | null } | null>(null);

  // Async handlers read the latest values through this ref instead of stale closures.
  const latest = useRef({ draft, snapshot, config, language, view });
  latest.current = { draft, snapshot, config, language, view };

  const dirty = JSON.stringify(draft) !== snapshot;
  const validation = validate_draft(draft, platform);

  useEffect(() => {
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : language;
  }, [language]);

  // ---- feedback -------------------------------------------------------------------------------------------
  const show_toast = (message: string, tone: ToastTone = 'info', duration = 2500, action?: ToastState['action']) => {
    if (toast_timer.current) clearTimeout(toast_timer.current);
    toast_timer.current = null;
    set_toast({ message, tone, action });
    if (duration > 0) toast_timer.current = setTimeout(() => set_toast(null), duration);
  };
  const clear_toast = () => {
    if (toast_timer.current) clearTimeout(toast_timer.current);
    toast_timer.current = null;
    set_toast(null);
  };
  const report_error = (error: unknown, label?: string) => {
    const text = error_text(error);
    show_toast(label ? `${label}: ${text}` : text, 'error', 7000);
  };
  const success_hud = (text: string) => void native.showSuccessHud(text).catch(() => undefined);
  const confirm = (message: string, confirm_label = translator(latest.current.language)('confirm'), tone: 'primary' | 'danger' = 'primary') =>
    new Promise<boolean>((resolve) => {
      set_confirm_request({
        message,
        confirm_label,
        tone,
        answer: (yes) => {
          set_confirm_request(null);
          resolve(yes);
        },
      });
    });

  // ---- applications and icons -----------------------------------------------------------------------------
  const load_applications = () => {
    if (applications_requested.current) return;
    applications_requested.current = true;
    set_applications_state({ loading: true, error: '' });
    native
      .listApplications()
      .then((list) => {
        set_applications(list);
        set_icons((cache) => {
          const next = { ...cache };
          for (const app of list) if (app.iconDataUrl) next[app.path] = app.iconDataUrl;
          return next;
        });
        set_applications_state({ loading: false, error: '' });
      })
      .catch((error) => {
        // A failed load may be retried the next time the picker opens.
        applications_requested.current = false;
        set_applications_state({ loading: false, error: error_text(error) });
      });
  };
  const request_icon = (path: string) => {
    if (requested_icons.current.has(path)) return;
    requested_icons.current.add(path);
    native
      .getApplicationIcon(path)
      .then((icon) => {
        if (icon) set_icons((cache) => ({ ...cache, [path]: icon }));
      })
      .catch(() => undefined);
  };
  const pick_application = (mode: 'action' | 'exclusion', selected_path = '') =>
    new Promise<InstalledApplication | null>((resolve) => {
      load_applications();
      set_picker({
        mode,
        selected_path,
        answer: (app) => {
          set_picker(null);
          resolve(app);
        },
      });
    });

  // ---- draft handling -------------------------------------------------------------------------------------
  const load_draft = (binding: GestureBinding) => {
    set_draft(binding);
    set_snapshot(JSON.stringify(binding));
    set_pad({ points: binding.template?.rawPoints ?? [], fit: true });
  };
  const start_new_draft = () => {
    const fresh = new_draft(translator(latest.current.language)('newGestureName'));
    set_draft(fresh);
    set_snapshot(JSON.stringify(fresh));
    set_pad({ points: [], fit: false });
  };
  const first_or_new = (next: AppConfig) => {
    if (next.bindings.length > 0) load_draft(next.bindings[0]!);
    else start_new_draft();
  };
  const is_dirty = () => JSON.stringify(latest.current.draft) !== latest.current.snapshot;

  /// Asks before a dirty draft would be replaced by another binding (a new draft counts as no id).
  const guard = async (target_id: string) => {
    const current = latest.current.draft;
    if (is_dirty() && current.id !== target_id) return confirm(t('replaceDraftConfirm'));
    return true;
  };

  const edit_binding = async (binding: GestureBinding) => {
    if (!(await guard(binding.id))) return;
    if (!(is_dirty() && latest.current.draft.id === binding.id)) load_draft(binding);
    set_name_editing(false);
    clear_toast();
    set_view('workbench');
  };

  const new_gesture = async () => {
    if (!(await guard(''))) return;
    if (latest.current.draft.id !== '' || !is_dirty()) start_new_draft();
    clear_toast();
    set_view('workbench');
    set_name_editing(true);
    set_focus_name((n) => n + 1);
  };

  const discard_draft = () => {
    const stored = latest.current.config?.bindings.find((b) => b.id === latest.current.draft.id);
    if (stored && latest.current.draft.id !== '') load_draft(stored);
    else start_new_draft();
    set_name_editing(false);
    set_back_prompt(false);
    set_view('overview');
    show_toast(t('draftDiscarded'), 'info', 2200);
  };

  const back_from_workbench = () => {
    if (!is_dirty()) set_view('overview');
    else set_back_prompt(true);
  };

  const save = async () => {
    const current = latest.current.draft;
    const invalid = validate_draft(current, platform);
    if (invalid) {
      show_toast(t(invalid), 'error', 7000);
      return;
    }
    const binding = { ...current, name: current.name.trim() };
    try {
      const conflict = await native.checkGestureConflict(binding);
      const name = conflict.bindingName ?? t('gestures');
      if (conflict.level === 'duplicate') {
        show_toast(t('duplicateGesture', { name }), 'error', 0);
        return;
      }
      if (conflict.level === 'similar' && !(await confirm(t('similarGesture', { name })))) return;
      if (binding.action.type === 'runShellCommand' && !(await confirm(t('shellSaveConfirm')))) return;
      const result = await native.saveGesture(binding);
      set_config(result.config);
      load_draft(result.binding);
      success_hud(t('gestureSaved'));
    } catch (error) {
      report_error(error === 'gesture-conflict-duplicate' ? t('duplicateGesture', { name: t('gestures') }) : error);
    }
  };

  const delete_binding = async (id: string) => {
    if (id === '' || !latest.current.config?.bindings.some((b) => b.id === id)) {
      // A never-saved draft has nothing stored to delete.
      start_new_draft();
      set_view('overview');
      return;
    }
    if (!(await confirm(t('deleteConfirm'), t('delete'), 'danger'))) return;
    try {
      const next = await native.deleteGesture(id);
      set_config(next);
      if (latest.current.draft.id === id) first_or_new(next);
      set_view('overview');
      success_hud(t('gestureRemoved'));
    } catch (error) {
      report_error(error);
    }
  };

  const toggle_binding = async (id: string, enabled: boolean) => {
    try {
      const next = await native.toggleGesture(id, enabled);
      set_config(next);
      if (latest.current.draft.id === id) {
        set_draft((d) => ({ ...d, enabled }));
        set_snapshot((s) => JSON.stringify({ ...(JSON.parse(s) as GestureBinding), enabled }));
      }
    } catch (error) {
      report_error(error);
    }
  };

  const restore_defaults = async () => {
    if (!(await confirm(t('resetConfirm')))) return;
    try {
      const next = await native.resetDefaultBindings();
      set_config(next);
      first_or_new(next);
      set_view('overview');
      success_hud(t('gestureSaved'));
    } catch (error) {
      report_error(error);
    }
  };

  const test_action = async () => {
    const action = latest.current.draft.action;
    const invalid = validate_action(action, platform);
    if (invalid) {
      show_toast(t(invalid), 'error', 7000);
      return;
    }
    if (action.type === 'runShellCommand' && !(await confirm(t('shellTestConfirm')))) return;
    try {
      const result = await native.executeAction(action);
      if (result.ok) success_hud(t('actionExecuted'));
      else show_toast(result.message || t('actionFailed'), 'error', 7000);
    } catch (error) {
      report_error(error, t('actionFailed'));
    }
  };

  const choose_application = async () => {
    let path: string | null = null;
    let name = '';
    if (platform === 'windows') {
      try {
        path = await native.pickApp();
      } catch (error) {
        report_error(error);
        return;
      }
      if (path) name = application_file_name(path);
    } else {
      const current = latest.current.draft.action;
      const app = await pick_application('action', current.type === 'openApplication' ? current.path : '');
      if (app) {
        path = app.path;
        name = app.name;
      }
    }
    if (!path) return;
    const chosen = path;
    set_draft((d) => {
      const untitled = d.name.trim() === '' || d.name === translator(latest.current.language)('newGestureName');
      return {
        ...d,
        action: { type: 'openApplication', path: chosen },
        name: untitled ? open_application_name(latest.current.language, name) : d.name,
      };
    });
  };

  const choose_file = async () => {
    try {
      const path = await native.pickFile();
      if (path) set_draft((d) => ({ ...d, action: { type: 'openPath', path } }));
    } catch (error) {
      report_error(error);
    }
  };

  // ---- recording ------------------------------------------------------------------------------------------
  const stroke_started = () => {
    stroke_backup.current = { pad, template: latest.current.draft.template };
    set_draft((d) => ({ ...d, template: null }));
  };
  const stroke_aborted = () => {
    const backup = stroke_backup.current;
    stroke_backup.current = null;
    if (!backup) return;
    set_pad(backup.pad);
    set_draft((d) => ({ ...d, template: backup.template }));
  };
  const stroke_finished = async (points: GesturePoint[]) => {
    stroke_backup.current = null;
    set_pad({ points, fit: false });
    if (points.length < 2) {
      show_toast(t('gestureTooShort'), 'error', 5000);
      return;
    }
    try {
      const template = await native.buildSymbolTemplate(points);
      if (template) {
        set_draft((d) => ({ ...d, template }));
        show_toast(t('gestureRecorded'), 'success', 1800);
      } else {
        show_toast(t('gestureTooShort'), 'error', 5000);
      }
    } catch (error) {
      report_error(error);
    }
  };
  const clear_pad = () => {
    set_pad({ points: [], fit: false });
    set_draft((d) => ({ ...d, template: null }));
  };

  // ---- start-up -------------------------------------------------------------------------------------------
  useEffect(() => {
    let live = true;
    const unlisteners: (() => void)[] = [];
    void (async () => {
      native.getAppVersion().then((v) => live && set_version(v));
      try {
        const loaded = await native.getConfig();
        if (!live) return;
        set_config(loaded);
        set_language(loaded.language);
        if (loaded.bindings.length > 0) load_draft(loaded.bindings[0]!);
        else {
          const fresh = new_draft(translator(loaded.language)('newGestureName'));
          set_draft(fresh);
          set_snapshot(JSON.stringify(fresh));
        }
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
    })();

    unlisteners.push(
      native.listen('gesture-captured', (payload) => {
        const name = (payload as { matchedBinding?: unknown } | null)?.matchedBinding;
        if (typeof name === 'string' && name !== '') show_toast(name, 'info', 3000);
      }),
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
  }, []);

  // Accessibility only gates anything on macOS; elsewhere it is always granted.
  useEffect(() => {
    if (platform !== 'macos') return;
    const check = () =>
      native
        .checkAccessibility()
        .then(set_accessibility)
        .catch(() => undefined);
    check();
    const timer = setInterval(check, ACCESSIBILITY_POLL_MS);
    window.addEventListener('focus', check);
    return () => {
      clearInterval(timer);
      window.removeEventListener('focus', check);
    };
  }, []);

  useEffect(() => {
    if (platform !== 'macos') return;
    if (!accessibility) {
      show_toast(t('accessibilityWarning'), 'error', 0, {
        label: t('grantPermission'),
        run: () => {
          native.requestAccessibility().catch(() => undefined);
          setTimeout(() => native.checkAccessibility().then(set_accessibility).catch(() => undefined), ACCESSIBILITY_POLL_MS);
        },
      });
    } else if (toast?.message === t('accessibilityWarning')) {
      clear_toast();
    }
  }, [accessibility, language]);

  useEffect(() => {
    native.setGestureEditing(view === 'workbench').catch(() => undefined);
  }, [view]);

  useEffect(() => {
    if (view !== 'workbench') return;
    const on_key = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && !event.altKey && event.key.toLowerCase() === 's') {
        event.preventDefault();
        if (is_dirty() && !validate_draft(latest.current.draft, platform)) void save();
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
    success_hud,
    confirm,
    pick_application,
    application_icon: (path) => icons[path] ?? null,
    request_icon,
    applications,
    load_applications,
  };

  const apply_language = (next: AppConfig) => {
    set_config(next);
    set_language(next.language);
  };

  return (
    <SettingsContext.Provider value={services}>
      <div class="settings-page" data-view={view}>
        {view === 'overview' && (
          <Overview
            version={version}
            draft={draft}
            dirty={dirty}
            search={search}
            filter={filter}
            onSearch={set_search}
            onFilter={set_filter}
            onOpen={(next) => set_view(next)}
            onNew={() => void new_gesture()}
            onEdit={(binding) => void edit_binding(binding)}
            onResume={() => set_view('workbench')}
            onDiscard={discard_draft}
            onDelete={(id) => void delete_binding(id)}
            onToggle={(id, enabled) => void toggle_binding(id, enabled)}
          />
        )}
        {view === 'workbench' && (
          <Workbench
            draft={draft}
            dirty={dirty}
            validation={validation as MessageKey | null}
            stored={!!config?.bindings.some((b) => b.id === draft.id && draft.id !== '')}
            pad={pad}
            trigger_button={config?.trigger.mouseButton === 'middle' ? 'middle' : 'right'}
            name_editing={name_editing}
            focus_name={focus_name}
            onNameEditing={set_name_editing}
            onChange={set_draft}
            onBack={back_from_workbench}
            onSave={() => void save()}
            onDelete={() => void delete_binding(draft.id)}
            onTest={() => void test_action()}
            onChooseApplication={() => void choose_application()}
            onChooseFile={() => void choose_file()}
            onStrokeStart={stroke_started}
            onStrokeAbort={stroke_aborted}
            onStrokeEnd={(points) => void stroke_finished(points)}
            onClearPad={clear_pad}
          />
        )}
        {view === 'tools' && <ToolsView onBack={() => set_view('overview')} />}
        {view === 'preferences' && (
          <PreferencesView
            accessibility={accessibility}
            autostart={autostart}
            onAutostart={set_autostart}
            onAccessibility={set_accessibility}
            onLanguageSaved={apply_language}
            onRestoreDefaults={() => void restore_defaults()}
            onBack={() => set_view('overview')}
          />
        )}
        {toast && <Toast toast={toast} onClose={clear_toast} closeLabel={t('close')} />}
        {confirm_request && (
          <Dialog
            title={confirm_request.message}
            onDismiss={() => confirm_request.answer(false)}
            buttons={[
              // A destructive question starts on Cancel, so that Enter never deletes by accident.
              { label: t('cancel'), onClick: () => confirm_request.answer(false), autofocus: confirm_request.tone === 'danger' },
              {
                label: confirm_request.confirm_label,
                tone: confirm_request.tone,
                onClick: () => confirm_request.answer(true),
                autofocus: confirm_request.tone !== 'danger',
              },
            ]}
          />
        )}
        {back_prompt && (
          <Dialog
            title={t('unsavedChanges')}
            message={t('unsavedBackPrompt')}
            onDismiss={() => set_back_prompt(false)}
            buttons={[
              { label: t('cancel'), onClick: () => set_back_prompt(false) },
              { label: t('discardDraftDirectly'), tone: 'danger', onClick: discard_draft },
              {
                label: t('saveAsDraft'),
                tone: 'primary',
                autofocus: true,
                onClick: () => {
                  set_back_prompt(false);
                  set_name_editing(false);
                  set_view('overview');
                },
              },
            ]}
          />
        )}
        {picker && (
          <AppPicker
            applications={applications}
            loading={applications_state.loading}
            error={applications_state.error}
            selected_path={picker.selected_path}
            onChoose={(app) => picker.answer(app)}
            onClose={() => picker.answer(null)}
          />
        )}
      </div>
    </SettingsContext.Provider>
  );
}
