import { useRef, useState } from 'preact/hooks';
import { empty_action, new_draft } from '../../lib/draft-validation';
import type { Action, ActionType, GestureBinding, GesturePoint, SymbolTemplate } from '../../runtime/types';

/// What the recording pad shows: the stroke just drawn, or the draft's stored stroke.
export interface PadState {
  points: GesturePoint[];
  /// The points come from a stored template and are fitted into the pad.
  fit: boolean;
}

const EMPTY_PAD: PadState = { points: [], fit: false };

/// The gesture being edited, the text of the version it was loaded or saved as (to tell unsaved changes), and
/// what the recording pad shows. Async callers read `current()` and `is_dirty()`, never a stale render's value.
export function use_draft(initial_name: () => string) {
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
      set_pad({ points: binding.template?.rawPoints ?? [], fit: true });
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
    stroke_started: () => {
      stroke_backup.current = { pad: latest.current.pad, template: latest.current.draft.template };
      set_draft((d) => ({ ...d, template: null }));
    },
    /// A stroke that was cancelled gives the previous gesture back.
    stroke_aborted: () => {
      const backup = stroke_backup.current;
      stroke_backup.current = null;
      if (!backup) return;
      set_pad(backup.pad);
      set_draft((d) => ({ ...d, template: backup.template }));
    },
    stroke_finished: (points: GesturePoint[]) => {
      stroke_backup.current = null;
      set_pad({ points, fit: false });
    },
    set_template: (template: SymbolTemplate | null) => set_draft((d) => ({ ...d, template })),
    clear_pad: () => {
      set_pad(EMPTY_PAD);
      set_draft((d) => ({ ...d, template: null }));
    },
  };
}

/// Whether the workbench's name field is being edited, and a counter that asks it to take the focus.
export function use_name_editing() {
  const [editing, set_editing] = useState(false);
  const [focus_request, set_focus_request] = useState(0);
  return { editing, set_editing, focus_request, request_focus: () => set_focus_request((n) => n + 1) };
}
