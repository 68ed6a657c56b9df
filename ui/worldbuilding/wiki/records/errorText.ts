/**
 * The `{{message}}` of a failed wiki save, and of the board's failed load. A
 * server error's message alone often says little ("new row violates..."), so
 * its details and hint come with it.
 */
// Straight from its file: the cloud's index also builds the page's client.
import {
  cloudErrorText,
  CLOUD_ERROR_CODES,
  type Translate,
} from '../../../foundation/cloud/errorText';
import { isObject } from './normalise';

const nonEmpty = (value: unknown): value is string =>
  typeof value === 'string' && value.trim() !== '';

const OUR_CODES = new Set<unknown>(Object.values(CLOUD_ERROR_CODES));

/**
 * A server error gives its message, details and hint, those present, joined by
 * " — "; one with none of them but a code gives "Código: <code>"; a thrown
 * error its message; a text itself; anything else its JSON, or "Error
 * desconocido" when it has none. Errors the interface makes itself are worded
 * in the writer's language when `t` is given.
 */
export function wikiErrorText(error: unknown, t?: Translate): string {
  if (typeof error === 'string') return error;
  if (isObject(error) || error instanceof Error) {
    const record = error as unknown as Record<string, unknown>;
    if (t && OUR_CODES.has(record.code)) return cloudErrorText(t, { code: record.code });
    // A refusal of the server's own rules (an ended event) has a text of ours too.
    if (t && typeof record.message === 'string') {
      const worded = cloudErrorText(t, { message: record.message });
      if (worded !== record.message) return worded;
    }
    const parts = [record.message, record.details, record.hint].filter(nonEmpty);
    if (parts.length > 0) return parts.join(' — ');
    if (nonEmpty(record.code)) return `Código: ${record.code}`;
  }
  try {
    const json = JSON.stringify(error);
    if (typeof json === 'string') return json;
  } catch {
    /* cyclic or otherwise not JSON */
  }
  return 'Error desconocido';
}
