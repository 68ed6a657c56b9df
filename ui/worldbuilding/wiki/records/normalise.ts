/** Reading stored values into the plain shapes the interface works with. */
import type { ImageShape } from './types';

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** A stored text; anything missing or not a text reads as "". */
export const textOf = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A row id as text (older rows may carry numbers), or "" when there is none. */
export function idOf(value: unknown): string {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return '';
}

/**
 * A picture's vertical focus: numbers and numeric text are read, held to
 * 0-100; anything that is not a finite number is the middle, 50.
 */
export function cropOf(value: unknown): number {
  const n =
    typeof value === 'number'
      ? value
      : typeof value === 'string' && value.trim() !== ''
        ? Number(value)
        : NaN;
  if (!Number.isFinite(n)) return 50;
  return Math.min(100, Math.max(0, n));
}

/** Only "round" is round; any other stored value frames the picture square. */
export const shapeOf = (value: unknown): ImageShape => (value === 'round' ? 'round' : 'square');

/** An address that counts: non-empty once trimmed. */
export function addressOf(value: unknown): string {
  return typeof value === 'string' ? value.trim() : '';
}

/** A text as it is written: trimmed, and null when nothing is left. */
export function writtenText(value: string | undefined): string | null {
  const trimmed = (value ?? '').trim();
  return trimmed === '' ? null : trimmed;
}
