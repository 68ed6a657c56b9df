/** Listing a category's entries of one project, down the category's chain of reads. */
import type { SupabaseClient } from '@supabase/supabase-js';
import { readLocationCoverCache } from '../locationCoverCache';
import type { ListRead, WikiCategorySpec } from './categories';
import { entryFromRow } from './entry';
import type { WikiEntry } from './types';

export type ListOutcome = { ok: true; entries: WikiEntry[] } | { ok: false; error: unknown };

/** One read of a table for a project: its rows, or the error the service gave. */
export async function readRows(
  cloud: SupabaseClient,
  table: string,
  projectId: string,
  read: ListRead,
): Promise<{ rows: unknown[] } | { error: unknown }> {
  try {
    const { data, error } = await cloud
      .from(table)
      .select(read.columns)
      .eq('project_id', projectId)
      .order(read.order, { ascending: read.ascending });
    if (error) return { error };
    return { rows: Array.isArray(data) ? (data as unknown[]) : [] };
  } catch (error) {
    return { error };
  }
}

/** Reads in order until one answers; the last error when none does. */
export async function readFirstAnswer(
  cloud: SupabaseClient,
  table: string,
  projectId: string,
  reads: readonly ListRead[],
): Promise<{ rows: unknown[] } | { error: unknown }> {
  let last: { error: unknown } = { error: new Error(`no read for ${table}`) };
  for (const read of reads) {
    const answer = await readRows(cloud, table, projectId, read);
    if ('rows' in answer) return answer;
    last = answer;
  }
  return last;
}

/**
 * A location without any picture address of its own shows the cover this
 * device remembers for it.
 */
export function withCachedCover(entry: WikiEntry, cache: Record<string, string>): WikiEntry {
  if (entry.imageUrl !== '' || entry.coverUrl !== '') return entry;
  const cached = (cache[entry.id] ?? '').trim();
  return cached === '' ? entry : { ...entry, coverUrl: cached };
}

/**
 * The category's entries of a project, oldest first (notes newest first).
 * When every read fails the caller keeps what it showed; the error is theirs
 * to log.
 */
export async function listEntries(
  cloud: SupabaseClient,
  spec: WikiCategorySpec,
  projectId: string,
): Promise<ListOutcome> {
  const answer = await readFirstAnswer(cloud, spec.table, projectId, spec.list);
  if ('error' in answer) return { ok: false, error: answer.error };
  const cache = spec.kind === 'location' ? readLocationCoverCache() : null;
  const entries: WikiEntry[] = [];
  for (const row of answer.rows) {
    const entry = entryFromRow(spec, row);
    if (!entry) continue;
    if (entry.projectId === '') entry.projectId = projectId;
    entries.push(cache ? withCachedCover(entry, cache) : entry);
  }
  return { ok: true, entries };
}
