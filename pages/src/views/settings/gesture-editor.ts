import { useCallback, useRef, useState } from 'preact/hooks';
import { open_application_name, translator, type MessageKey, type Translate } from '../../i18n';
import { normalize_overrides, shell_commands_of } from '../../lib/application-scope';
import { application_file_name, normalize_action, validate_action, validate_draft } from '../../lib/draft-validation';
import { RECORDING_DRAWINGS, remove_sample, sample_slots, set_sample } from '../../lib/samples';
import type { NativeClient } from '../../runtime/native-client';
import type { Platform } from '../../runtime/platform';
import type { AppConfig, FailedStroke, GestureBinding, GesturePoint, GestureTestResult, InstalledApplication, SymbolTemplate } from '../../runtime/types';
import type { Confirm } from './ConfirmDialog';
import type { ToastTone } from './context';
import { useDraft, useNameEditing } from './draft';
import type { ToastState } from './Toast';

/// The native side's refusals of adding the last failed stroke, as the page words them.
const FAILED_STROKE_ERRORS: Record<string, MessageKey> = {
  'no-failed-stroke': 'failedStrokeGone',
  'gesture-not-found': 'gestureGone',
  'gesture-samples-full': 'samplesFull',
};

/// What the gesture editor needs from the settings window around it.
export interface GestureEditorServices {
  native: NativeClient;
  platform: Platform;
  t: Translate;
  language: string;
  config: AppConfig | null;
  set_config: (config: AppConfig) => void;
  show_toast: (message: string, tone?: ToastTone, duration?: number, action?: ToastState['action']) => void;
  clear_toast: () => void;
  report_error: (error: unknown, label?: string) => void;
  confirm: Confirm;
  pick_application: (mode: 'action' | 'exclusion', selected_path?: string) => Promise<InstalledApplication | null>;
  /// The editor moves between the gesture list and the workbench.
  show: (view: 'overview' | 'workbench') => void;
}

