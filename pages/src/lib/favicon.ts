/// Addresses to try, in order, for the icon of a web address.
export function favicon_candidates(address: string): string[] {
  const trimmed = address.trim();
  if (trimmed === '') return [];
  const with_scheme = /^https?:\/\//i.test(trimmed) ? trimmed : `https://${trimmed}`;
  let url: URL;
  try {
    url = new URL(with_scheme);
  } catch {
    return [];
  }
  const host = url.hostname;
  if (!host.includes('.')) return [];
  const candidates = [`${url.origin}/favicon.ico`];
  const labels = host.split('.');
  if (labels.length > 2) {
    const registrable = labels.slice(-2).join('.');
    candidates.push(`https://${registrable}/favicon.ico`, `https://www.${registrable}/favicon.ico`);
  }
  return [...new Set(candidates)];
}
