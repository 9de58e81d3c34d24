import { useEffect, useRef, useState } from 'preact/hooks';
import { LANGUAGE_OPTIONS, type MessageKey } from '../../i18n';
import { active_section } from '../../lib/geometry';
import { application_file_name } from '../../lib/draft-validation';
import { error_text } from '../../runtime/bridge';
import { prefers_reduced_motion } from '../../runtime/hooks';
import { apply_theme } from '../../runtime/theme';
import type { AppConfig, AppearancePreference, AppLanguage, ModifierKey, TriggerConfig } from '../../runtime/types';
import { Icon, type IconName } from '../../ui/Icon';
import { RadioGroup } from '../../ui/RadioGroup';
import { Switch } from '../../ui/Switch';
import { AppControls } from './AppControls';
import { useConfigSaves } from './config-saves';
import { useSettings } from './context';
import { FeedbackForm } from './FeedbackForm';
import { useSessionSupport } from './session-support';
import { TriggerRow } from './TriggerRow';

const PRECISIONS: { value: number; label: MessageKey }[] = [
  { value: 0.65, label: 'precisionRelaxed' },
  { value: 0.75, label: 'precisionBalanced' },
  { value: 0.85, label: 'precisionPrecise' },
];

interface Section {
  id: string;
  title: MessageKey;
  icon: IconName;
}

const FEEDBACK_ORIGIN = __FEEDBACK_ORIGIN__;

const SECTIONS: Section[] = [
  { id: 'prefs-recognition', title: 'gestureTriggerGroup', icon: 'shape-line' },
  { id: 'prefs-exclusions', title: 'inputRange', icon: 'apps-line' },
  { id: 'prefs-general', title: 'generalGroup', icon: 'settings-3-line' },
  ...(FEEDBACK_ORIGIN ? [{ id: 'prefs-feedback', title: 'feedback' as MessageKey, icon: 'send-plane-line' as IconName }] : []),
];

const NO_PATHS: string[] = [];

