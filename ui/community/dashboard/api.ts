/**
 * The dashboard's own cloud calls: cover uploads to the `covers` bucket and
 * the chapter texts behind the word totals. Project rows themselves go
 * through the records layer like everywhere else.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { fetchChapterContents } from '../../manuscript/records';
import { coverFileName } from './coverFile';
import { wordTotals } from './wordTotals';

export const COVERS_BUCKET = 'covers';

export type CoverUpload = { url: string; error: null } | { url: null; error: string };

/** Stores a cover under its cover file name and gives back its public address. */
export async function uploadCover(
  cloud: SupabaseClient,
  file: File,
  nowMs: number,
): Promise<CoverUpload> {
  const name = coverFileName(file.name, nowMs);
  const bucket = cloud.storage.from(COVERS_BUCKET);
  const { error } = await bucket.upload(name, file, {
    contentType: file.type || undefined,
    upsert: false,
  });
  if (error) return { url: null, error: error.message };
  return { url: bucket.getPublicUrl(name).data.publicUrl, error: null };
}

/**
 * Word totals of the given projects. The totals are a courtesy on the cards,
 * so a failure is logged and shows as no totals rather than as an error.
 */
export async function fetchWordTotals(
  cloud: SupabaseClient,
  projectIds: readonly string[],
): Promise<Map<string, number>> {
  try {
    const answer = await fetchChapterContents(cloud, projectIds);
    if (answer.error) {
      console.warn('[dashboard] no se pudieron contar las palabras:', answer.error.message);
      return new Map();
    }
    return wordTotals(answer.data);
  } catch (error) {
    console.warn('[dashboard] no se pudieron contar las palabras:', error);
    return new Map();
  }
}
