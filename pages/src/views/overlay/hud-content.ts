import type { MessageKey } from '../../i18n';
import type { Action, CardDisplay } from '../../runtime/types';
import type { IconName } from '../../ui/Icon';

const SUBTITLE_KEYS: Record<string, MessageKey> = {
  'low-confidence': 'lowConfidence',
  'ambiguous-candidates': 'ambiguousGesture',
  'stroke-too-short': 'strokeTooShort',
  'no-candidates': 'noGestureCandidates',
  'no-valid-templates': 'noGestureCandidates',
};

/// Rejection codes become translated texts; any other subtitle is shown as it is.
export function hud_subtitle(subtitle: string | null, translate: (key: MessageKey) => string): string | null {
  if (subtitle === null) return null;
  const key = SUBTITLE_KEYS[subtitle];
  return key ? translate(key) : subtitle;
}

export const ACTION_SYMBOLS: Record<Action['type'], IconName> = {
  openApplication: 'window-2-line',
  openPath: 'folder-open-line',
  sendShortcut: 'keyboard-box-line',
  runShellCommand: 'terminal-box-line',
  openUrl: 'global-line',
};

/// The translated sentence of a failure card, per action type; the native error text follows it as detail.
export const FAILURE_SENTENCES: Record<Action['type'], MessageKey> = {
  openApplication: 'failedOpenApplication',
  openPath: 'failedOpenPath',
  openUrl: 'failedOpenUrl',
  sendShortcut: 'failedSendShortcut',
  runShellCommand: 'failedRunShellCommand',
};

export function confidence_label(confidence_word: string, confidence: number): string {
  const clamped = Math.min(1, Math.max(0, Number.isFinite(confidence) ? confidence : 0));
  return `${confidence_word} ${Math.round(clamped * 100)}%`;
}

/// Where the card goes on its display: centred, 14 % down from the display's top (in whole pixels), never wider
/// than the display allows. Nothing without a display that makes sense: the style sheet centres it in the window.
export function card_position(display: CardDisplay | undefined): Record<string, string> | undefined {
  if (!display) return undefined;
  const { x, y, width, height } = display;
  if (![x, y, width, height].every(Number.isFinite) || width <= 0 || height <= 0) return undefined;
  return {
    left: `${Math.round(x + width / 2)}px`,
    top: `${Math.round(y + height * 0.14)}px`,
    maxWidth: `${Math.max(0, Math.min(520, width - 48))}px`,
  };
}
