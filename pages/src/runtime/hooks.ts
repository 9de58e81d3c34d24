import { useEffect, useState } from 'preact/hooks';
import { client } from './client';

/// The interface language of a view: starts from `initial`, then follows the configuration and every
/// "language-changed" event. A failed configuration read keeps the current language.
export function use_language(initial: string): [string, (language: string) => void] {
  const [language, set_language] = useState(initial);
  useEffect(() => {
    let live = true;
    const native = client();
    native
      .getConfig()
      .then((config) => live && set_language(config.language))
      .catch(() => undefined);
    const unlisten = native.listen('language-changed', (payload) => {
      if (typeof payload === 'string') set_language(payload);
    });
    return () => {
      live = false;
      unlisten();
    };
  }, []);
  useEffect(() => {
    // The document language picks the right CJK glyph forms and tells assistive technology how to read.
    document.documentElement.lang = language === 'zh' ? 'zh-CN' : language;
  }, [language]);
  return [language, set_language];
}

export function prefers_reduced_motion(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia('(prefers-reduced-motion: reduce)').matches;
}
