import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';
import { ACTION_TYPES, draft_problems } from '../../lib/draft-validation';
import { test_verdict } from '../../lib/gesture-test';
import { can_add_sample, MAX_SAMPLES, RECORDING_DRAWINGS, sample_count, sample_slots } from '../../lib/samples';
import type { GestureBinding, GesturePoint, GestureTestResult } from '../../runtime/types';
import { Icon } from '../../ui/Icon';
import { ActionFields, FieldError } from './ActionFields';
import { ApplicationScope } from './ApplicationScope';
import { useSettings } from './context';
import { GesturePad, type PadSize } from './GesturePad';
import { GestureThumbnail } from './GestureThumbnail';
import type { GestureEditor } from './gesture-editor';

const NAME_MIN_WIDTH = 52;
const NAME_MAX_WIDTH = 360;
const NAME_UNMEASURED_WIDTH = 160;

function NameField({
  name,
  editing,
  focus_request,
  error,
  onEditing,
  onChange,
}: {
  name: string;
  editing: boolean;
  focus_request: number;
  error: string | null;
  onEditing: (editing: boolean) => void;
  onChange: (name: string) => void;
}) {
  const { t } = useSettings();
  const input = useRef<HTMLInputElement>(null);
  const mirror = useRef<HTMLSpanElement>(null);
  const [width, set_width] = useState(NAME_UNMEASURED_WIDTH);

  useLayoutEffect(() => {
    const measured = mirror.current?.getBoundingClientRect().width;
    set_width(
      measured === undefined || measured === 0 && name !== ''
        ? NAME_UNMEASURED_WIDTH
        : Math.min(NAME_MAX_WIDTH, Math.max(NAME_MIN_WIDTH, Math.ceil(measured))),
    );
  }, [name]);

  useEffect(() => {
    if (focus_request === 0) return;
    input.current?.focus();
    input.current?.select();
  }, [focus_request]);

  return (
    <div class={`name-field${editing ? ' editing' : ''}`}>
      <span ref={mirror} class="name-mirror" aria-hidden="true">
        {name}
      </span>
      <input
        ref={input}
        class="name-input"
        value={name}
        readOnly={!editing}
        aria-label={t('editName')}
        aria-invalid={error ? true : undefined}
        title={t('editName')}
        style={{ width: `${width}px` }}
        onClick={() => {
          if (editing) return;
          onEditing(true);
          requestAnimationFrame(() => {
            input.current?.focus();
            input.current?.select();
          });
        }}
        onKeyDown={(event) => {
          if (event.key === 'Enter') {
            event.preventDefault();
            onEditing(false);
          } else if (event.key === ' ' && !editing) {
            event.preventDefault();
            onEditing(true);
            input.current?.select();
          }
        }}
        onBlur={() => onEditing(false)}
        onInput={(event) => onChange((event.currentTarget as HTMLInputElement).value)}
      />
      {!editing && <Icon name="edit-line" class="name-edit-icon" />}
      <FieldError message={error} class="name-error" />
    </div>
  );
}

/// The draft's samples as thumbnails: choosing one shows it on the pad (the next stroke redraws it), each can be
/// removed, and "Add sample" makes the pad record one more.
function SampleList({
  draft,
  slot,
  matched,
  odd,
  onSelect,
  onRemove,
  onAdd,
}: {
  draft: GestureBinding;
  slot: number;
  matched: number | null;
  /// Samples unlike the others, to be redrawn.
  odd: number[];
  onSelect: (index: number) => void;
  onRemove: (index: number) => void;
  onAdd: () => void;
}) {
  const { t } = useSettings();
  const slots = sample_slots(draft);
  // The sample the pad waits for shows as a numbered placeholder, so the row never collapses under the pad.
  const pending = slot >= slots.length;
  const can_add = can_add_sample(draft);
  return (
    <div class="samples" role="group" aria-labelledby="samples-title">
      <span class="field-label" id="samples-title">
        {t('samples')} <span class="sample-tally">{`${sample_count(draft)}/${MAX_SAMPLES}`}</span>
      </span>
      <ul class="sample-list">
        {slots.map((sample, index) => {
          const unlike = odd.includes(index);
          const label = t('sampleLabel', { sample: index + 1 });
          return (
            <li
              key={index}
              class={`sample-item${slot === index ? ' selected' : ''}${matched === index ? ' matched' : ''}${unlike ? ' unlike' : ''}`}
              data-testid="sample"
            >
              <button
                type="button"
                class="sample-thumb"
                aria-pressed={slot === index}
                aria-label={label}
                title={unlike ? `${label}: ${t('sampleUnlike')}` : label}
                onClick={() => onSelect(index)}
              >
                <GestureThumbnail points={sample?.rawPoints ?? []} color={draft.color} />
                <span class="sample-number" aria-hidden="true">
                  {index + 1}
                </span>
              </button>
              {sample && (
                <button
                  type="button"
                  class="icon-button sample-remove"
                  aria-label={t('removeSample', { sample: index + 1 })}
                  title={t('removeSample', { sample: index + 1 })}
                  onClick={() => onRemove(index)}
                >
                  <Icon name="close-line" />
                </button>
              )}
            </li>
          );
        })}
        {pending && (
          <li class="sample-item selected adding" aria-current="true">
            <span class="sample-thumb placeholder">{slots.length + 1}</span>
          </li>
        )}
      </ul>
      <button
        type="button"
        class="button secondary small"
        disabled={!can_add}
        title={can_add ? t('addSampleHint') : draft.template ? t('samplesFull') : t('gestureRequired')}
        onClick={onAdd}
      >
        <Icon name="add-line" />
        {t('addSample')}
      </button>
    </div>
  );
}

