import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import './styles/base.css';
import { client } from './runtime/client';
import { apply_theme } from './runtime/theme';
import { current_view_context, select_view, type ViewName } from './runtime/view-selection';
import { OverlayPage } from './views/overlay/OverlayPage';
import { ScratchpadPage } from './views/scratchpad/ScratchpadPage';
import { SettingsPage } from './views/settings/SettingsPage';
import { ToolbarPage } from './views/toolbar/ToolbarPage';

function start_theme_sync(): void {
  apply_theme('auto');
  const native = client();
  native
    .getConfig()
    .then((config) => apply_theme(config.appearance))
    .catch(() => undefined);
  native.listen('appearance-changed', apply_theme);
}

function Root({ initial }: { initial: ViewName }) {
  const [view, set_view] = useState(initial);
  useEffect(() => {
    if (initial !== 'settings') return;
    // A window whose flags were not set in time may still be the overlay; its label says so.
    import('./runtime/window-label')
      .then(({ current_window_label }) => {
        if (current_window_label() === 'gesture-overlay') set_view('overlay');
      })
      .catch(() => undefined);
  }, [initial]);
  switch (view) {
    case 'scratchpad':
      return <ScratchpadPage />;
    case 'toolbar':
      return <ToolbarPage />;
    case 'overlay':
      return <OverlayPage />;
    default:
      return <SettingsPage />;
  }
}

start_theme_sync();
render(<Root initial={select_view(current_view_context())} />, document.getElementById('root')!);
