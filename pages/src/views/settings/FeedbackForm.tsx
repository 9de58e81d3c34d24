import { useState } from 'preact/hooks';
import type { MessageKey } from '../../i18n';
import {
  FEEDBACK_EMAIL_KEY,
  FEEDBACK_MAX_LENGTH,
  can_send_feedback,
  send_feedback,
  validate_feedback,
} from '../../lib/feedback';
import { Icon } from '../../ui/Icon';
import { useSettings } from './context';

function stored_email(): string {
  try {
    return window.localStorage.getItem(FEEDBACK_EMAIL_KEY) ?? '';
  } catch {
    return '';
  }
}

export function FeedbackForm({ origin }: { origin: string }) {
  const { t, show_toast } = useSettings();
  const [message, set_message] = useState('');
  const [email, set_email] = useState(stored_email);
  const [sending, set_sending] = useState(false);
  const [error, set_error] = useState<MessageKey | null>(null);

  const submit = async () => {
    const invalid = validate_feedback(message, email);
    if (invalid) {
      set_error(invalid);
      return;
    }
    set_sending(true);
    set_error(null);
    const failure = await send_feedback(origin, message, email);
    set_sending(false);
    if (failure) {
      set_error(failure);
      return;
    }
    try {
      window.localStorage.setItem(FEEDBACK_EMAIL_KEY, email.trim());
    } catch {
      // Remembering the address is a convenience only.
    }
    set_message('');
    show_toast(t('feedbackSuccess'), 'success', 2200);
  };

  return (
    <form
      class="feedback-form"
      noValidate
      onSubmit={(event) => {
        event.preventDefault();
        void submit();
      }}
    >
      <label class="field">
        <span class="visually-hidden">{t('feedback')}</span>
        <textarea
          class="text-input feedback-message"
          value={message}
          maxLength={FEEDBACK_MAX_LENGTH}
          rows={5}
          placeholder={t('feedbackMessagePlaceholder')}
          aria-label={t('feedback')}
          aria-invalid={error === 'feedbackErrorMessageRequired' || error === 'feedbackErrorMessageTooLong' || undefined}
          onInput={(event) => {
            set_message((event.currentTarget as HTMLTextAreaElement).value);
            set_error(null);
          }}
        />
        <span class="counter" aria-live="off">
          {message.length} / {FEEDBACK_MAX_LENGTH}
        </span>
      </label>
      <label class="field">
        <span class="field-label">{t('feedbackEmailLabel')}</span>
        <input
          type="email"
          class="text-input"
          value={email}
          placeholder={t('feedbackEmailPlaceholder')}
          autocomplete="email"
          aria-invalid={error === 'feedbackErrorEmailInvalid' || undefined}
          onInput={(event) => set_email((event.currentTarget as HTMLInputElement).value)}
        />
      </label>
      <div class="feedback-footer">
        <p class={`feedback-status${error ? ' error' : ''}`} role="status" aria-live="polite">
          {error ? t(error) : ''}
        </p>
        <button type="submit" class="button primary" disabled={!can_send_feedback(message, sending)}>
          <Icon name="send-plane-line" />
          {sending ? t('feedbackSending') : t('feedbackSend')}
        </button>
      </div>
    </form>
  );
}
