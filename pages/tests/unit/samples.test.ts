import { describe, expect, it } from 'vitest';
import { translator } from '../../src/i18n';
import { new_draft } from '../../src/lib/draft-validation';
import { test_verdict } from '../../src/lib/gesture-test';
import { can_add_sample, remove_sample, sample_count, sample_slots, set_sample } from '../../src/lib/samples';
import type { GestureBinding, GestureTestResult, SymbolTemplate } from '../../src/runtime/types';

const t = translator('en');
const sample = (n: number): SymbolTemplate => ({ rawPoints: [{ x: 0, y: 0 }, { x: n, y: n }], normalizedPoints: [] });
const binding = (template: SymbolTemplate | null, extras?: SymbolTemplate[]): GestureBinding => ({
  ...new_draft('V'),
  template,
  ...(extras ? { extraTemplates: extras } : {}),
});
const lengths = (b: GestureBinding) => sample_slots(b).map((s) => s?.rawPoints[1]!.x ?? null);

describe('gesture samples', () => {
  it.each<[string, (b: GestureBinding) => GestureBinding, GestureBinding, (number | null)[]]>([
    ['a stroke records the template', (b) => set_sample(b, 0, sample(1)), binding(null), [1]],
    ['the slot after the last extra appends', (b) => set_sample(b, 2, sample(3)), binding(sample(1), [sample(2)]), [1, 2, 3]],
    ['an extra is redrawn in place', (b) => set_sample(b, 1, sample(9)), binding(sample(1), [sample(2), sample(3)]), [1, 9, 3]],
    ['a fifth sample is the last', (b) => set_sample(b, 5, sample(6)), binding(sample(1), [sample(2), sample(3), sample(4), sample(5)]), [1, 2, 3, 4, 5]],
    ['no extra is added before the template', (b) => set_sample(b, 1, sample(2)), binding(null), []],
    ['redrawing the template keeps the extras', (b) => set_sample(b, 0, null), binding(sample(1), [sample(2)]), [null, 2]],
    ['removing the template promotes the first extra', (b) => remove_sample(b, 0), binding(sample(1), [sample(2), sample(3)]), [2, 3]],
    ['removing an extra', (b) => remove_sample(b, 1), binding(sample(1), [sample(2), sample(3)]), [1, 3]],
    ['removing the only sample', (b) => remove_sample(b, 0), binding(sample(1)), []],
  ])('%s', (_name, change, before, expected) => {
    expect(lengths(change(before))).toEqual(expected);
  });

  it('leaves the extras key out when there are none, as the native side writes it', () => {
    const removed = remove_sample(binding(sample(1), [sample(2)]), 1);
    expect('extraTemplates' in removed).toBe(false);
    expect(JSON.stringify(removed)).toBe(JSON.stringify(binding(sample(1))));
    expect(sample_count(removed)).toBe(1);
  });

  it('allows another sample only after the template and up to five', () => {
    expect(can_add_sample(binding(null))).toBe(false);
    expect(can_add_sample(binding(null, [sample(2)]))).toBe(false);
    expect(can_add_sample(binding(sample(1), [sample(2), sample(3), sample(4)]))).toBe(true);
    expect(can_add_sample(binding(sample(1), [sample(2), sample(3), sample(4), sample(5)]))).toBe(false);
    expect(sample_count(binding(null, [sample(2)]))).toBe(0);
  });
});

describe('test pad verdict', () => {
  const draft = { ...binding(sample(1), [sample(2)]), id: 'd', name: ' Mail ' };
  const stored = [{ ...binding(sample(1)), id: 'other', name: 'Back' }];
  const answer = (change: Partial<GestureTestResult>): GestureTestResult => ({
    matchedBindingId: null,
    rejectedReason: null,
    score: 0.1,
    confidence: 0.9,
    matchThreshold: 0.75,
    topCandidates: [],
    matchedSampleIndex: null,
    ...change,
  });

  it.each<[string, Partial<GestureTestResult>, GestureBinding, string, string, number | null]>([
    ['this gesture, by its second sample', { matchedBindingId: 'd', matchedSampleIndex: 1, confidence: 0.934 }, draft, 'success', 'Recognized by sample 2 at 93%', 1],
    ['a new draft answers under its empty id', { matchedBindingId: '', matchedSampleIndex: 0 }, { ...draft, id: '' }, 'success', 'Recognized by sample 1 at 90%', 0],
    ['another gesture', { matchedBindingId: 'other', matchedSampleIndex: 0 }, draft, 'warning', 'Recognized as “Back” at 90%, not as this gesture', null],
    [
      'rejected, with the closest sample',
      { rejectedReason: 'low-confidence', topCandidates: [{ bindingId: 'd', confidence: 0.61, sampleIndex: 1 }] },
      draft,
      'error',
      'Not recognized. Differs from every saved gesture. Closest: “Mail”, sample 2, at 61%.',
      null,
    ],
    ['drawn backwards', { rejectedReason: 'reversed-stroke' }, draft, 'error', 'Not recognized. Drawn backwards. Start from the other end.', null],
  ])('%s', (_name, change, current, tone, text, matched) => {
    expect(test_verdict(answer(change), current, stored, t)).toEqual({ tone, text, sample: matched });
  });
});
