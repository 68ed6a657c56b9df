/** Small readers for loosely typed stored values. */

export const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

export const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

export const optionalText = (value: unknown): string | undefined =>
  typeof value === 'string' ? value : undefined;

/** An id as text: stored ids may be numbers in rows written by hand. */
export function idOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/** A finite number, reading numeric text; null otherwise. */
export function numberOf(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string' && value.trim() !== '') {
    const n = Number(value);
    return Number.isFinite(n) ? n : null;
  }
  return null;
}

/** Largest side a stored size may claim; beyond this it is a broken value, not a card. */
export const MAX_SIDE = 20_000;

/** A stored size side: a positive finite number (or numeric text) within reason. */
export function sideOf(value: unknown): number | null {
  const n = numberOf(value);
  return n !== null && n > 0 && n <= MAX_SIDE ? n : null;
}

/** A crop percentage: numbers and numeric text clamped to 0-100; null when not finite. */
export function percentOf(value: unknown): number | null {
  const n = numberOf(value);
  return n === null ? null : Math.min(100, Math.max(0, n));
}

/**
 * A picture address that may be drawn: http or https only, so a stored value
 * can never become a script or a local file.
 */
export function safeImageUrl(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const address = value.trim();
  if (address === '' || address.length > 4096) return null;
  try {
    const url = new URL(address);
    return url.protocol === 'https:' || url.protocol === 'http:' ? address : null;
  } catch {
    return null;
  }
}
