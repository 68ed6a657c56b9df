/** Listing a category's entries of one project, down the category's chain of reads. */
import type { SupabaseClient } from '@supabase/supabase-js';
import { readLocationCoverCache } from '../locationCoverCache';
import type { ListRead, WikiCategorySpec } from './categories';
import { entryFromRow } from './entry';
import type { WikiEntry } from './types';

export type ListOutcome = { ok: true; entries: WikiEntry[] } | { ok: false; error: unknown };

/**
 * The service hands out at most this many rows per request (as hosted
 * projects do by default), so a longer list is read page by page.
 */
export const PAGE_ROWS = 1000;

/**
 * One read of a table for a project: its rows, or the error the service gave.
 * Pages follow one another by position, so the order is made total with the
 * id: rows saved in one request share their creation time, and without it a
 * row could fall between two pages or show on both.
 */
export async function readRows(
  cloud: SupabaseClient,
  table: string,
  projectId: string,
  read: ListRead,
): Promise<{ rows: unknown[] } | { error: unknown }> {
  const rows: unknown[] = [];
  try {
    for (let from = 0; ; from += PAGE_ROWS) {
      let query = cloud
        .from(table)
        .select(read.columns)
        .eq('project_id', projectId)
        .order(read.order, { ascending: read.ascending });
      if (read.order !== 'id') query = query.order('id', { ascending: read.ascending });
      const { data, error } = await query.range(from, from + PAGE_ROWS - 1);
      if (error) return { error };
      const page = Array.isArray(data) ? (data as unknown[]) : [];
      rows.push(...page);
      if (page.length < PAGE_ROWS) return { rows };
    }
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