/// A second pad on which the user tries the gesture against every other one, as if the draft were saved.
/// It has the recording pad's proportions, so that a shape drawn to fill either is the same shape.
function TestPad({
  draft,
  trigger_button,
  shape,
  result,
  onStroke,
}: {
  draft: GestureBinding;
  trigger_button: 'right' | 'middle';
  shape: PadSize | null;
  result: { points: GesturePoint[]; answer: GestureTestResult | null } | null;
  onStroke: (points: GesturePoint[] | null) => void;
}) {
  const { t, config } = useSettings();
  const verdict = result?.answer ? test_verdict(result.answer, draft, config?.bindings ?? [], t) : null;
  return (
    <div class="field test-field">
      <span class="field-label">{t('testGesture')}</span>
      <GesturePad
        points={result?.points ?? []}
        fit={false}
        trigger_button={trigger_button}
        hint={trigger_button === 'middle' ? t('testHintMiddle') : t('testHintRight')}
        label={t('testGesture')}
        testid="test-pad"
        class="test-pad"
        shape={shape}
        onStart={() => onStroke(null)}
        onAbort={() => onStroke(null)}
        onEnd={onStroke}
      />
      <p class={`test-result${verdict ? ` ${verdict.tone}` : ''}`} role="status" data-testid="test-result">
        {verdict?.text ?? ''}
      </p>
    </div>
  );
}

