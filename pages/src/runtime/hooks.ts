import { useCallback, useEffect, useRef, useState } from 'preact/hooks';
import { client } from './client';

/// The interface language of a view: starts from `initial`, then follows the configuration and every
/// "language-changed" event. A failed configuration read keeps the current language.
export function useLanguage(initial: string): [string, (language: string) => void] {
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

/// A function of one identity for the component's life that always runs the newest `callback`: what an effect
/// subscribed once calls (an event, a timer) sees the current render's values without the effect re-subscribing.
/// The hooks lint knows the name: such a function is called only from effects and is never a dependency.
export function useEffectEvent<A extends unknown[], R>(callback: (...args: A) => R): (...args: A) => R {
  const latest = useRef(callback);
  latest.current = callback;
  return useCallback((...args: A) => latest.current(...args), []);
}
