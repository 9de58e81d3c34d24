// What the test pad says about a stroke: which gesture and sample recognized it, or why none did.
import type { MessageKey, Translate } from '../i18n';
import type { GestureBinding, GestureTestResult } from '../runtime/types';

const REASON_KEYS: Record<string, MessageKey> = {
  'low-confidence': 'lowConfidence',
  'ambiguous-candidates': 'ambiguousGesture',
  'stroke-too-short': 'strokeTooShort',
  'no-candidates': 'noGestureCandidates',
  'no-valid-templates': 'noGestureCandidates',
  'reversed-stroke': 'reversedGesture',
};

export interface TestVerdict {
  /// success: this gesture; warning: another gesture; error: none.
  tone: 'success' | 'warning' | 'error';
  text: string;
  /// The draft's sample that matched, when the draft did.
  sample: number | null;
}

const percent = (confidence: number | null) => Math.round(Math.min(1, Math.max(0, confidence ?? 0)) * 100);

/// `draft` is the gesture being edited (a new one answers under its empty id); `bindings` the stored ones.
export function test_verdict(
  result: GestureTestResult,
  draft: GestureBinding,
  bindings: readonly GestureBinding[],
  t: Translate,
): TestVerdict {
  const name_of = (id: string) =>
    id === draft.id ? draft.name.trim() : (bindings.find((b) => b.id === id)?.name ?? id);
  if (result.matchedBindingId !== null) {
    const sample = result.matchedSampleIndex ?? 0;
    if (result.matchedBindingId === draft.id) {
      return { tone: 'success', text: t('testMatched', { sample: sample + 1, percent: percent(result.confidence) }), sample };
    }
    return {
      tone: 'warning',
      text: t('testMatchedOther', { name: name_of(result.matchedBindingId), percent: percent(result.confidence) }),
      sample: null,
    };
  }
  const code = result.rejectedReason ?? 'no-candidates';
  const key = REASON_KEYS[code];
  let text = t('testRejected', { reason: key ? t(key) : code });
  const closest = result.topCandidates[0];
  if (closest) {
    text += ` ${t('testClosest', {
      name: name_of(closest.bindingId),
      sample: closest.sampleIndex + 1,
      percent: percent(closest.confidence),
    })}`;
  }
  return { tone: 'error', text, sample: null };
}
