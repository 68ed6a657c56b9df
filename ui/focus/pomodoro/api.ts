// Every request the timer makes. Modes are normalised on arrival; the first
// modes and a new order go through server functions so that two screens
// asking at once cannot double the modes or leave half an order behind.
import type { SupabaseClient } from '@supabase/supabase-js';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import { updateIfUnchanged } from '../../foundation/edits/conditionalSave';
import { sortModes, toMode, type ModeEditField, type PomodoroMode } from './rules';

export const MODE_COLUMNS =
  'id, name, duration_minutes, duration_seconds, color, sort_order, updated_at';
const STATE_COLUMNS =
  'user_id, current_mode_id, time_left, is_running, sessions_completed, end_timestamp';

export interface CloudFailure {
  message: string;
  code: string;
}
export type Answer<T> = { data: T; error: null } | { data: null; error: CloudFailure };

function failure(error: { message?: unknown; code?: unknown }): {
  data: null;
  error: CloudFailure;
} {
  return {
    data: null,
    error: {
      message: typeof error.message === 'string' ? error.message : '',
      code: typeof error.code === 'string' ? error.code : '',
    },
  };
}

function modesOf(rows: unknown): PomodoroMode[] {
  const list = Array.isArray(rows) ? rows : [];
  return sortModes(list.map(toMode).filter((m): m is PomodoroMode => m !== null));
}

export async function readModes(
  cloud: SupabaseClient,
  userId: string,
): Promise<Answer<PomodoroMode[]>> {
  const { data, error } = await cloud
    .from('pomodoro_modes')
    .select(MODE_COLUMNS)
    .eq('user_id', userId)
    .order('sort_order', { ascending: true });
  return error ? failure(error) : { data: modesOf(data), error: null };
}

/** The three first modes, or the ones another screen has just made. */
export async function seedModes(cloud: SupabaseClient): Promise<Answer<PomodoroMode[]>> {
  const { data, error } = await cloud.rpc('seed_my_pomodoro_modes');
  return error ? failure(error) : { data: modesOf(data), error: null };
}

export interface ModeFields {
  name: string;
  duration_minutes: number;
  duration_seconds: number;
  color: string;
  sort_order: number;
}

export async function insertMode(
  cloud: SupabaseClient,
  userId: string,
  fields: ModeFields,
): Promise<Answer<PomodoroMode>> {
  const { data, error } = await cloud
    .from('pomodoro_modes')
    .insert({ user_id: userId, ...fields })
    .select(MODE_COLUMNS)
    .single();
  if (error) return failure(error);
  const mode = toMode(data);
  return mode ? { data: mode, error: null } : failure({ message: 'pomodoro_modes: fila sin id' });
}

/** How a change to a mode ended. */
export type ModeWrite =
  /** Stored; the mode as it now is. */
  | { kind: 'saved'; mode: PomodoroMode }
  /** Another screen saved the mode since it was read; nothing was written. */
  | { kind: 'changed'; current: PomodoroMode }
  /** The mode no longer exists. */
  | { kind: 'gone' }
  | { kind: 'failed'; error: CloudFailure };

/**
 * Writes `changes` over the version of the mode that `base` was read at, so
 * a card loaded before another window saved the same mode cannot undo that
 * save. A copy that never carried its version (none is read without one)
 * is written as it is.
 */
export async function updateModeRow(
  cloud: SupabaseClient,
  base: PomodoroMode,
  changes: Partial<Pick<ModeFields, ModeEditField>>,
): Promise<ModeWrite> {
  if (base.updated_at === undefined) {
    const { data, error } = await cloud
      .from('pomodoro_modes')
      .update(changes)
      .eq('id', base.id)
      .select(MODE_COLUMNS);
    if (error) return { kind: 'failed', error: failure(error).error };
    const mode = toMode(Array.isArray(data) ? data[0] : null);
    return mode ? { kind: 'saved', mode } : { kind: 'gone' };
  }
  const outcome = await updateIfUnchanged(cloud, {
    table: 'pomodoro_modes',
    match: { id: base.id },
    loadedAt: base.updated_at,
    fields: changes,
    columns: MODE_COLUMNS,
  });
  switch (outcome.kind) {
    case 'saved':
    case 'changed': {
      const mode = toMode(outcome.kind === 'saved' ? outcome.row : outcome.current);
      if (!mode) return { kind: 'gone' };
      return outcome.kind === 'saved'
        ? { kind: 'saved', mode }
        : { kind: 'changed', current: mode };
    }
    case 'gone':
      return { kind: 'gone' };
    case 'refused':
      return {
        kind: 'failed',
        error: { message: 'the mode may not be changed', code: CLOUD_ERROR_CODES.nothingSaved },
      };
    case 'failed':
      return { kind: 'failed', error: failure(outcome.error).error };
  }
}

export async function deleteModeRow(cloud: SupabaseClient, id: string): Promise<Answer<true>> {
  const { error } = await cloud.from('pomodoro_modes').delete().eq('id', id);
  return error ? failure(error) : { data: true, error: null };
}

/** The whole new order in one request: applied entirely or refused. */
export async function reorderModeRows(
  cloud: SupabaseClient,
  ids: readonly string[],
): Promise<Answer<true>> {
  const { error } = await cloud.rpc('reorder_my_pomodoro_modes', { p_mode_ids: ids });
  return error ? failure(error) : { data: true, error: null };
}

export interface StateRow {
  user_id: string;
  current_mode_id: string | null;
  time_left: number;
  is_running: boolean;
  sessions_completed: number;
  end_timestamp: string | null;
}

export async function readState(
  cloud: SupabaseClient,
  userId: string,
): Promise<Answer<Record<string, unknown> | null>> {
  const { data, error } = await cloud
    .from('pomodoro_state')
    .select(STATE_COLUMNS)
    .eq('user_id', userId)
    .maybeSingle();
  return error
    ? failure(error)
    : { data: (data as Record<string, unknown> | null) ?? null, error: null };
}

export async function saveState(cloud: SupabaseClient, row: StateRow): Promise<Answer<true>> {
  const { error } = await cloud.from('pomodoro_state').upsert(row, { onConflict: 'user_id' });
  return error ? failure(error) : { data: true, error: null };
}
