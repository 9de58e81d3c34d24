import { useEffect, useMemo, useRef, useState } from 'preact/hooks';
import { open_application_name, translator, type MessageKey } from '../../i18n';
import { application_file_name, normalize_action, validate_action, validate_draft } from '../../lib/draft-validation';
import { error_text } from '../../runtime/bridge';
import { client } from '../../runtime/client';
import { preferred_language } from '../../runtime/language';
import { current_platform } from '../../runtime/platform';
import { remove_sample, sample_slots, set_sample } from '../../lib/samples';
import type { AppConfig, FailedStroke, GestureBinding, GesturePoint, SymbolTemplate } from '../../runtime/types';
import '../../styles/settings.css';
import { Dialog } from '../../ui/Dialog';
import { use_accessibility } from './accessibility';
import { AppPicker } from './AppPicker';
import { use_applications } from './applications';
import { ConfirmDialog, use_confirm } from './ConfirmDialog';
import { SettingsContext, type SettingsServices } from './context';
import { use_draft, use_name_editing } from './draft';
import { Overview, use_gesture_filter } from './Overview';
import { PreferencesView } from './PreferencesView';
import { Toast, use_toast } from './Toast';
import { ToolsView } from './ToolsView';
import { Workbench } from './Workbench';

export type View = 'overview' | 'workbench' | 'tools' | 'preferences';

/// The native side's refusals of adding the last failed stroke, as the page words them.
const FAILED_STROKE_ERRORS: Record<string, MessageKey> = {
  'no-failed-stroke': 'failedStrokeGone',
  'gesture-not-found': 'gestureGone',
  'gesture-samples-full': 'samplesFull',
};

