export type Platform = 'macos' | 'windows' | 'other';

export function detect_platform(platform_string: string): Platform {
  const lower = platform_string.toLowerCase();
  if (lower.includes('mac')) return 'macos';
  if (lower.includes('win')) return 'windows';
  return 'other';
}

export function current_platform(): Platform {
  return detect_platform(typeof navigator === 'undefined' ? '' : navigator.platform ?? '');
}