export function PreferencesView({
  accessibility,
  autostart,
  onAutostart,
  onAccessibility,
  onLanguageSaved,
  onRestoreDefaults,
  onBack,
}: {
  accessibility: boolean;
  autostart: boolean;
  onAutostart: (enabled: boolean) => void;
  onAccessibility: (granted: boolean) => void;
  onLanguageSaved: (config: AppConfig) => void;
  onRestoreDefaults: () => void;
  onBack: () => void;
}) {
  const { t, language, platform, native, config, set_config, show_toast, report_error, pick_application, application_icon, request_icon, applications, load_applications } =
    useSettings();
  const [autostart_updating, set_autostart_updating] = useState(false);
  const [session, refresh_session] = useSessionSupport(native);
  const [enabling_extension, set_enabling_extension] = useState(false);
  const [active, set_active] = useState(0);
  const scroller = useRef<HTMLDivElement>(null);
  const frame = useRef<number | null>(null);
  const feedback_origin = FEEDBACK_ORIGIN;

  useEffect(() => {
    const element = scroller.current!;
    const update = () => {
      if (frame.current !== null) return;
      frame.current = requestAnimationFrame(() => {
        frame.current = null;
        const tops = SECTIONS.map((section) => document.getElementById(section.id)?.offsetTop ?? 0);
        set_active(active_section(tops, element.scrollTop, element.clientHeight, element.scrollHeight));
      });
    };
    update();
    element.addEventListener('scroll', update, { passive: true });
    window.addEventListener('resize', update);
    return () => {
      element.removeEventListener('scroll', update);
      window.removeEventListener('resize', update);
      if (frame.current !== null) cancelAnimationFrame(frame.current);
    };
  }, []);

  const report = (error: unknown) => {
    const text = error_text(error);
    report_error(text === 'triggerConflict' ? t('triggerConflict') : text);
  };

  const save_section = useConfigSaves(report);
  const save_trigger = (change: Partial<TriggerConfig>) =>
    save_section((current) => native.saveTrigger({ ...current.trigger, ...change }));
  const save_exclusions = (paths: string[]) =>
    save_section((current) => native.saveInputControl({ ...current.inputControl, excludedApplicationPaths: paths }));
  const set_launch_at_login = async (enabled: boolean) => {
    set_autostart_updating(true);
    try {
      await native.setAutostartEnabled(enabled);
      const now = await native.isAutostartEnabled();
      onAutostart(now);
      show_toast(now ? t('launchAtLoginEnabled') : t('launchAtLoginDisabled'), 'success', 2200);
    } catch (error) {
      report(error);
    } finally {
      set_autostart_updating(false);
    }
  };
  const save_appearance = async (appearance: AppearancePreference) => {
    if (!config || appearance === config.appearance) return;
    try {
      const next = await native.saveAppearance(appearance);
      set_config(next);
      apply_theme(next.appearance);
    } catch (error) {
      report(error);
    }
  };
  const save_language = async (next: AppLanguage) => {
    if (next === language) return;
    try {
      onLanguageSaved(await native.saveLanguage(next));
    } catch (error) {
      report(error);
    }
  };

  const excluded = config?.inputControl.excludedApplicationPaths ?? NO_PATHS;
  // Names of applications picked by clicking a window, for those the catalogue does not list.
  const [picked_names, set_picked_names] = useState<Record<string, string>>({});
  const [picking_window, set_picking_window] = useState(false);
  const pick_window = async () => {
    set_picking_window(true);
    try {
      const picked = await native.pickWindowApplication();
      if (!picked) return;
      set_picked_names((names) => ({ ...names, [picked.path]: picked.name }));
      // The list as it is once the click came: the pick may have taken a while.
      void save_section((current) => {
        const paths = current.inputControl.excludedApplicationPaths;
        return paths.includes(picked.path)
          ? Promise.resolve(current)
          : native.saveInputControl({ ...current.inputControl, excludedApplicationPaths: [...paths, picked.path] });
      });
    } catch (error) {
      report(error);
    } finally {
      set_picking_window(false);
    }
  };
  useEffect(() => {
    excluded.forEach(request_icon);
    if (excluded.length > 0) load_applications();
  }, [excluded, request_icon, load_applications]);
  const trigger = config?.trigger ?? { mouseButton: 'right', modifiers: [] as ModifierKey[], matchThreshold: 0.75, showTrail: true };
  const no_config = !config;

  return (
    <div class="subpage preferences">
      <header class="page-header">
        <button type="button" class="button ghost back-button" onClick={onBack}>
          <Icon name="arrow-left-line" />
          {t('backToGestures')}
        </button>
        <h1 class="page-title">{t('settings')}</h1>
      </header>
      <div class="prefs-layout">
        <nav class="prefs-nav" aria-label={t('prefsSectionNav')}>
          {SECTIONS.map((section, index) => (
            <a
              key={section.id}
              href={`#${section.id}`}
              class={`prefs-nav-item${index === active ? ' active' : ''}`}
              aria-current={index === active ? 'true' : undefined}
              onClick={(event) => {
                event.preventDefault();
                const target = document.getElementById(section.id);
                if (!target || !scroller.current) return;
                scroller.current.scrollTo({
                  top: target.offsetTop - 20,
                  behavior: prefers_reduced_motion() ? 'auto' : 'smooth',
                });
              }}
            >
              <Icon name={section.icon} />
              {t(section.title)}
            </a>
          ))}
        </nav>
        <div class="prefs-scroll" ref={scroller}>
          <section class="card prefs-section" id="prefs-recognition" aria-labelledby="prefs-recognition-title">
            <h2 id="prefs-recognition-title">{t('gestureTriggerGroup')}</h2>
            <TriggerRow
              label={t('triggerMethod')}
              trigger={trigger}
              disabled={no_config}
              onSave={(change) => void save_trigger(change)}
            />
            <div class="setting-row">
              <span class="setting-label">{t('recognitionPrecision')}</span>
              <RadioGroup
                label={t('recognitionPrecision')}
                options={PRECISIONS.map((p) => ({ value: p.value, label: t(p.label) }))}
                value={config ? config.trigger.matchThreshold : 0.75}
                disabled={no_config}
                onChange={(value) => {
                  if (value !== config?.trigger.matchThreshold) void save_trigger({ matchThreshold: value });
                }}
              />
            </div>
          </section>

          <section class="card prefs-section" id="prefs-exclusions" aria-labelledby="prefs-exclusions-title">
            <h2 id="prefs-exclusions-title">{t('inputRange')}</h2>
            {session && !session.applicationFocus && (
              <div class="setting-row" role="note" data-testid="exclusions-unavailable">
                <span class="setting-description">
                  {session.offersFocusExtension ? t('exclusionsNeedExtension') : t('exclusionsUnavailable')}
                </span>
                {session.offersFocusExtension && (
                  <button
                    type="button"
                    class="button secondary small"
                    disabled={enabling_extension}
                    onClick={async () => {
                      set_enabling_extension(true);
                      try {
                        await native.enableFocusExtension();
                        show_toast(t('focusExtensionEnabled'), 'success', 2200);
                      } catch (error) {
                        report_error(error);
                      } finally {
                        set_enabling_extension(false);
                        refresh_session();
                      }
                    }}
                  >
                    {t('enableFocusExtension')}
                  </button>
                )}
              </div>
            )}
            <div class="setting-row">
              <span class="setting-description">{excluded.length === 0 ? t('allApplications') : t('excludedApplications')}</span>
              <button
                type="button"
                class="button secondary"
                disabled={no_config}
                onClick={async () => {
                  const app = await pick_application('exclusion');
                  if (app && !excluded.includes(app.path)) void save_exclusions([...excluded, app.path]);
                }}
              >
                <Icon name="add-line" />
                {t('addApplication')}
              </button>
            </div>
            {platform !== 'macos' && platform !== 'windows' && (
              <div class="setting-row">
                <span class="setting-description">{t('pickWindowHelp')}</span>
                <button
                  type="button"
                  class="button secondary"
                  disabled={no_config || picking_window}
                  onClick={pick_window}
                >
                  <Icon name="crosshair-line" />
                  {picking_window ? t('pickingWindow') : t('pickWindow')}
                </button>
              </div>
            )}
            {excluded.length > 0 && (
              <ul class="excluded-list">
                {excluded.map((path) => {
                  const name =
                    applications.find((app) => app.path === path)?.name ?? picked_names[path] ?? application_file_name(path);
                  const icon = application_icon(path);
                  return (
                    <li key={path} class="excluded-row">
                      {icon ? <img src={icon} alt="" class="excluded-icon" /> : <Icon name="apps-line" class="excluded-icon generic" />}
                      <span class="excluded-name" title={path}>
                        {name}
                      </span>
                      <button
                        type="button"
                        class="button ghost small"
                        aria-label={`${t('removeApplication')} ${name}`}
                        onClick={() => void save_exclusions(excluded.filter((p) => p !== path))}
                      >
                        {t('removeApplication')}
                      </button>
                    </li>
                  );
                })}
              </ul>
            )}
          </section>

          <section class="card prefs-section" id="prefs-general" aria-labelledby="prefs-general-title">
            <h2 id="prefs-general-title">{t('generalGroup')}</h2>
            {platform === 'macos' && (
              <div class="setting-row">
                <span class="setting-label">{t('accessibilityPermission')}</span>
                <span class="setting-control">
                  {accessibility ? (
                    <span class="badge success">{t('permissionGranted')}</span>
                  ) : (
                    <>
                      <span class="badge warning">{t('permissionRequired')}</span>
                      <button
                        type="button"
                        class="button secondary small"
                        onClick={() => {
                          native.requestAccessibility().catch(() => undefined);
                          setTimeout(() => native.checkAccessibility().then(onAccessibility).catch(() => undefined), 1500);
                        }}
                      >
                        {t('openSystemSettings')}
                      </button>
                    </>
                  )}
                </span>
              </div>
            )}
            <div class="setting-row">
              <span class="setting-label">{t('showTrail')}</span>
              <Switch
                checked={trigger.showTrail}
                label={t('showTrail')}
                disabled={no_config}
                onChange={(showTrail) => void save_trigger({ showTrail })}
              />
            </div>
            <div class="setting-row">
              <span class="setting-label">{t('launchAtLogin')}</span>
              <Switch
                checked={autostart}
                label={t('launchAtLogin')}
                disabled={autostart_updating}
                onChange={(enabled) => void set_launch_at_login(enabled)}
              />
            </div>
            <div class="setting-row">
              <span class="setting-label">{t('appearance')}</span>
              <RadioGroup<AppearancePreference>
                label={t('appearance')}
                options={[
                  { value: 'auto', label: t('appearanceAuto') },
                  { value: 'light', label: t('appearanceLight') },
                  { value: 'dark', label: t('appearanceDark') },
                ]}
                value={config?.appearance ?? 'auto'}
                disabled={no_config}
                onChange={(value) => void save_appearance(value)}
              />
            </div>
            <div class="setting-row">
              <span class="setting-label">{t('language')}</span>
              <RadioGroup<AppLanguage>
                label={t('language')}
                options={LANGUAGE_OPTIONS}
                value={(config?.language ?? language) as AppLanguage}
                onChange={(value) => void save_language(value)}
              />
            </div>
            <AppControls />
            <div class="setting-row">
              <span class="setting-label">{t('resetDefaults')}</span>
              <button type="button" class="button danger-ghost" onClick={onRestoreDefaults}>
                <Icon name="restart-line" />
                {t('resetDefaults')}
              </button>
            </div>
          </section>

          {feedback_origin && (
            <section class="card prefs-section" id="prefs-feedback" aria-labelledby="prefs-feedback-title">
              <h2 id="prefs-feedback-title">{t('feedback')}</h2>
              <FeedbackForm origin={feedback_origin} />
            </section>
          )}
        </div>
      </div>
    </div>
  );
}
