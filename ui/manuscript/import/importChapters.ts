// Appending the chosen chapters after the project's last one, in one request:
// either every chapter is created or none is.
import type { SupabaseClient } from '@supabase/supabase-js';
import { withTitleHeading } from '../editor';
import {
  appendedPositions,
  createChapters,
  fetchHighestChapterIndex,
  type ChapterRecord,
  type NewChapter,
} from '../records';

export interface ChosenChapter {
  title: string;
  content: string;
}

/**
 * The rows for the chosen chapters. The content opens with the whole title
 * as its heading; the row's title is cut where the chapter records cut it.
 */
export function importRows(
  chosen: readonly ChosenChapter[],
  positions: readonly number[],
  ids: { projectId: string; userId: string },
  untitled: string,
): NewChapter[] {
  return chosen.map((chapter, k) => {
    const title = chapter.title.trim() || untitled;
    return {
      project_id: ids.projectId,
      title,
      content: withTitleHeading(chapter.content, title),
      order_index: positions[k]!,
      user_id: ids.userId,
    };
  });
}

/** Creates the chapters after the last one; the service's error or the created rows. */
export async function importChapters(
  cloud: SupabaseClient,
  ids: { projectId: string; userId: string },
  chosen: readonly ChosenChapter[],
  untitled: string,
): Promise<{ ok: true; created: ChapterRecord[] } | { ok: false; message: string }> {
  const highest = await fetchHighestChapterIndex(cloud, ids.projectId);
  if (highest.error) return { ok: false, message: highest.error.message };
  const rows = importRows(chosen, appendedPositions(highest.data, chosen.length), ids, untitled);
  const created = await createChapters(cloud, rows);
  if (created.error) return { ok: false, message: created.error.message };
  return { ok: true, created: created.data };
}
