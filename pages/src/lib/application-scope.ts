// A gesture's applications: the actions it runs instead in some of them, and the applications it is limited to.
// Empty lists are left out of the binding, as the native side writes them, so an untouched gesture stays as stored.
import type { Action, ActionOverride, GestureBinding } from '../runtime/types';
import { normalize_action } from './draft-validation';

export function overrides_of(binding: GestureBinding): ActionOverride[] {
  return binding.actionOverrides ?? [];
}

export function only_in_of(binding: GestureBinding): string[] {
  return binding.onlyInApplications ?? [];
}

/// The gesture list's marker: the gesture does something else in some applications, or works only in some.
export function application_scope_of(binding: GestureBinding): { overrides: number; only_in: number } | null {
  const overrides = overrides_of(binding).length;
  const only_in = only_in_of(binding).length;
  return overrides === 0 && only_in === 0 ? null : { overrides, only_in };
}

function with_overrides(binding: GestureBinding, overrides: ActionOverride[]): GestureBinding {
  const { actionOverrides: _, ...rest } = binding;
  return overrides.length === 0 ? rest : { ...rest, actionOverrides: overrides };
}

/// A new override for `application`, starting from the gesture's own action so that only what differs is typed.
export function add_override(binding: GestureBinding, application: string): GestureBinding {
  return with_overrides(binding, [...overrides_of(binding), { applications: [application], action: binding.action }]);
}

export function set_override(binding: GestureBinding, index: number, entry: ActionOverride): GestureBinding {
  return with_overrides(
    binding,
    overrides_of(binding).map((existing, at) => (at === index ? entry : existing)),
  );
}

export function remove_override(binding: GestureBinding, index: number): GestureBinding {
  return with_overrides(
    binding,
    overrides_of(binding).filter((_, at) => at !== index),
  );
}

/// Adds an application to a list once (compared without ASCII case, as the native side compares them).
export function with_application(list: string[], application: string): string[] {
  const lower = application.toLowerCase();
  return list.some((existing) => existing.toLowerCase() === lower) ? list : [...list, application];
}

export function set_only_in(binding: GestureBinding, applications: string[]): GestureBinding {
  const { onlyInApplications: _, ...rest } = binding;
  return applications.length === 0 ? rest : { ...rest, onlyInApplications: applications };
}

/// The overrides' actions as they will be stored (web addresses get their scheme).
export function normalize_overrides(binding: GestureBinding): GestureBinding {
  const overrides = overrides_of(binding);
  if (overrides.length === 0) return binding;
  return with_overrides(
    binding,
    overrides.map((entry) => ({ ...entry, action: normalize_action(entry.action) })),
  );
}

/// The shell commands a binding would run: its own action's and its overrides' (each runs code, so each is shown
/// before it is saved).
export function shell_commands_of(binding: GestureBinding): string[] {
  const actions: Action[] = [binding.action, ...overrides_of(binding).map((entry) => entry.action)];
  return actions.flatMap((action) => (action.type === 'runShellCommand' ? [action.command] : []));
}
