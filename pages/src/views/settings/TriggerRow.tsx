import type { Platform } from '../../runtime/platform';
import type { ModifierKey } from '../../runtime/types';
import { useSettings } from './context';

interface ModifierOption {
  value: string;
  label: string;
}

function modifier_options(platform: Platform, none: string): ModifierOption[] {
  if (platform === 'macos') {
    return [
      { value: '', label: none },
      { value: 'command', label: '⌘ Command' },
      { value: 'option', label: '⌥ Option' },
      { value: 'control', label: '⌃ Control' },
      { value: 'shift', label: '⇧ Shift' },
    ];
  }
  if (platform === 'windows') {
    return [
      { value: '', label: none },
      { value: 'control', label: 'Ctrl' },
      { value: 'alt', label: 'Alt' },
      { value: 'shift', label: 'Shift' },
      { value: 'win', label: 'Win' },
    ];
  }
  return [
    { value: '', label: none },
    { value: 'control', label: 'Control' },
    { value: 'alt', label: 'Alt' },
    { value: 'shift', label: 'Shift' },
    { value: 'win', label: 'Super' },
  ];
}

/// The buttons a trigger may be; the side buttons are "back" and "forward" on most mice.
const TRIGGER_BUTTONS = [
  { value: 'right', label: 'rightMouseButton' },
  { value: 'middle', label: 'middleMouseButton' },
  { value: 'back', label: 'backMouseButton' },
  { value: 'forward', label: 'forwardMouseButton' },
] as const;

/// The option a stored modifier shows as: the native side stores "alt" as "option" and "win" as "command".
function shown_modifier(modifiers: readonly string[], platform: Platform): string {
  const first = modifiers[0];
  if (!first) return '';
  if (platform === 'macos') return first === 'alt' ? 'option' : first === 'win' ? 'command' : first;
  return first === 'option' ? 'alt' : first === 'command' ? 'win' : first;
}

/// A trigger as a modifier and a mouse button, each saved when it changes.
export function TriggerRow({
  label,
  trigger,
  disabled,
  onSave,
}: {
  label: string;
  trigger: { mouseButton: string; modifiers: ModifierKey[] };
  disabled: boolean;
  /// Only the control that changed: the save builds on the newest stored trigger.
  onSave: (change: { mouseButton: string } | { modifiers: ModifierKey[] }) => void;
}) {
  const { t, platform } = useSettings();
  const options = modifier_options(platform, t('noModifier'));
  const current = shown_modifier(trigger.modifiers, platform);
  if (current !== '' && !options.some((o) => o.value === current)) {
    options.push({ value: current, label: current === 'win' ? 'Super' : current });
  }
  const id = label.replace(/\W+/g, '-');
  return (
    <div class="setting-row trigger-row">
      <span class="setting-label">{label}</span>
      <div class="trigger-selects">
        <label class="select-field">
          <span class="visually-hidden">{`${label}: ${t('modifier')}`}</span>
          <select
            id={`${id}-modifier`}
            value={current}
            disabled={disabled}
            aria-label={`${label}: ${t('modifier')}`}
            onChange={(event) => {
              const value = (event.currentTarget as HTMLSelectElement).value;
              onSave({ modifiers: value === '' ? [] : [value as ModifierKey] });
            }}
          >
            {options.map((option) => (
              <option key={option.value} value={option.value}>
                {option.label}
              </option>
            ))}
          </select>
        </label>
        <span class="plus" aria-hidden="true">
          +
        </span>
        <label class="select-field">
          <span class="visually-hidden">{`${label}: ${t('mouseButton')}`}</span>
          <select
            value={TRIGGER_BUTTONS.some((button) => button.value === trigger.mouseButton) ? trigger.mouseButton : 'right'}
            disabled={disabled}
            aria-label={`${label}: ${t('mouseButton')}`}
            onChange={(event) => onSave({ mouseButton: (event.currentTarget as HTMLSelectElement).value })}
          >
            {TRIGGER_BUTTONS.map((button) => (
              <option key={button.value} value={button.value}>
                {t(button.label)}
              </option>
            ))}
          </select>
        </label>
      </div>
    </div>
  );
}
