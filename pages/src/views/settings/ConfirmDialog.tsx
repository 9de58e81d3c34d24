import { useState } from 'preact/hooks';
import type { Translate } from '../../i18n';
import { Dialog } from '../../ui/Dialog';

export interface ConfirmRequest {
  message: string;
  confirm_label: string;
  tone: 'primary' | 'danger';
  answer: (yes: boolean) => void;
}

/// One question at a time: `confirm` opens it and resolves with the answer.
export function use_confirm(default_label: () => string) {
  const [request, set_request] = useState<ConfirmRequest | null>(null);
  const confirm = (message: string, confirm_label = default_label(), tone: 'primary' | 'danger' = 'primary') =>
    new Promise<boolean>((resolve) => {
      set_request({
        message,
        confirm_label,
        tone,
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
      title={request.message}
      onDismiss={() => request.answer(false)}
      buttons={[
        // A destructive question starts on Cancel, so that Enter never deletes by accident.
        { label: t('cancel'), onClick: () => request.answer(false), autofocus: request.tone === 'danger' },
        {
          label: request.confirm_label,
          tone: request.tone,
          onClick: () => request.answer(true),
          autofocus: request.tone !== 'danger',
        },
      ]}
    />
  );
}
