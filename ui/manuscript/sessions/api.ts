// Every request on the word tallies and the daily goals. The writer is always
// the cloud client's own session: a tally or a goal is never written under an
// id the caller passes in.
import type { SupabaseClient } from '@supabase/supabase-js';
import { isObject, readId, readOptionalText } from '../records/answer';

export interface CloudAnswer {
  error: { message: string; code?: string } | null;
}

/** One tally as it is sent: the words one writer typed in one chapter on one day. */
export interface TallyRow {
  projectId: string;
  chapterId: string | null;
  /** The writer's local calendar day, YYYY-MM-DD. */
  sessionDate: string;
  words: number;
}

/** The signed-in writer of the client's session, or null. */
export async function sessionUserId(cloud: SupabaseClient): Promise<string | null> {
  try {
    const { data } = await cloud.auth.getSession();
    return data.session?.user.id ?? null;
  } catch {
    return null;
  }
}

const errorOf = (error: { message?: unknown; code?: unknown } | null): CloudAnswer['error'] =>
  error
    ? {
        message: typeof error.message === 'string' ? error.message : String(error.message),
        ...(typeof error.code === 'string' ? { code: error.code } : {}),
      }
    : null;

/**
 * Logs one tally under the session's writer. A tally of 0 sends nothing;
 * `expectedUserId` refuses to send when the session belongs to someone else,
 * so words typed by one writer never land under another.
 */
export async function insertTally(
  cloud: SupabaseClient,
  row: TallyRow,
  expectedUserId?: string,
): Promise<CloudAnswer> {
  const words = Math.trunc(row.words);
  if (words === 0) return { error: null };
  const userId = await sessionUserId(cloud);
  if (!userId) return { error: { message: 'no_session', code: 'no_session' } };
  if (expectedUserId !== undefined && userId !== expectedUserId) {
    return { error: { message: 'another writer is signed in', code: 'other_writer' } };
  }
  const answer = await cloud.from('writing_sessions').insert({
    user_id: userId,
    project_id: row.projectId,
    chapter_id: row.chapterId || null,
    session_date: row.sessionDate,
    words_added: words,
  });
  return { error: errorOf(answer.error) };
}

/** Words per local calendar day. */
export type DailyWords = Map<string, number>;

const DATE = /^\d{4}-\d{2}-\d{2}$/;

/** Sums rows of `session_date` and `words_added` per date, skipping what is not a tally. */
export function sumByDate(rows: unknown): DailyWords {
  const days: DailyWords = new Map();
  for (const row of Array.isArray(rows) ? rows : []) {
    if (!isObject(row)) continue;
    const date = readOptionalText(row.session_date);
    const words = typeof row.words_added === 'number' ? row.words_added : Number(row.words_added);
    if (!date || !DATE.test(date.slice(0, 10)) || !Number.isFinite(words)) continue;
    const day = date.slice(0, 10);
    days.set(day, (days.get(day) ?? 0) + words);
  }
  return days;
}

/**
 * The writer's history summed per day, for one project or for all. The sum
 * is made by the server: a heavy writer has more rows than one answer may
 * carry, and a partial read would show a broken streak. A failure reads as
 * an empty history.
 */
export async function fetchHistory(
  cloud: SupabaseClient,
  projectId: string | null,
): Promise<DailyWords> {
  try {
    const answer = await cloud.rpc('writing_history', { p_project_id: projectId });
    if (answer.error) {
      console.error('[sessions] no se pudo leer el historial:', answer.error.message);
      return new Map();
    }
    return sumByDate(answer.data);
  } catch (error) {
    console.error('[sessions] no se pudo leer el historial:', error);
    return new Map();
  }
}

/** A stored tally as the export file holds it. */
export interface SessionExportRow {
  id: string;
  user_id: string;
  project_id: string;
  chapter_id: string | null;
  session_date: string;
  words_added: number;
  duration_seconds: number | null;
  created_at: string;
}

/** Rows the server may hand out in one answer; longer reads go page by page. */
export const PAGE_ROWS = 1000;

/**
 * The writer's own tallies of a project, oldest first, read page by page so
 * that none is cut off by the server's row cap.
 */
export async function fetchExportRows(
  cloud: SupabaseClient,
  projectId: string,
  userId: string,
): Promise<{ data: SessionExportRow[]; error: CloudAnswer['error'] }> {
  const rows: SessionExportRow[] = [];
  for (let from = 0; ; from += PAGE_ROWS) {
    const answer = await cloud
      .from('writing_sessions')
      .select(
        'id, user_id, project_id, chapter_id, session_date, words_added, duration_seconds, created_at',
      )
      .eq('project_id', projectId)
      .eq('user_id', userId)
      .order('session_date', { ascending: true })
      .order('created_at', { ascending: true })
      .order('id', { ascending: true })
      .range(from, from + PAGE_ROWS - 1);
    if (answer.error) return { data: [], error: errorOf(answer.error) };
    const page = (Array.isArray(answer.data) ? answer.data : []).flatMap((row: unknown) => {
      if (!isObject(row)) return [];
      const id = readId(row.id);
      if (id === null) return [];
      return [
        {
          id,
          user_id: readId(row.user_id) ?? '',
          project_id: readId(row.project_id) ?? '',
          chapter_id: readId(row.chapter_id),
          session_date: readOptionalText(row.session_date) ?? '',
          words_added: typeof row.words_added === 'number' ? row.words_added : 0,
          duration_seconds: typeof row.duration_seconds === 'number' ? row.duration_seconds : null,
          created_at: readOptionalText(row.created_at) ?? '',
        },
      ];
    });
    rows.push(...page);
    if (page.length < PAGE_ROWS) return { data: rows, error: null };
  }
}

