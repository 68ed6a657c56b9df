// Small readers shared by the request modules: turning the client's answer
// into a records result, and reading loose JSON values without trusting them.

// The error codes alone, not the cloud package's index: these records also
// run in the contract tests, outside the page and its build settings.
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import type { RecordsError, RecordsResult } from './types';

/** Anything with the fields the cloud client puts on its errors. */
export interface ClientError {
  message?: unknown;
  code?: unknown;
  details?: unknown;
  hint?: unknown;
}

/** The client's error as the plain error every caller expects. */
export function toRecordsError(error: ClientError): RecordsError {
  const out: RecordsError = {
    message: typeof error.message === 'string' ? error.message : '',
    code: typeof error.code === 'string' ? error.code : '',
  };
  if (typeof error.details === 'string') out.details = error.details;
  if (typeof error.hint === 'string') out.hint = error.hint;
  return out;
}

export function failed<T>(error: ClientError): RecordsResult<T> {
  return { data: null, error: toRecordsError(error) };
}

export function ok<T>(data: T): RecordsResult<T> {
  return { data, error: null };
}

export function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Text as stored, or empty text for anything missing or not text. */
export function readText(value: unknown): string {
  return typeof value === 'string' ? value : '';
}

/** Text, or null for anything missing or not text. */
export function readOptionalText(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

/** Ids are text to the interface even if a backend hands back a number. */
export function readId(value: unknown): string | null {
  if (typeof value === 'string' && value !== '') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

/** A whole number, or the fallback for anything else. */
export function readInteger(value: unknown, fallback: number): number {
  return typeof value === 'number' && Number.isInteger(value) ? value : fallback;
}

/** An embedded relation can arrive as one object or a list of them. */
export function readList(value: unknown): Record<string, unknown>[] {
  if (Array.isArray(value)) return value.filter(isObject);
  return isObject(value) ? [value] : [];
}

/** An embedded to-one relation: the object, the first of a list, or nothing. */
export function readOne(value: unknown): Record<string, unknown> | null {
  return readList(value)[0] ?? null;
}

/** What the service calls a single-row answer that had no row. */
const NO_SINGLE_ROW = 'PGRST116';

/**
 * The answer of an update of one row by id that asked the row's id back. The
 * service does not treat an update that matched nothing as an error (the row
 * was deleted, or the writer lost the right to change it), so without this a
 * lost save would be reported as saved. The service's "no single row" code
 * also answers reads, so the lost save gets a code of its own: that is what
 * lets the screens tell the writer, in their language, what happened. The
 * message stays English for the console.
 */
export function updatedOne(answer: { error: ClientError | null }): RecordsResult<null> {
  if (!answer.error) return ok(null);
  if (answer.error.code === NO_SINGLE_ROW) {
    return failed({
      ...answer.error,
      code: CLOUD_ERROR_CODES.nothingSaved,
      message: 'Nothing was saved: the row no longer exists or may not be changed.',
    });
  }
  return failed(answer.error);
}
