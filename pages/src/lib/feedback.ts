import type { MessageKey } from '../i18n';

export const FEEDBACK_MAX_LENGTH = 4000;
export const FEEDBACK_EMAIL_KEY = 'vortixa.feedback.email.v1';
const EMAIL_PATTERN = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function can_send_feedback(message: string, sending: boolean): boolean {
  const length = message.trim().length;
  return !sending && length >= 2 && length <= FEEDBACK_MAX_LENGTH;
}

export function validate_feedback(message: string, email: string): MessageKey | null {
  const trimmed = message.trim();
  if (trimmed.length < 2) return 'feedbackErrorMessageRequired';
  if (trimmed.length > FEEDBACK_MAX_LENGTH) return 'feedbackErrorMessageTooLong';
  const address = email.trim();
  if (address !== '' && (address.length > 320 || !EMAIL_PATTERN.test(address))) return 'feedbackErrorEmailInvalid';
  return null;
}

/// Posts the feedback; resolves with null on success or the key of the error to show.
export async function send_feedback(
  origin: string,
  message: string,
  email: string,
  fetcher: typeof fetch = fetch,
): Promise<MessageKey | null> {
  const body: Record<string, string> = { message: message.trim(), source: 'Vortixa' };
  const address = email.trim();
  if (address !== '') body.email = address;
  let response: Response;
  try {
    response = await fetcher(`${origin}/api/feedback`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', Accept: 'application/json' },
      body: JSON.stringify(body),
    });
  } catch {
    return 'feedbackErrorNetwork';
  }
  if (!response.ok) return 'feedbackErrorServer';
  try {
    const reply = (await response.json()) as { success?: unknown } | null;
    return reply?.success === true ? null : 'feedbackErrorServer';
  } catch {
    return 'feedbackErrorServer';
  }
}
