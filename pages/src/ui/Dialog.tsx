import type { ComponentChildren } from 'preact';
import { useRef } from 'preact/hooks';
import { useFocusTrap } from './focus-trap';

export interface DialogButton {
  label: string;
  tone?: 'primary' | 'danger' | 'secondary';
  onClick: () => void;
  autofocus?: boolean;
}

let next_id = 0;

/// A modal dialog: Escape and a click on the backdrop dismiss it; focus stays inside and returns afterwards.
/// `code` is shown as typed, in a monospaced block (a shell command the question is about).
export function Dialog({
  title,
  message,
  code,
  buttons,
  onDismiss,
  children,
  class: extra,
}: {
  title: string;
  message?: string;
  code?: string;
  buttons?: DialogButton[];
  onDismiss: () => void;
  children?: ComponentChildren;
  class?: string;
}) {
  const box = useRef<HTMLDivElement>(null);
  const initial = useRef<HTMLButtonElement>(null);
  const id = useRef(`dialog-${++next_id}`).current;
  useFocusTrap(box, onDismiss, initial);
  return (
    <div
      class="dialog-backdrop"
      onMouseDown={(event) => {
        if (event.target === event.currentTarget) onDismiss();
      }}
    >
      <div
        ref={box}
        class={`dialog${extra ? ` ${extra}` : ''}`}
        role="dialog"
        aria-modal="true"
        aria-labelledby={`${id}-title`}
        aria-describedby={[message && `${id}-message`, code && `${id}-code`].filter(Boolean).join(' ') || undefined}
        tabIndex={-1}
      >
        <h2 class="dialog-title" id={`${id}-title`}>
          {title}
        </h2>
        {message && (
          <p class="dialog-message" id={`${id}-message`}>
            {message}
          </p>
        )}
        {code && (
          <pre class="dialog-code" id={`${id}-code`}>
            {code}
          </pre>
        )}
        {children}
        {buttons && (
          <div class="dialog-buttons">
            {buttons.map((button) => (
              <button
                key={button.label}
                type="button"
                ref={button.autofocus ? initial : undefined}
                class={`button ${button.tone ?? 'secondary'}`}
                onClick={button.onClick}
              >
                {button.label}
              </button>
            ))}
          </div>
        )}
      </div>
    </div>
  );
}
