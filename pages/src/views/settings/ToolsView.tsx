import { useEffect, useRef, useState } from 'preact/hooks';
import { clamp_radius, rounded_rect_path } from '../../lib/geometry';
import { error_text } from '../../runtime/bridge';
import { Icon } from '../../ui/Icon';
import { ShortcutRecorder } from '../../ui/ShortcutRecorder';
import { Switch } from '../../ui/Switch';
import type { ModifierKey, ScreenDrawingConfig } from '../../runtime/types';
import { useConfigSaves } from './config-saves';
import { useSettings } from './context';
import { useSessionSupport } from './session-support';
import { TriggerRow } from './TriggerRow';

const DEFAULT_DRAWING_TRIGGER: ScreenDrawingConfig = { mouseButton: 'right', modifiers: ['shift'] as ModifierKey[] };

const PREVIEW_WIDTH = 220;
const PREVIEW_HEIGHT = 132;

export function ToolsView({ onBack }: { onBack: () => void }) {
  const { t, platform, native, config, set_config, show_toast, report_error } = useSettings();
  const stored_radius = clamp_radius(config?.tools.screenCorners.radius);
  const enabled = config?.tools.screenCorners.enabled === true;
  const [radius, set_radius] = useState(stored_radius);
  // The slider's value outside the render cycle, and the radius a save is already under way for, so that a
  // release followed by a blur saves once.
  const live_radius = useRef(stored_radius);
  const pending_radius = useRef<number | null>(null);
  const [shortcut_error, set_shortcut_error] = useState('');
  const [session] = useSessionSupport(native);
  const save_section = useConfigSaves((error) => {
    const text = error_text(error);
    report_error(text === 'triggerConflict' ? t('triggerConflict') : text);
  });
  const save_drawing_trigger = (change: Partial<ScreenDrawingConfig>) =>
    save_section((current) => native.saveScreenDrawingTrigger({ ...current.tools.screenDrawing, ...change }));
  useEffect(() => {
    set_radius(stored_radius);
    live_radius.current = stored_radius;
  }, [stored_radius]);

  const save_corners = async (next_enabled: boolean, next_radius: number) => {
    pending_radius.current = next_radius;
    try {
      set_config(await native.saveScreenCorners(next_enabled, next_radius));
      show_toast(t('screenCornersSaved'), 'success', 1800);
    } catch (error) {
      report_error(error);
      set_radius(stored_radius);
      live_radius.current = stored_radius;
    } finally {
      pending_radius.current = null;
    }
  };
  const commit_radius = () => {
    const value = live_radius.current;
    if (!config || value === stored_radius || value === pending_radius.current) return;
    void save_corners(enabled, value);
  };

  return (
    <div class="subpage">
      <header class="page-header">
        <button type="button" class="button ghost back-button" onClick={onBack}>
          <Icon name="arrow-left-line" />
          {t('backToGestures')}
        </button>
        <h1 class="page-title">{t('tools')}</h1>
      </header>
      <div class="subpage-body tools-body">
        <section class="card tool-card" aria-labelledby="scratchpad-title">
          <div class="card-header">
            <span class="card-icon">
              <Icon name="sticky-note-line" />
            </span>
            <div class="card-texts">
              <h2 id="scratchpad-title">{t('scratchpad')}</h2>
              <p class="card-description">{t('scratchpadDescription')}</p>
            </div>
            <button
              type="button"
              class="button secondary"
              onClick={() => native.openScratchpad().catch((error) => report_error(error))}
            >
              {t('testOpen')}
            </button>
          </div>
          <div class="setting-row">
            <span class="setting-label">{t('shortcut')}</span>
            <ShortcutRecorder
              value={config?.tools.scratchpad.shortcut ?? ''}
              platform={platform}
              t={t}
              label={t('shortcut')}
              keys="tool"
              error={shortcut_error}
              onChange={async (value) => {
                set_shortcut_error('');
                try {
                  set_config(await native.saveScratchpadShortcut(value === '' ? null : value));
                  show_toast(t('shortcutSaved'), 'success', 2200);
                } catch (error) {
                  report_error(error);
                  set_shortcut_error(error_text(error));
                }
              }}
            />
          </div>
          {session?.shortcutsReachFocusedWindow && (
            <p class="card-description" role="note" data-testid="shortcut-reaches-focused-app">
              {t('shortcutReachesFocusedApp')}
            </p>
          )}
        </section>

        <section class="card tool-card" aria-labelledby="drawing-title">
          <div class="card-header">
            <span class="card-icon">
              <Icon name="mark-pen-line" />
            </span>
            <div class="card-texts">
              <h2 id="drawing-title">{t('screenDrawing')}</h2>
              <p class="card-description">{t('screenDrawingDescription')}</p>
            </div>
          </div>
          <TriggerRow
            label={t('drawOnlyTrigger')}
            trigger={config?.tools.screenDrawing ?? DEFAULT_DRAWING_TRIGGER}
            disabled={!config}
            onSave={(change) => void save_drawing_trigger(change)}
          />
        </section>

        <section class="card tool-card" aria-labelledby="corners-title">
          <div class="card-header">
            <span class="card-icon">
              <Icon name="focus-3-line" />
            </span>
            <div class="card-texts">
              <h2 id="corners-title">{t('screenCorners')}</h2>
              <p class="card-description">{t('screenCornersDescription')}</p>
            </div>
          </div>
          <div class="corners-layout">
            <div class="corner-controls">
              <div class="setting-row">
                <span class="setting-label" id="corners-enable-label">
                  {t('enableScreenCorners')}
                </span>
                <Switch
                  checked={enabled}
                  label={t('enableScreenCorners')}
                  disabled={!config}
                  onChange={(next) => void save_corners(next, live_radius.current)}
                />
              </div>
              <label class="setting-row slider-row">
                <span class="setting-label">{t('cornerRadius')}</span>
                <input
                  type="range"
                  min="0"
                  max="64"
                  step="1"
                  value={radius}
                  disabled={!config}
                  aria-valuetext={`${radius} pt`}
                  onInput={(event) => {
                    const value = clamp_radius(Number((event.currentTarget as HTMLInputElement).value));
                    live_radius.current = value;
                    set_radius(value);
                  }}
                  onPointerUp={commit_radius}
                  onKeyUp={commit_radius}
                  onBlur={commit_radius}
                />
                <span class="slider-value">{radius} pt</span>
              </label>
            </div>
            <svg
              class="corner-preview"
              viewBox={`0 0 ${PREVIEW_WIDTH} ${PREVIEW_HEIGHT}`}
              width={PREVIEW_WIDTH}
              height={PREVIEW_HEIGHT}
              role="img"
              aria-label={`${t('cornerRadius')} ${radius} pt`}
            >
              <path d={rounded_rect_path(PREVIEW_WIDTH, PREVIEW_HEIGHT, radius)} class="corner-shape" />
              <text x={PREVIEW_WIDTH / 2} y={PREVIEW_HEIGHT / 2 + 5} text-anchor="middle" class="corner-label">
                {radius} pt
              </text>
            </svg>
          </div>
        </section>
      </div>
    </div>
  );
}
