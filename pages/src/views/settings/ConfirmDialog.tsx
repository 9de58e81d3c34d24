import { useState } from 'preact/hooks';
import type { Translate } from '../../i18n';
import { Dialog } from '../../ui/Dialog';

export interface ConfirmOptions {
  /// A sentence that names what the answer acts on.
  detail?: string;
  /// Shown as typed, in a monospaced block: the shell command itself.
  code?: string;
  confirm_label?: string;
  /// "danger" paints the confirming button red.
  tone?: 'primary' | 'danger';
}

export type Confirm = (question: string, options?: ConfirmOptions) => Promise<boolean>;

interface ConfirmRequest extends ConfirmOptions {
  question: string;
  answer: (yes: boolean) => void;
}

/// One question at a time: `confirm` opens it and resolves with the answer.
export function useConfirm() {
  const [request, set_request] = useState<ConfirmRequest | null>(null);
  const confirm: Confirm = (question, options = {}) =>
    new Promise<boolean>((resolve) => {
      set_request({
        ...options,
        question,
        answer: (yes) => {
          set_request(null);
          resolve(yes);
        },
      });
    });
  return { confirm_request: request, confirm };
}

export function ConfirmDialog({ request, t }: { request: ConfirmRequest; t: Translate }) {
  return (
    <Dialog
      title={request.question}
      message={request.detail}
      code={request.code}
      onDismiss={() => request.answer(false)}
      buttons={[
        // The safe answer takes the focus, so that Enter never deletes, runs or replaces anything by accident.
        { label: t('cancel'), onClick: () => request.answer(false), autofocus: true },
        {
          label: request.confirm_label ?? t('confirm'),
          tone: request.tone ?? 'primary',
          onClick: () => request.answer(true),
        },
      ]}
    />
  );
}