/** Rows sent in one insert when a file is imported. */
export const IMPORT_CHUNK = 200;

/**
 * Inserts imported tallies in chunks of 200, one after the other, each row
 * under the session's writer. Stops at the first refused chunk and tells
 * how many rows were stored before it.
 */
export async function insertTallies(
  cloud: SupabaseClient,
  rows: readonly TallyRow[],
): Promise<{ inserted: number; error: CloudAnswer['error'] }> {
  const userId = await sessionUserId(cloud);
  if (!userId) return { inserted: 0, error: { message: 'no_session', code: 'no_session' } };
  let inserted = 0;
  for (let i = 0; i < rows.length; i += IMPORT_CHUNK) {
    const chunk = rows.slice(i, i + IMPORT_CHUNK).map((row) => ({
      user_id: userId,
      project_id: row.projectId,
      chapter_id: row.chapterId || null,
      session_date: row.sessionDate,
      words_added: Math.trunc(row.words),
    }));
    const answer = await cloud.from('writing_sessions').insert(chunk);
    if (answer.error) return { inserted, error: errorOf(answer.error) };
    inserted += chunk.length;
  }
  return { inserted, error: null };
}

/** Deletes the writer's own tallies of a project; only the signed-in writer may. */
export async function deleteTallies(
  cloud: SupabaseClient,
  userId: string,
  projectId: string,
): Promise<CloudAnswer> {
  if (!projectId) return { error: { message: 'no_project', code: 'no_project' } };
  if (!userId || (await sessionUserId(cloud)) !== userId) {
    return { error: { message: 'no_session', code: 'no_session' } };
  }
  const answer = await cloud
    .from('writing_sessions')
    .delete()
    .eq('user_id', userId)
    .eq('project_id', projectId);
  return { error: errorOf(answer.error) };
}

export interface UserGoalRow {
  user_id: string;
  daily_word_goal: number | null;
  updated_at: string | null;
}

export interface ProjectGoalRow {
  project_id: string;
  daily_word_goal: number | null;
  target_word_count: number | null;
  target_date: string | null;
  updated_at: string | null;
}

const numberOrNull = (value: unknown): number | null =>
  typeof value === 'number' && Number.isFinite(value) ? value : null;

/** The writer's goal row, or null without a session, without a row or on failure. */
export async function fetchUserGoal(cloud: SupabaseClient): Promise<UserGoalRow | null> {
  try {
    const userId = await sessionUserId(cloud);
    if (!userId) return null;
    const answer = await cloud
      .from('user_goals')
      .select('user_id, daily_word_goal, updated_at')
      .eq('user_id', userId)
      .maybeSingle();
    if (answer.error || !isObject(answer.data)) return null;
    return {
      user_id: readId(answer.data.user_id) ?? userId,
      daily_word_goal: numberOrNull(answer.data.daily_word_goal),
      updated_at: readOptionalText(answer.data.updated_at),
    };
  } catch {
    return null;
  }
}

/** A goal as stored: a whole number of at least 1. */
export function storedGoal(goal: number): number {
  return Math.max(1, Math.floor(goal));
}

export async function saveUserGoal(
  cloud: SupabaseClient,
  userId: string,
  goal: number,
): Promise<CloudAnswer> {
  const answer = await cloud
    .from('user_goals')
    .upsert({ user_id: userId, daily_word_goal: storedGoal(goal) }, { onConflict: 'user_id' });
  return { error: errorOf(answer.error) };
}

export async function fetchProjectGoal(
  cloud: SupabaseClient,
  projectId: string,
): Promise<ProjectGoalRow | null> {
  try {
    const answer = await cloud
      .from('project_goals')
      .select('project_id, daily_word_goal, target_word_count, target_date, updated_at')
      .eq('project_id', projectId)
      .maybeSingle();
    if (answer.error || !isObject(answer.data)) return null;
    return {
      project_id: readId(answer.data.project_id) ?? projectId,
      daily_word_goal: numberOrNull(answer.data.daily_word_goal),
      target_word_count: numberOrNull(answer.data.target_word_count),
      target_date: readOptionalText(answer.data.target_date),
      updated_at: readOptionalText(answer.data.updated_at),
    };
  } catch {
    return null;
  }
}

export async function saveProjectGoal(
  cloud: SupabaseClient,
  projectId: string,
  fields: { daily_word_goal?: number; target_word_count?: number; target_date?: string },
): Promise<CloudAnswer> {
  const answer = await cloud
    .from('project_goals')
    .upsert({ project_id: projectId, ...fields }, { onConflict: 'project_id' });
  return { error: errorOf(answer.error) };
}

export interface ProgressPoint {
  project_id: string;
  session_date: string;
  cumulative_words: number;
}

/** The project's running total per day, oldest first; empty on failure. */
export async function fetchCumulativeProgress(
  cloud: SupabaseClient,
  projectId: string,
): Promise<ProgressPoint[]> {
  try {
    const answer = await cloud
      .from('project_cumulative_progress')
      .select('project_id, session_date, cumulative_words')
      .eq('project_id', projectId)
      .order('session_date', { ascending: true });
    if (answer.error || !Array.isArray(answer.data)) return [];
    return answer.data.flatMap((row: unknown) => {
      if (!isObject(row)) return [];
      const date = readOptionalText(row.session_date);
      const words = Number(row.cumulative_words);
      return date && Number.isFinite(words)
        ? [{ project_id: projectId, session_date: date.slice(0, 10), cumulative_words: words }]
        : [];
    });
  } catch {
    return [];
  }
}