/// The gesture being edited: its name, recording pad and samples, its action, and the test pad.
export function Workbench({ editor }: { editor: GestureEditor }) {
  const { draft, dirty, validation, stored, pad, name_editing } = editor;
  const { config } = useSettings();
  const trigger_button = config?.trigger.mouseButton === 'middle' ? 'middle' : 'right';
  const { t, platform } = useSettings();
  // The pad's message stays away while a stroke is drawn, and nothing around the pad changes size.
  const [stroking, set_stroking] = useState(false);
  const [recorder_size, set_recorder_size] = useState<PadSize | null>(null);
  // A field's message shows once the user has been through the field, not while a fresh draft is filled in.
  const [touched, set_touched] = useState({ name: false, gesture: false, action: false });
  const touch = (field: keyof typeof touched) => set_touched((state) => (state[field] ? state : { ...state, [field]: true }));
  const can_save = dirty && validation === null;
  const problems = draft_problems(draft, platform);
  const action_invalid = problems.action;
  const shown = (field: keyof typeof touched) => {
    const problem = problems[field];
    return touched[field] && problem && !(field === 'gesture' && stroking) ? t(problem) : null;
  };
  const adding_sample = pad.slot > 0 && pad.slot >= sample_slots(draft).length;
  // A new gesture asks for its first drawings in turn; one is enough to save.
  const asking_again = adding_sample && draft.id === '' && pad.slot < RECORDING_DRAWINGS;
  const middle = trigger_button === 'middle';
  const hint = asking_again
    ? t(middle ? 'drawAgainHintMiddle' : 'drawAgainHintRight', { sample: pad.slot + 1, count: RECORDING_DRAWINGS })
    : adding_sample
      ? t(middle ? 'drawSampleHintMiddle' : 'drawSampleHintRight', { sample: pad.slot + 1 })
      : middle
        ? t('drawHintMiddle')
        : t('drawHintRight');
  const [trial, set_trial] = useState<{ points: GesturePoint[]; answer: GestureTestResult | null } | null>(null);
  // A verdict speaks of the samples it was given: a changed sample makes it stale.
  useEffect(() => set_trial(null), [draft.id, draft.template, draft.extraTemplates]);
  const try_gesture = async (points: GesturePoint[] | null) => {
    if (!points) {
      set_trial(null);
      return;
    }
    set_trial({ points, answer: null });
    const answer = await editor.try_gesture(points);
    set_trial((current) => (current?.points === points ? { points, answer } : current));
  };

  return (
    <div class="workbench">
      <header class="page-header workbench-header">
        <button type="button" class="button ghost back-button" onClick={editor.back}>
          <Icon name="arrow-left-line" />
          {t('backToGestures')}
        </button>
        <NameField
          name={draft.name}
          editing={name_editing.editing}
          focus_request={name_editing.focus_request}
          error={shown('name')}
          onEditing={(editing) => {
            if (!editing) touch('name');
            name_editing.set_editing(editing);
          }}
          onChange={(name) => editor.change((d) => ({ ...d, name }))}
        />
        <div class="header-actions">
          {dirty && <span class="status-unsaved">{t('unsavedChanges')}</span>}
          {stored && (
            <button type="button" class="button danger-ghost" onClick={() => void editor.remove(draft.id)}>
              <Icon name="delete-bin-line" />
              {t('delete')}
            </button>
          )}
          <button
            type="button"
            class="button primary"
            disabled={!can_save}
            title={validation ? t(validation) : undefined}
            onClick={() => void editor.save()}
          >
            <Icon name="save-line" />
            {t('save')}
          </button>
        </div>
      </header>
      <div class="workbench-panels">
        <section class="panel recorder-panel" aria-labelledby="recorder-title">
          <div class="panel-header">
            <h2 id="recorder-title">{t('recorder')}</h2>
            <button
              type="button"
              class="button ghost small"
              onClick={() => {
                touch('gesture');
                editor.clear_pad();
              }}
            >
              <Icon name="eraser-line" />
              {t('clearCanvas')}
            </button>
          </div>
          <GesturePad
            points={pad.points}
            fit={pad.fit}
            trigger_button={trigger_button}
            hint={hint}
            label={t('recorder')}
            onResize={set_recorder_size}
            onStart={() => {
              set_stroking(true);
              editor.stroke_started();
            }}
            onAbort={() => {
              set_stroking(false);
              editor.stroke_aborted();
            }}
            onEnd={(points) => {
              set_stroking(false);
              touch('gesture');
              void editor.stroke_finished(points);
            }}
          />
          <FieldError message={shown('gesture')} />
          <SampleList
            draft={draft}
            slot={pad.slot}
            matched={trial?.answer?.matchedBindingId === draft.id ? (trial.answer.matchedSampleIndex ?? null) : null}
            odd={editor.odd_samples}
            onSelect={editor.select_sample}
            onRemove={editor.remove_sample}
            onAdd={editor.add_sample}
          />
        </section>
        <section class="panel binding-panel" aria-labelledby="binding-title">
          <div class="panel-header">
            <h2 id="binding-title">{t('binding')}</h2>
            <button
              type="button"
              class="button secondary small"
              disabled={action_invalid !== null}
              title={action_invalid ? t(action_invalid) : undefined}
              onClick={() => void editor.test_action()}
            >
              <Icon name="play-line" />
              {t('testAction')}
            </button>
          </div>
          <div class="field">
            <span class="field-label" id="action-type-label">
              {t('actionType')}
            </span>
            <div class="action-types" role="radiogroup" aria-labelledby="action-type-label">
              {ACTION_TYPES.map((option) => {
                const selected = draft.action.type === option.type;
                return (
                  <button
                    key={option.type}
                    type="button"
                    role="radio"
                    aria-checked={selected}
                    class={`action-type${selected ? ' selected' : ''}`}
                    style={{ '--type-color': option.color }}
                    onClick={() => {
                      if (selected) return;
                      set_touched((state) => ({ ...state, action: false }));
                      editor.switch_action_type(option.type);
                    }}
                  >
                    <span class="type-dot" />
                    {t(option.label)}
                  </button>
                );
              })}
            </div>
          </div>
          <ActionFields
            action={draft.action}
            error={shown('action')}
            onChange={(action) => editor.change((d) => ({ ...d, action }))}
            onTouched={() => touch('action')}
            onChooseApplication={() => void editor.choose_application()}
            onChooseFile={() => void editor.choose_file()}
          />
          <ApplicationScope draft={draft} onChange={editor.change} />
          <TestPad draft={draft} trigger_button={trigger_button} shape={recorder_size} result={trial} onStroke={(points) => void try_gesture(points)} />
        </section>
      </div>
    </div>
  );
}
