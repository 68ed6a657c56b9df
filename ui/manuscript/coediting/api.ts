// The co-edited chapter's cloud calls: its stored document, the changes not
// yet folded into it, appending a change, and folding (compacting).
import type { SupabaseClient } from '@supabase/supabase-js';
import { failed, isObject, ok } from '../records/answer';
import type { RecordsResult } from '../records/types';

/** The merged document as stored, with the rev a compaction must start from. */
export interface StoredDocument {
  state: string;
  rev: number;
}

/** One stored change of one writer. */
export interface StoredChange {
  id: number;
  data: string;
  userId: string | null;
}

export function readStoredChange(row: unknown): StoredChange | null {
  if (!isObject(row)) return null;
  const id = row.id;
  const data = row.data;
  if (typeof id !== 'number' || !Number.isInteger(id) || typeof data !== 'string') return null;
  return { id, data, userId: typeof row.user_id === 'string' ? row.user_id : null };
}

export async function fetchChapterDocument(
  client: SupabaseClient,
  chapterId: string,
): Promise<RecordsResult<StoredDocument | null>> {
  const answer = await client
    .from('chapter_documents')
    .select('state, rev')
    .eq('chapter_id', chapterId)
    .maybeSingle();
  if (answer.error) return failed(answer.error);
  const row: unknown = answer.data;
  if (!isObject(row) || typeof row.state !== 'string' || typeof row.rev !== 'number') {
    return ok(null);
  }
  return ok({ state: row.state, rev: row.rev });
}

export async function fetchChapterChanges(
  client: SupabaseClient,
  chapterId: string,
): Promise<RecordsResult<StoredChange[]>> {
  const answer = await client
    .from('chapter_updates')
    .select('id, data, user_id')
    .eq('chapter_id', chapterId)
    .order('id', { ascending: true });
  if (answer.error) return failed(answer.error);
  const rows: unknown = answer.data;
  const list = Array.isArray(rows) ? rows : [];
  return ok(list.map(readStoredChange).filter((c): c is StoredChange => c !== null));
}

export async function appendChapterChange(
  client: SupabaseClient,
  change: { chapterId: string; projectId: string; userId: string; data: string },
): Promise<RecordsResult<number>> {
  const answer = await client
    .from('chapter_updates')
    .insert({
      chapter_id: change.chapterId,
      project_id: change.projectId,
      user_id: change.userId,
      data: change.data,
    })
    .select('id')
    .single();
  if (answer.error) return failed(answer.error);
  const row: unknown = answer.data;
  if (!isObject(row) || typeof row.id !== 'number') {
    return failed({ message: 'the stored change came back without its id', code: '' });
  }
  return ok(row.id);
}

export interface Compaction {
  chapterId: string;
  /** The rev the caller's document started from; null when none was stored. */
  expectedRev: number | null;
  state: string;
  content: string;
  title: string;
  /** Ids of the stored changes the document holds, removed with the write. */
  merged: readonly number[];
}

/** The new rev, or null when the stored document moved on meanwhile. */
export async function compactChapter(
  client: SupabaseClient,
  compaction: Compaction,
): Promise<RecordsResult<number | null>> {
  const answer = await client.rpc('compact_chapter', {
    p_chapter_id: compaction.chapterId,
    p_expected_rev: compaction.expectedRev,
    p_state: compaction.state,
    p_content: compaction.content,
    p_title: compaction.title,
    p_merged: compaction.merged,
  });
  if (answer.error) return failed(answer.error);
  const rev: unknown = answer.data;
  return ok(typeof rev === 'number' ? rev : null);
}

/** The name other writers see at this writer's caret: their username, or nothing. */
export async function fetchWriterName(client: SupabaseClient, userId: string): Promise<string> {
  const answer = await client.from('profiles').select('username').eq('id', userId).maybeSingle();
  const row: unknown = answer.data;
  return isObject(row) && typeof row.username === 'string' ? row.username : '';
}
