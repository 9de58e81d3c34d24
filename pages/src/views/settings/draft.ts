import { useRef, useState } from 'preact/hooks';
import { empty_action, new_draft } from '../../lib/draft-validation';
import { can_add_sample, remove_sample, sample_slots, set_sample } from '../../lib/samples';
import type { Action, ActionType, GestureBinding, GesturePoint, SymbolTemplate } from '../../runtime/types';

/// What the recording pad shows: the stroke just drawn, or the draft's stored stroke.
export interface PadState {
  points: GesturePoint[];
  /// The points come from a stored template and are fitted into the pad.
  fit: boolean;
  /// The sample a stroke drawn on the pad records: 0 the template, k the k-th extra; one past the last extra
  /// adds a sample.
  slot: number;
}

const EMPTY_PAD: PadState = { points: [], fit: false, slot: 0 };

/// The pad showing sample `slot` of `binding` (empty when that slot holds nothing yet).
function pad_for(binding: GestureBinding, slot: number): PadState {
  const sample = sample_slots(binding)[slot];
  return sample ? { points: sample.rawPoints, fit: true, slot } : { points: [], fit: false, slot };
}

/// The gesture being edited, the text of the version it was loaded or saved as (to tell unsaved changes), and
/// what the recording pad shows. Async callers read `current()` and `is_dirty()`, never a stale render's value.
export function useDraft(initial_name: () => string) {
  const [draft, set_draft] = useState<GestureBinding>(() => new_draft(initial_name()));
  const [snapshot, set_snapshot] = useState(() => JSON.stringify(draft));
  const [pad, set_pad] = useState<PadState>(EMPTY_PAD);
  const stroke_backup = useRef<{ pad: PadState; template: SymbolTemplate | null } | null>(null);
  // What was typed for each action type of this draft, so that trying another type loses nothing.
  const typed_actions = useRef<Partial<Record<ActionType, Action>>>({});
  const latest = useRef({ draft, snapshot, pad });
  latest.current = { draft, snapshot, pad };

  return {
    draft,
    pad,
    dirty: JSON.stringify(draft) !== snapshot,
    set_draft,
    current: () => latest.current.draft,
    is_dirty: () => JSON.stringify(latest.current.draft) !== latest.current.snapshot,
    /// Edits a stored binding (or a saved one, as the native side answered it).
    load: (binding: GestureBinding) => {
      typed_actions.current = {};
      set_draft(binding);
      set_snapshot(JSON.stringify(binding));
      set_pad({ points: binding.template?.rawPoints ?? [], fit: true, slot: 0 });
    },
    start_new: (name: string) => {
      typed_actions.current = {};
      const fresh = new_draft(name);
      set_draft(fresh);
      set_snapshot(JSON.stringify(fresh));
      set_pad(EMPTY_PAD);
    },
    /// Switches the action type, keeping what was typed for the type left and bringing back what was typed
    /// for the type chosen.
    switch_action_type: (type: ActionType) => {
      const current = latest.current.draft.action;
      if (current.type === type) return;
      typed_actions.current[current.type] = current;
      const next = typed_actions.current[type] ?? empty_action(type);
      set_draft((d) => ({ ...d, action: next }));
    },
    /// The stored binding was switched on or off elsewhere: the draft follows without becoming unsaved.
    adopt_enabled: (enabled: boolean) => {
      set_draft((d) => ({ ...d, enabled }));
      set_snapshot((s) => JSON.stringify({ ...(JSON.parse(s) as GestureBinding), enabled }));
    },
    /// The stored binding's samples were changed from the gesture list (a sample added, or taken back): a clean
    /// draft of it becomes the stored binding; a dirty one gets the same change through `change` and stays unsaved.
    adopt_stored_samples: (stored: GestureBinding, change: (draft: GestureBinding) => GestureBinding) => {
      const { draft: d, snapshot: s } = latest.current;
      if (d.id === '' || d.id !== stored.id) return;
      if (JSON.stringify(d) === s) {
        set_draft(stored);
        set_pad(pad_for(stored, 0));
      } else {
        set_draft(change(d));
      }
      set_snapshot(JSON.stringify(stored));
    },
    /// Redrawing the template takes it away until the new stroke is in; another sample is replaced only then.
    stroke_started: () => {
      const { pad: current, draft: d } = latest.current;
      stroke_backup.current = { pad: current, template: d.template };
      if (current.slot === 0) set_draft((x) => ({ ...x, template: null }));
    },
    /// A stroke that was cancelled gives the previous gesture back.
    stroke_aborted: () => {
      const backup = stroke_backup.current;
      stroke_backup.current = null;
      if (!backup) return;
      set_pad(backup.pad);
      if (backup.pad.slot === 0) set_draft((d) => ({ ...d, template: backup.template }));
    },
    stroke_finished: (points: GesturePoint[]) => {
      stroke_backup.current = null;
      set_pad((p) => ({ points, fit: false, slot: p.slot }));
    },
    /// The sample the pad records into now.
    pad_slot: () => latest.current.pad.slot,
    /// The template built from a stroke drawn for sample `slot`; none leaves samples other than the template alone.
    set_template: (slot: number, template: SymbolTemplate | null) => {
      if (template || slot === 0) set_draft((d) => set_sample(d, slot, template));
    },
    /// Empties the pad: the template's slot is emptied, another sample removed, and the pad then adds a sample.
    clear_pad: () => {
      const slot = latest.current.pad.slot;
      const next = set_sample(latest.current.draft, slot, null);
      set_draft(next);
      set_pad(slot === 0 ? EMPTY_PAD : { points: [], fit: false, slot: sample_slots(next).length });
    },
    /// The pad shows sample `slot`; the next stroke redraws it.
    select_sample: (slot: number) => set_pad(pad_for(latest.current.draft, slot)),
    /// The pad waits for sample `slot` (one past the last): the next drawing of a gesture being recorded.
    await_sample: (slot: number) => set_pad({ points: [], fit: false, slot }),
    /// The pad waits for a new sample, when there is room for one.
    add_sample: () => {
      const d = latest.current.draft;
      if (can_add_sample(d)) set_pad({ points: [], fit: false, slot: sample_slots(d).length });
    },
    /// Removes a sample; the pad keeps showing what it showed, or the sample that took the removed one's place.
    remove_sample: (index: number) => {
      const { draft: d, pad: p } = latest.current;
      const adding = p.slot >= sample_slots(d).length;
      const next = remove_sample(d, index);
      const count = sample_slots(next).length;
      set_draft(next);
      if (adding) set_pad({ points: [], fit: false, slot: count });
      else set_pad(pad_for(next, Math.max(0, Math.min(p.slot > index ? p.slot - 1 : p.slot, count - 1))));
    },
  };
}

/// Whether the workbench's name field is being edited, and a counter that asks it to take the focus.
export function useNameEditing() {
  const [editing, set_editing] = useState(false);
  const [focus_request, set_focus_request] = useState(0);
  return { editing, set_editing, focus_request, request_focus: () => set_focus_request((n) => n + 1) };
}