/// Editing one gesture at a time: the draft and its recording pad, opening, saving, deleting and switching
/// gestures (asking before unsaved changes are lost), recording and trying strokes, and the last stroke that was
/// not recognized, offered as a sample. Async handlers read the newest configuration and language, never a stale
/// render's.
export function useGestureEditor(services: GestureEditorServices) {
  const { native, platform, t, config, set_config, show_toast, clear_toast, report_error, confirm, pick_application, show } = services;
  const drafts = useDraft(() => translator(services.language)('newGestureName'));
  const name_editing = useNameEditing();
  const [back_prompt, set_back_prompt] = useState(false);
  const [failed_stroke, set_failed_stroke] = useState<FailedStroke | null>(null);
  /// The draft's samples found unlike the others at the last recording, by index; redrawing one checks again.
  const [odd_samples, set_odd_samples] = useState<number[]>([]);
  const latest = useRef({ config, language: services.language });
  latest.current = { config, language: services.language };
  const { draft } = drafts;

  const new_name = () => translator(latest.current.language)('newGestureName');
  const stored_binding = (id: string) => latest.current.config?.bindings.find((b) => b.id === id);
  // Everything done in this window is answered in this window, by the one toast.
  const succeeded = (text: string) => show_toast(text, 'success', 2200);

  /// Edits the first stored gesture, or a new one when there is none.
  const open_first = (next: AppConfig, name = new_name()) => {
    if (next.bindings.length > 0) drafts.load(next.bindings[0]!);
    else drafts.start_new(name);
  };

  /// Asks before a dirty draft would be replaced by another binding (a new draft counts as no id).
  const guard = async (target_id: string) => {
    if (drafts.is_dirty() && drafts.current().id !== target_id) {
      return confirm(t('replaceDraftConfirm'), { confirm_label: t('discard'), tone: 'danger' });
    }
    return true;
  };

  /// The draft's action as it will be stored ("example.com" gets its https scheme), shown in the field too.
  const normalized_draft = () => {
    const current = drafts.current();
    const normalized = normalize_overrides({ ...current, action: normalize_action(current.action) });
    if (JSON.stringify(normalized) === JSON.stringify(current)) return current;
    drafts.set_draft(normalized);
    return normalized;
  };

  // ---- moving between gestures ------------------------------------------------------------------------------
  const edit = async (binding: GestureBinding) => {
    if (!(await guard(binding.id))) return;
    if (!(drafts.is_dirty() && drafts.current().id === binding.id)) drafts.load(binding);
    name_editing.set_editing(false);
    clear_toast();
    show('workbench');
  };

  const create = async () => {
    if (!(await guard(''))) return;
    if (drafts.current().id !== '' || !drafts.is_dirty()) drafts.start_new(new_name());
    clear_toast();
    show('workbench');
    name_editing.set_editing(true);
    name_editing.request_focus();
  };

  const resume = () => show('workbench');

  const discard = () => {
    const id = drafts.current().id;
    const stored = stored_binding(id);
    if (stored && id !== '') drafts.load(stored);
    else drafts.start_new(new_name());
    name_editing.set_editing(false);
    set_back_prompt(false);
    show('overview');
    show_toast(t('draftDiscarded'), 'info', 2200);
  };

  const back = () => {
    if (!drafts.is_dirty()) show('overview');
    else set_back_prompt(true);
  };

  /// The back prompt's third answer: the unsaved draft stays for later.
  const keep_as_draft = () => {
    set_back_prompt(false);
    name_editing.set_editing(false);
    show('overview');
  };

  // ---- storing ------------------------------------------------------------------------------------------------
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
      // Every command the gesture may run is shown, its per-application ones too.
      const commands = shell_commands_of(binding);
      if (commands.length > 0) {
        if (!(await confirm(t('shellSaveConfirm'), { code: commands.join('\n\n'), confirm_label: t('save') }))) return;
      }
      const result = await native.saveGesture(binding);
      set_config(result.config);
      drafts.load(result.binding);
      succeeded(t('gestureSaved'));
    } catch (error) {
      report_error(error === 'gesture-conflict-duplicate' ? t('duplicateGesture', { name: t('gestures') }) : error);
    }
  };

  /// Ctrl+S: saves a dirty draft that is valid, and does nothing otherwise.
  const save_if_ready = () => {
    if (drafts.is_dirty() && !validate_draft(drafts.current(), platform)) void save();
  };

  const remove = async (id: string) => {
    if (id === '' || !stored_binding(id)) {
      // A never-saved draft has nothing stored to delete.
      drafts.start_new(new_name());
      show('overview');
      return;
    }
    const name = stored_binding(id)?.name ?? '';
    if (!(await confirm(t('deleteConfirm', { name }), { confirm_label: t('delete'), tone: 'danger' }))) return;
    try {
      const next = await native.deleteGesture(id);
      set_config(next);
      if (drafts.current().id === id) open_first(next);
      show('overview');
      succeeded(t('gestureRemoved'));
    } catch (error) {
      report_error(error);
    }
  };

  const toggle = async (id: string, enabled: boolean) => {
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
      open_first(next);
      show('overview');
      succeeded(t('presetsRestored'));
    } catch (error) {
      report_error(error);
    }
  };

  // ---- the action ---------------------------------------------------------------------------------------------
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
      const app = await pick_application('action', current.type === 'openApplication' ? current.path : '');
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

  // ---- the last gesture that was not recognized ---------------------------------------------------------------
  const refresh_failed_stroke = useCallback(() => {
    native
      .getLastFailedStroke()
      .then(set_failed_stroke)
      .catch(() => set_failed_stroke(null));
  }, [native]);

  const same_sample = (a: SymbolTemplate | null | undefined, b: SymbolTemplate) => !!a && JSON.stringify(a) === JSON.stringify(b);

  /// Takes back exactly the sample that was added, through the same save as any edit, if it is still there.
  const undo_added_sample = async (id: string, index: number, added: SymbolTemplate) => {
    clear_toast();
    const stored = stored_binding(id);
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
      if (error === 'gesture-conflict-duplicate' || error === 'gesture-conflict-similar') {
        // Refused as a recorded sample with a conflict is: the offer, asked again, names the other gesture.
        const fresh = await native.getLastFailedStroke().catch(() => null);
        set_failed_stroke(fresh);
        const other = fresh?.conflict?.bindingName ?? t('gestures');
        show_toast(t('sampleConflict', { name: offer.bindingName, other }), 'error', 7000);
        return;
      }
      const key = typeof error === 'string' ? FAILED_STROKE_ERRORS[error] : undefined;
      if (key) show_toast(t(key), 'error', 7000);
      else report_error(error);
      refresh_failed_stroke();
    }
  };

  const dismiss_failed_stroke = () => {
    set_failed_stroke(null);
    native.dismissFailedStroke().catch((error) => report_error(error));
  };

  // ---- recording ----------------------------------------------------------------------------------------------
  /// The samples that the draft's other samples do not recognize: each is tried as a stroke against the draft
  /// without it, as recognition would see it once saved. With two samples that differ both are named.
  const unlike_samples = async (binding: GestureBinding): Promise<number[]> => {
    const slots = sample_slots(binding);
    if (slots.length < 2 || slots.some((sample) => !sample)) return [];
    const verdicts = await Promise.all(
      slots.map((sample, index) =>
        native
          .testGesture({ ...remove_sample(binding, index), name: binding.name.trim() }, sample!.rawPoints)
          .then((answer) => answer.matchedBindingId === binding.id)
          .catch(() => true),
      ),
    );
    return verdicts.flatMap((alike, index) => (alike ? [] : [index]));
  };

  const stroke_finished = async (points: GesturePoint[]) => {
    const slot = drafts.pad_slot();
    const before = drafts.current();
    drafts.stroke_finished(points);
    if (points.length < 2) {
      show_toast(t('gestureTooShort'), 'error', 5000);
      return;
    }
    try {
      const template = await native.buildSymbolTemplate(points);
      drafts.set_template(slot, template);
      if (!template) {
        show_toast(t('gestureTooShort'), 'error', 5000);
        return;
      }
      const recorded = set_sample(before, slot, template);
      const count = sample_slots(recorded).length;
      const odd = await unlike_samples(recorded);
      set_odd_samples(odd);
      if (odd.length > 0) {
        show_toast(
          odd.length === 1 ? t('sampleUnlikeOthers', { sample: odd[0]! + 1 }) : t('samplesDiffer'),
          'error',
          7000,
        );
        return;
      }
      show_toast(t('gestureRecorded'), 'success', 1800);
      // A new gesture is drawn three times by default: the pad asks for the next drawing right after the last.
      if (recorded.id === '' && slot === count - 1 && count < RECORDING_DRAWINGS) drafts.await_sample(count);
    } catch (error) {
      report_error(error);
    }
  };

  const remove_draft_sample = (index: number) => {
    drafts.remove_sample(index);
    show_toast(t('sampleRemoved', { sample: index + 1 }), 'info', 2200);
  };

  /// The verdict on a test-pad stroke as if the draft were saved; null when there is none to show.
  const try_gesture = async (points: GesturePoint[]): Promise<GestureTestResult | null> => {
    const current = drafts.current();
    try {
      return await native.testGesture({ ...current, name: current.name.trim() }, points);
    } catch (error) {
      report_error(error);
      return null;
    }
  };

  return {
    draft,
    dirty: drafts.dirty,
    validation: validate_draft(draft, platform),
    /// The draft is a stored gesture (it can be deleted).
    stored: draft.id !== '' && !!config?.bindings.some((b) => b.id === draft.id),
    pad: drafts.pad,
    name_editing,
    back_prompt,
    failed_stroke,
    is_dirty: drafts.is_dirty,
    current: drafts.current,
    open_first,
    // The list
    edit,
    create,
    resume,
    discard,
    remove,
    toggle,
    restore_defaults,
    refresh_failed_stroke,
    add_failed_stroke,
    dismiss_failed_stroke,
    // The workbench
    change: drafts.set_draft,
    switch_action_type: drafts.switch_action_type,
    back,
    close_back_prompt: () => set_back_prompt(false),
    keep_as_draft,
    save,
    save_if_ready,
    test_action,
    choose_application,
    choose_file,
    stroke_started: drafts.stroke_started,
    stroke_aborted: drafts.stroke_aborted,
    stroke_finished,
    clear_pad: drafts.clear_pad,
    select_sample: drafts.select_sample,
    remove_sample: (index: number) => {
      set_odd_samples([]);
      remove_draft_sample(index);
    },
    odd_samples,
    add_sample: drafts.add_sample,
    try_gesture,
  };
}

export type GestureEditor = ReturnType<typeof useGestureEditor>;
