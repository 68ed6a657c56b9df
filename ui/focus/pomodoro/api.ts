// Every request the timer makes. Modes are normalised on arrival; the first
// modes and a new order go through server functions so that two screens
// asking at once cannot double the modes or leave half an order behind.
import type { SupabaseClient } from '@supabase/supabase-js';
import { sortModes, toMode, type PomodoroMode } from './rules';

export const MODE_COLUMNS = 'id, name, duration_minutes, duration_seconds, color, sort_order';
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

export async function updateModeRow(
  cloud: SupabaseClient,
  id: string,
  changes: Partial<Omit<ModeFields, 'sort_order'>>,
): Promise<Answer<true>> {
  const { error } = await cloud.from('pomodoro_modes').update(changes).eq('id', id);
  return error ? failure(error) : { data: true, error: null };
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