export function SettingsPage() {
  const native = client();
  const platform = current_platform();
  const [language, set_language] = useState<string>(preferred_language());
  const t = useMemo(() => translator(language), [language]);
  const [view, set_view] = useState<View>('overview');
  const [config, set_config] = useState<AppConfig | null>(null);
  const [version, set_version] = useState('');
  const [autostart, set_autostart] = useState(false);
  const [back_prompt, set_back_prompt] = useState(false);
  const [failed_stroke, set_failed_stroke] = useState<FailedStroke | null>(null);
  // Async handlers read the latest values through this ref instead of stale closures.
  const latest = useRef({ config, language, view });
  latest.current = { config, language, view };

  const drafts = use_draft(() => translator(preferred_language())('newGestureName'));
  const name_editing = use_name_editing();
  const list_filter = use_gesture_filter();
  const apps = use_applications(native);
  const toasts = use_toast();
  const { toast, show_toast, clear_toast } = toasts;
  const { confirm_request, confirm } = use_confirm();
  const [accessibility, set_accessibility] = use_accessibility(platform, native, t, toasts);
  const { draft } = drafts;

  const validation = validate_draft(draft, platform);
  const new_name = () => translator(latest.current.language)('newGestureName');

  useEffect(() => {
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : language;
  }, [language]);

  // ---- feedback -------------------------------------------------------------------------------------------
  const report_error = (error: unknown, label?: string) => {
    const text = error_text(error);
    show_toast(label ? `${label}: ${text}` : text, 'error', 7000);
  };
  // Everything done in this window is answered in this window, by the one toast.
  const succeeded = (text: string) => show_toast(text, 'success', 2200);

  // ---- draft handling -------------------------------------------------------------------------------------
  const first_or_new = (next: AppConfig) => {
    if (next.bindings.length > 0) drafts.load(next.bindings[0]!);
    else drafts.start_new(new_name());
  };

  /// Asks before a dirty draft would be replaced by another binding (a new draft counts as no id).
  const guard = async (target_id: string) => {
    if (drafts.is_dirty() && drafts.current().id !== target_id) {
      return confirm(t('replaceDraftConfirm'), { confirm_label: t('discard'), tone: 'danger' });
    }
    return true;
  };

  const edit_binding = async (binding: GestureBinding) => {
    if (!(await guard(binding.id))) return;
    if (!(drafts.is_dirty() && drafts.current().id === binding.id)) drafts.load(binding);
    name_editing.set_editing(false);
    clear_toast();
    set_view('workbench');
  };

  const new_gesture = async () => {
    if (!(await guard(''))) return;
    if (drafts.current().id !== '' || !drafts.is_dirty()) drafts.start_new(new_name());
    clear_toast();
    set_view('workbench');
    name_editing.set_editing(true);
    name_editing.request_focus();
  };

  const discard_draft = () => {
    const id = drafts.current().id;
    const stored = latest.current.config?.bindings.find((b) => b.id === id);
    if (stored && id !== '') drafts.load(stored);
    else drafts.start_new(new_name());
    name_editing.set_editing(false);
    set_back_prompt(false);
    set_view('overview');
    show_toast(t('draftDiscarded'), 'info', 2200);
  };

  const back_from_workbench = () => {
    if (!drafts.is_dirty()) set_view('overview');
    else set_back_prompt(true);
  };

  /// The draft's action as it will be stored ("example.com" gets its https scheme), shown in the field too.
  const normalized_draft = () => {
    const current = drafts.current();
    const action = normalize_action(current.action);
    if (JSON.stringify(action) === JSON.stringify(current.action)) return current;
    drafts.set_draft((d) => ({ ...d, action }));
    return { ...current, action };
  };

  const save = async () => {
    const current = normalized_draft();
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
      if (binding.action.type === 'runShellCommand') {
        if (!(await confirm(t('shellSaveConfirm'), { code: binding.action.command, confirm_label: t('save') }))) return;
      }
      const result = await native.saveGesture(binding);
      set_config(result.config);
      drafts.load(result.binding);
      succeeded(t('gestureSaved'));
    } catch (error) {
      report_error(error === 'gesture-conflict-duplicate' ? t('duplicateGesture', { name: t('gestures') }) : error);
    }
  };

  const delete_binding = async (id: string) => {
    if (id === '' || !latest.current.config?.bindings.some((b) => b.id === id)) {
      // A never-saved draft has nothing stored to delete.
      drafts.start_new(new_name());
      set_view('overview');
      return;
    }
    const name = latest.current.config?.bindings.find((b) => b.id === id)?.name ?? '';
    if (!(await confirm(t('deleteConfirm', { name }), { confirm_label: t('delete'), tone: 'danger' }))) return;
    try {
      const next = await native.deleteGesture(id);
      set_config(next);
      if (drafts.current().id === id) first_or_new(next);
      set_view('overview');
      succeeded(t('gestureRemoved'));
    } catch (error) {
      report_error(error);
    }
  };

  const toggle_binding = async (id: string, enabled: boolean) => {
    try {
      const next = await native.toggleGesture(id, enabled);
      set_config(next);
      if (drafts.current().id === id) drafts.adopt_enabled(enabled);
    } catch (error) {
      report_error(error);
    }
  };

  const restore_defaults = async () => {
    const count = latest.current.config?.bindings.length ?? 0;
    const detail = count === 0 ? undefined : count === 1 ? t('resetRemovesOne') : t('resetRemoves', { count });
    if (!(await confirm(t('resetConfirm'), { detail, confirm_label: t('restore'), tone: 'danger' }))) return;
    try {
      const next = await native.resetDefaultBindings();
      set_config(next);
      first_or_new(next);
      set_view('overview');
      succeeded(t('presetsRestored'));
    } catch (error) {
      report_error(error);
    }
  };

  const test_action = async () => {
    const action = normalized_draft().action;
    const invalid = validate_action(action, platform);
    if (invalid) {
      show_toast(t(invalid), 'error', 7000);
      return;
    }
    if (action.type === 'runShellCommand') {
      if (!(await confirm(t('shellTestConfirm'), { code: action.command, confirm_label: t('run'), tone: 'danger' }))) return;
    }
    try {
      const result = await native.executeAction(action);
      if (result.ok) succeeded(t('actionExecuted'));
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
      const current = drafts.current().action;
      const app = await apps.pick('action', current.type === 'openApplication' ? current.path : '');
      if (app) {
        path = app.path;
        name = app.name;
      }
    }
    if (!path) return;
    const chosen = path;
    drafts.set_draft((d) => {
      const untitled = d.name.trim() === '' || d.name === new_name();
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
      if (path) drafts.set_draft((d) => ({ ...d, action: { type: 'openPath', path } }));
    } catch (error) {
      report_error(error);
    }
  };

  // ---- the last gesture that was not recognized ----------------------------------------------------------------
  const refresh_failed_stroke = () => {
    native
      .getLastFailedStroke()
      .then(set_failed_stroke)
      .catch(() => set_failed_stroke(null));
  };

  const same_sample = (a: SymbolTemplate | null | undefined, b: SymbolTemplate) => !!a && JSON.stringify(a) === JSON.stringify(b);

  /// Takes back exactly the sample that was added, through the same save as any edit, if it is still there.
  const undo_added_sample = async (id: string, index: number, added: SymbolTemplate) => {
    clear_toast();
    const stored = latest.current.config?.bindings.find((b) => b.id === id);
    if (!stored || !same_sample(sample_slots(stored)[index], added)) {
      show_toast(t('sampleUndoGone'), 'error', 7000);
      return;
    }
    try {
      const result = await native.saveGesture(remove_sample(stored, index));
      set_config(result.config);
      drafts.adopt_stored_samples(result.binding, (d) => {
        const at = sample_slots(d).findIndex((sample) => same_sample(sample, added));
        return at >= 0 ? remove_sample(d, at) : d;
      });
      show_toast(t('sampleAddUndone'), 'info', 2200);
    } catch (error) {
      report_error(error);
    }
  };

  const add_failed_stroke = async () => {
    const offer = failed_stroke;
    if (!offer) return;
    try {
      const result = await native.addFailedStrokeAsSample(offer.bindingId);
      set_config(result.config);
      set_failed_stroke(null);
      const added = sample_slots(result.binding)[result.sampleIndex] ?? offer.template;
      drafts.adopt_stored_samples(result.binding, (d) => set_sample(d, sample_slots(d).length, added));
      show_toast(t('sampleAdded'), 'success', 8000, {
        label: t('undo'),
        focus: true,
        run: () => void undo_added_sample(result.binding.id, result.sampleIndex, added),
      });
    } catch (error) {
      const key = typeof error === 'string' ? FAILED_STROKE_ERRORS[error] : undefined;
      if (key) show_toast(t(key), 'error', 7000);
      else report_error(error === 'gesture-conflict-duplicate' ? t('duplicateGesture', { name: offer.bindingName }) : error);
      refresh_failed_stroke();
    }
  };

  const dismiss_failed_stroke = () => {
    set_failed_stroke(null);
    native.dismissFailedStroke().catch((error) => report_error(error));
  };

  // ---- recording ------------------------------------------------------------------------------------------
  const stroke_finished = async (points: GesturePoint[]) => {
    const slot = drafts.pad_slot();
    drafts.stroke_finished(points);
    if (points.length < 2) {
      show_toast(t('gestureTooShort'), 'error', 5000);
      return;
    }
    try {
      const template = await native.buildSymbolTemplate(points);
      drafts.set_template(slot, template);
      if (template) {
        show_toast(t('gestureRecorded'), 'success', 1800);
      } else {
        show_toast(t('gestureTooShort'), 'error', 5000);
      }
    } catch (error) {
      report_error(error);
    }
  };

  /// The verdict on a test-pad stroke as if the draft were saved; a stroke too short for one is said so.
  const try_gesture = async (points: GesturePoint[]) => {
    const current = drafts.current();
    try {
      return await native.testGesture({ ...current, name: current.name.trim() }, points);
    } catch (error) {
      report_error(error);
      return null;
    }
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
        if (loaded.bindings.length > 0) drafts.load(loaded.bindings[0]!);
        else drafts.start_new(translator(loaded.language)('newGestureName'));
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
        // A rejection may have left a stroke to offer; an accepted gesture took the last one away.
        refresh_failed_stroke();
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

  useEffect(() => {
    native.setGestureEditing(view === 'workbench').catch(() => undefined);
    if (view === 'overview') refresh_failed_stroke();
  }, [view]);

  useEffect(() => {
    if (view !== 'workbench') return;
    const on_key = (event: KeyboardEvent) => {
      if ((event.metaKey || event.ctrlKey) && !event.altKey && event.key.toLowerCase() === 's') {
        event.preventDefault();
        if (drafts.is_dirty() && !validate_draft(drafts.current(), platform)) void save();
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
        {view === 'overview' && (
          <Overview
            version={version}
            draft={draft}
            dirty={drafts.dirty}
            search={list_filter.search}
            filter={list_filter.filter}
            onSearch={list_filter.set_search}
            onFilter={list_filter.set_filter}
            onOpen={(next) => set_view(next)}
            onNew={() => void new_gesture()}
            onEdit={(binding) => void edit_binding(binding)}
            onResume={() => set_view('workbench')}
            onDiscard={discard_draft}
            onDelete={(id) => void delete_binding(id)}
            onToggle={(id, enabled) => void toggle_binding(id, enabled)}
            failedStroke={failed_stroke}
            onAddFailedStroke={() => void add_failed_stroke()}
            onDismissFailedStroke={dismiss_failed_stroke}
          />
        )}
        {view === 'workbench' && (
          <Workbench
            draft={draft}
            dirty={drafts.dirty}
            validation={validation}
            stored={!!config?.bindings.some((b) => b.id === draft.id && draft.id !== '')}
            pad={drafts.pad}
            trigger_button={config?.trigger.mouseButton === 'middle' ? 'middle' : 'right'}
            name_editing={name_editing.editing}
            focus_name={name_editing.focus_request}
            onNameEditing={name_editing.set_editing}
            onChange={drafts.set_draft}
            onSwitchActionType={drafts.switch_action_type}
            onBack={back_from_workbench}
            onSave={() => void save()}
            onDelete={() => void delete_binding(draft.id)}
            onTest={() => void test_action()}
            onChooseApplication={() => void choose_application()}
            onChooseFile={() => void choose_file()}
            onStrokeStart={drafts.stroke_started}
            onStrokeAbort={drafts.stroke_aborted}
            onStrokeEnd={(points) => void stroke_finished(points)}
            onClearPad={drafts.clear_pad}
            onSelectSample={drafts.select_sample}
            onRemoveSample={(index) => {
              drafts.remove_sample(index);
              show_toast(t('sampleRemoved', { sample: index + 1 }), 'info', 2200);
            }}
            onAddSample={drafts.add_sample}
            onTryGesture={try_gesture}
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
        {confirm_request && <ConfirmDialog request={confirm_request} t={t} />}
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
                  name_editing.set_editing(false);
                  set_view('overview');
                },
              },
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
