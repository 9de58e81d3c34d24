import codepoints from '../generated/icon-codepoints.json';

export type IconName = keyof typeof codepoints;

export function Icon({ name, class: extra }: { name: IconName; class?: string }) {
  return (
    <i class={extra ? `icon ${extra}` : 'icon'} aria-hidden="true">
      {String.fromCodePoint(codepoints[name])}
    </i>
  );
}
