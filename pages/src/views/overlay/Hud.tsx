import { useEffect, useState } from 'preact/hooks';
import { translator } from '../../i18n';
import { favicon_candidates } from '../../lib/favicon';
import { client } from '../../runtime/client';
import type { Action, GestureHudEvent } from '../../runtime/types';
import { Icon, type IconName } from '../../ui/Icon';
import { ACTION_SYMBOLS, FAILURE_SENTENCES, card_position, confidence_label, hud_subtitle } from './hud-content';

const STATUS_ICONS: Record<GestureHudEvent['status'], IconName> = {
  success: 'check-fill',
  error: 'close-fill',
  info: 'information-line',
};

/// Icon sources for an action, best first: the application icon, or the favicon candidates of a web address.
function useIconSources(action: Action): string[] {
  const [sources, set_sources] = useState<string[]>([]);
  const url = action.type === 'openUrl' ? action.url : null;
  const path = action.type === 'openApplication' || action.type === 'openPath' ? action.path : null;
  useEffect(() => {
    let live = true;
    set_sources([]);
    if (url !== null) {
      set_sources(favicon_candidates(url));
    } else if (path !== null) {
      client()
        .getApplicationIcon(path)
        .then((icon) => live && icon && set_sources([icon]))
        .catch(() => undefined);
    }
    return () => {
      live = false;
    };
  }, [url, path]);
  return sources;
}

function ActionIcon({ action }: { action: Action }) {
  const sources = useIconSources(action);
  const [failed, set_failed] = useState(0);
  const [loaded, set_loaded] = useState(false);
  // A new list of sources starts again from its first.
  const sources_key = sources.join('\n');
  useEffect(() => {
    set_failed(0);
    set_loaded(false);
  }, [sources_key]);
  const source = sources[failed];
  return (
    <span class="hud-action-icon">
      {!loaded && <Icon name={ACTION_SYMBOLS[action.type]} />}
      {source && (
        <img
          key={source}
          src={source}
          alt=""
          class={`hud-action-image${action.type === 'openUrl' ? ' favicon' : ''}`}
          style={loaded ? undefined : { display: 'none' }}
          onLoad={() => set_loaded(true)}
          onError={() => {
            set_loaded(false);
            set_failed((n) => n + 1);
          }}
        />
      )}
    </span>
  );
}

function ConfidenceMeter({ action, confidence, label }: { action: Action; confidence: number; label: string }) {
  const clamped = Math.min(1, Math.max(0, Number.isFinite(confidence) ? confidence : 0));
  const circumference = 2 * Math.PI * 18;
  return (
    <span class="hud-meter" title={label} aria-label={label} role="img">
      <svg viewBox="0 0 40 40" width="40" height="40" aria-hidden="true">
        <circle class="hud-meter-track" cx="20" cy="20" r="18" />
        <circle
          class="hud-meter-progress"
          cx="20"
          cy="20"
          r="18"
          stroke-dasharray={`${circumference}`}
          stroke-dashoffset={`${circumference * (1 - clamped)}`}
          transform="rotate(-90 20 20)"
        />
      </svg>
      <ActionIcon action={action} />
    </span>
  );
}

/// One card. A failed action's card ("error" with an action) shows the failure icon and colour, a sentence in the
/// interface language, and the native side's error text in smaller type after it.
export function Hud({ hud, language, animate }: { hud: GestureHudEvent; language: string; animate: boolean }) {
  const t = translator(language);
  const failure = hud.status === 'error' && hud.action ? hud.action : null;
  const subtitle = failure ? t(FAILURE_SENTENCES[failure.type]) : hud_subtitle(hud.subtitle, t);
  const detail = failure ? hud.subtitle : null;
  return (
    <div
      class={`hud-card hud-${hud.status}${animate ? ' hud-animated' : ''}`}
      style={card_position(hud.display)}
      role="status"
      data-testid="hud"
    >
      {hud.action && !failure ? (
        <ConfidenceMeter
          action={hud.action}
          confidence={hud.confidence}
          label={confidence_label(t('confidence'), hud.confidence)}
        />
      ) : (
        <span class={`hud-status-icon hud-status-${hud.status}`}>
          <Icon name={STATUS_ICONS[hud.status] ?? 'information-line'} />
        </span>
      )}
      <span class="hud-texts">
        <span class="hud-title">{hud.title}</span>
        {subtitle && <span class="hud-subtitle">{subtitle}</span>}
        {detail && <span class="hud-detail">{detail}</span>}
      </span>
    </div>
  );
}
