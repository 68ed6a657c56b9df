/** Word totals per project, counted with the one word count every screen uses. */
import type { ChapterContentOfProject } from '../../manuscript/records';
import { countWords } from '../../manuscript/words';

export function wordTotals(chapters: readonly ChapterContentOfProject[]): Map<string, number> {
  const totals = new Map<string, number>();
  for (const chapter of chapters) {
    totals.set(
      chapter.project_id,
      (totals.get(chapter.project_id) ?? 0) + countWords(chapter.content),
    );
  }
  return totals;
}
