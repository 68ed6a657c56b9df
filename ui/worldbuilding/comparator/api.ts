// Every request the comparator makes on `comparator_characters`. Rows are
// normalised once, on arrival, so the screen only ever sees plain figures.
import type { SupabaseClient } from '@supabase/supabase-js';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import { updateIfUnchanged } from '../../foundation/edits/conditionalSave';
import { clampHeight } from './geometry';
import type {
  ComparatorCharacter,
  ComparatorError,
  ComparatorFields,
  ComparatorResult,
} from './types';

const TABLE = 'comparator_characters';
export const DEFAULT_COLOR = '#7c3aed';

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

function readId(value: unknown): string | null {
  if (typeof value === 'string' && value !== '') return value;
  if (typeof value === 'number' && Number.isFinite(value)) return String(value);
  return null;
}

/** A stored height as a number: numeric text is read, anything else is 0. */
function readHeight(value: unknown): number {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(n) ? n : 0;
}

/** A row as a figure, or null for anything without an id (it could never be changed back). */
export function toComparatorCharacter(row: unknown): ComparatorCharacter | null {
  if (!isObject(row)) return null;
  const id = readId(row.id);
  if (id === null) return null;
  return {
    id,
    project_id: readId(row.project_id) ?? '',
    user_id: readId(row.user_id),
    name: text(row.name),
    height: readHeight(row.height),
    color: text(row.color) || DEFAULT_COLOR,
    gender: text(row.gender) || 'male',
    created_at: text(row.created_at),
    updated_at: text(row.updated_at),
  };
}

function failure(error: { message?: unknown; code?: unknown }): {
  data: null;
  error: ComparatorError;
} {
  return {
    data: null,
    error: { message: text(error.message), code: text(error.code) },
  };
}

/** The service does not call a write that reached no row an error; the writer must hear of it. */
const nothingSaved = () =>
  failure({
    code: CLOUD_ERROR_CODES.nothingSaved,
    message: 'Nothing was changed: the figure no longer exists or may not be changed.',
  });

/** The fields as they are written: name trimmed, height held to 60-600. */
export function writableFields(fields: ComparatorFields): ComparatorFields {
  return {
    name: fields.name.trim(),
    height: clampHeight(fields.height),
    color: fields.color,
    gender: fields.gender === 'female' ? 'female' : 'male',
  };
}

export async function loadComparatorCharacters(
  cloud: SupabaseClient,
  projectId: string,
): Promise<ComparatorResult<ComparatorCharacter[]>> {
  const { data, error } = await cloud
    .from(TABLE)
    .select('*')
    .eq('project_id', projectId)
    .order('created_at', { ascending: true });
  if (error) return failure(error);
  const rows = Array.isArray(data) ? data : [];
  const list = rows.map(toComparatorCharacter).filter((c): c is ComparatorCharacter => c !== null);
  return { data: list, error: null };
}

export async function insertComparatorCharacter(
  cloud: SupabaseClient,
  projectId: string,
  userId: string,
  fields: ComparatorFields,
): Promise<ComparatorResult<ComparatorCharacter>> {
  const { data, error } = await cloud
    .from(TABLE)
    .insert({ project_id: projectId, user_id: userId, ...writableFields(fields) })
    .select('*')
    .single();
  if (error) return failure(error);
  const row = toComparatorCharacter(data);
  return row ? { data: row, error: null } : nothingSaved();
}

export async function updateComparatorCharacter(
  cloud: SupabaseClient,
  id: string,
  fields: Partial<ComparatorFields>,
): Promise<ComparatorResult<ComparatorCharacter>> {
  const patch: Record<string, unknown> = {};
  if (fields.name !== undefined) patch.name = fields.name.trim();
  if (fields.height !== undefined) patch.height = clampHeight(fields.height);
  if (fields.color !== undefined) patch.color = fields.color;
  if (fields.gender !== undefined) patch.gender = fields.gender === 'female' ? 'female' : 'male';
  const { data, error } = await cloud.from(TABLE).update(patch).eq('id', id).select('*');
  if (error) return failure(error);
  const row = Array.isArray(data) ? toComparatorCharacter(data[0]) : null;
  return row ? { data: row, error: null } : nothingSaved();
}

/** How a change to a loaded figure ended. */
export type ComparatorWrite =
  /** Stored; the figure as it now is. */
  | { kind: 'saved'; row: ComparatorCharacter }
  /** Someone saved the figure since it was loaded; nothing was written. */
  | { kind: 'changed'; current: ComparatorCharacter }
  /** The figure no longer exists. */
  | { kind: 'gone' }
  | { kind: 'failed'; error: ComparatorError };

/**
 * Writes the form over the version of the figure it was loaded from, so a
 * co-writer's or another window's change made since is never undone, and a
 * figure deleted meanwhile is never brought back.
 */
export async function updateLoadedComparatorCharacter(
  cloud: SupabaseClient,
  base: ComparatorCharacter,
  fields: ComparatorFields,
): Promise<ComparatorWrite> {
  if (base.updated_at === '') {
    // A row read without its version (none is): the plain update, which
    // still reports a write that reached nothing.
    const answer = await updateComparatorCharacter(cloud, base.id, fields);
    return answer.error
      ? { kind: 'failed', error: answer.error }
      : { kind: 'saved', row: answer.data };
  }
  const outcome = await updateIfUnchanged(cloud, {
    table: TABLE,
    match: { id: base.id },
    loadedAt: base.updated_at,
    fields: { ...writableFields(fields) },
  });
  switch (outcome.kind) {
    case 'saved':
    case 'changed': {
      const row = toComparatorCharacter(outcome.kind === 'saved' ? outcome.row : outcome.current);
      if (!row) return { kind: 'gone' };
      return outcome.kind === 'saved' ? { kind: 'saved', row } : { kind: 'changed', current: row };
    }
    case 'gone':
      return { kind: 'gone' };
    case 'refused':
      return { kind: 'failed', error: nothingSaved().error };
    case 'failed':
      return { kind: 'failed', error: failure(outcome.error).error };
  }
}

export async function deleteComparatorCharacter(
  cloud: SupabaseClient,
  id: string,
): Promise<ComparatorResult<null>> {
  const { data, error } = await cloud.from(TABLE).delete().eq('id', id).select('id');
  if (error) return failure(error);
  // A delete the rules filtered out answers with no rows; the figure is still there.
  if (!Array.isArray(data) || data.length === 0) return nothingSaved();
  return { data: null, error: null };
}
