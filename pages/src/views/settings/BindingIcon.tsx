import { useEffect, useState } from 'preact/hooks';
import { favicon_candidates } from '../../lib/favicon';
import type { Action } from '../../runtime/types';
import { useSettings } from './context';

/// The application icon or the site's favicon of a binding's action; nothing for other actions.
export function BindingIcon({ action }: { action: Action }) {
  const { application_icon, request_icon } = useSettings();
  const [failed, set_failed] = useState(0);
  const [loaded, set_loaded] = useState('');
  const url = action.type === 'openUrl' ? action.url : '';
  const path = action.type === 'openApplication' ? action.path : '';
  useEffect(() => set_failed(0), [url]);
  useEffect(() => {
    if (path) request_icon(path);
  }, [path, request_icon]);
  if (path) {
    const icon = application_icon(path);
    return icon ? <img class="binding-icon" src={icon} alt="" /> : null;
  }
  if (url) {
    const source = favicon_candidates(url)[failed];
    return source ? (
      <img
        key={source}
        class="binding-icon favicon"
        src={source}
        alt=""
        style={loaded === source ? undefined : { display: 'none' }}
        onLoad={() => set_loaded(source)}
        onError={() => set_failed((n) => n + 1)}
      />
    ) : null;
  }
  return null;
}
