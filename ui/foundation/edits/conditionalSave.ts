/**
 * A save that lands only on the version of the row it was loaded from.
 *
 * Forms load a row, the writer edits it, and the save sends the fields back.
 * Between the two another window of the same writer, or a co-writer, may
 * have saved the row or removed it; writing the whole form back then would
 * silently undo their work or bring a removed row back. So every update
 * carries the `updated_at` it was loaded with, and an update that reaches no
 * row tells us why: the row changed (here is the current one), it is gone,
 * or the writer may no longer change it.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import type { CloudErrorLike } from '../cloud/errorText';

/** A stored row as the client hands it back. */
export type StoredRow = Record<string, unknown> & { updated_at?: unknown };

export type ConditionalOutcome<Row extends StoredRow> =
  /** Stored; `row` is the row as it now is (with its new `updated_at`). */
  | { kind: 'saved'; row: Row }
  /** Someone saved the row since it was loaded; nothing was written. */
  | { kind: 'changed'; current: Row }
  /** The row no longer exists (or the writer may no longer read it). */
  | { kind: 'gone' }
  /** The row is there, unchanged, and the update still reached nothing: the rules refused it. */
  | { kind: 'refused' }
  /** The call itself failed (network, server error): try again later. */
  | { kind: 'failed'; error: CloudErrorLike };

export interface ConditionalUpdate {
  table: string;
  /** Columns that pick the one row, e.g. `{ id }` or `{ project_id }`. */
  match: Record<string, string>;
  /** The `updated_at` the edited values were loaded with. */
  loadedAt: string;
  fields: Record<string, unknown>;
  /** Columns read back; defaults to every column. */
  columns?: string;
}

/** Same instant, whatever text form the two sides chose (`Z` or `+00:00`, trailing zeros). */
export function sameStamp(a: unknown, b: unknown): boolean {
  if (typeof a !== 'string' || typeof b !== 'string') return false;
  if (a === b) return true;
  return micros(a) !== null && micros(a) === micros(b);
}

function micros(stamp: string): number | null {
  // Date keeps milliseconds only; the service stores microseconds.
  const match = /^(.*T\d\d:\d\d:\d\d)(?:\.(\d{1,6}))?(Z|[+-]\d\d(?::?\d\d)?)?$/.exec(stamp);
  if (!match) return null;
  const whole = Date.parse(`${match[1]}${normaliseZone(match[3])}`);
  if (Number.isNaN(whole)) return null;
  return whole * 1000 + Number((match[2] ?? '').padEnd(6, '0'));
}

function normaliseZone(zone: string | undefined): string {
  if (!zone || zone === 'Z') return 'Z';
  return zone.length === 3
    ? `${zone}:00`
    : zone.includes(':')
      ? zone
      : `${zone.slice(0, 3)}:${zone.slice(3)}`;
}

export async function updateIfUnchanged<Row extends StoredRow>(
  cloud: SupabaseClient,
  update: ConditionalUpdate,
): Promise<ConditionalOutcome<Row>> {
  const columns = update.columns ?? '*';
  let written;
  try {
    written = await cloud
      .from(update.table)
      .update(update.fields)
      .match(update.match)
      .eq('updated_at', update.loadedAt)
      .select(columns);
  } catch (error) {
    return { kind: 'failed', error: error as CloudErrorLike };
  }
  if (written.error) return { kind: 'failed', error: written.error };
  const rows = (written.data ?? []) as unknown as Row[];
  const [row] = rows;
  if (row) return { kind: 'saved', row };

  // Nothing matched: find out why before telling the writer anything.
  let read;
  try {
    read = await cloud.from(update.table).select(columns).match(update.match).maybeSingle();
  } catch (error) {
    return { kind: 'failed', error: error as CloudErrorLike };
  }
  if (read.error) return { kind: 'failed', error: read.error };
  const current = read.data as unknown as Row | null;
  if (!current) return { kind: 'gone' };
  if (sameStamp(current.updated_at, update.loadedAt)) return { kind: 'refused' };
  return { kind: 'changed', current };
}
