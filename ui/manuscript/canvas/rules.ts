// Who may change the canvas and how its word figures are made. Kept apart
// from the screen so the rules can be read, and checked, in one place.
import type { AccessLevel } from '../../community/access';
import type { ChapterRecord } from '../records';
import { countWords } from '../words';

const ENDED_EVENT_STATUSES = new Set(['finished', 'cancelled', 'canceled']);

/** The canvas looks only at the event's status, never at its end date. */
export function isEventStatusEnded(status: string | null | undefined): boolean {
  return typeof status === 'string' && ENDED_EVENT_STATUSES.has(status.trim().toLowerCase());
}

export interface EditFacts {
  level: AccessLevel;
  eventStatus: string | null | undefined;
  isEventObserver: boolean;
}

/**
 * Whether the writer may change anything on the canvas. While the access
 * level is still being resolved the text is shown but not editable: a reader
 * must never be able to type into a chapter for the moment it takes to learn
 * they are a reader, and an owner loses nothing by waiting that moment.
 */
export function canvasEditable(facts: EditFacts): boolean {
  const writerLevel = facts.level === 'owner' || facts.level === 'editor';
  return writerLevel && !isEventStatusEnded(facts.eventStatus) && !facts.isEventObserver;
}

/** Owners and editor collaborators seed an empty project with its first chapter. */
export function mayCreateFirstChapter(facts: Pick<EditFacts, 'level' | 'eventStatus'>): boolean {
  return (
    (facts.level === 'owner' || facts.level === 'editor') && !isEventStatusEnded(facts.eventStatus)
  );
}

/** The project's total: the open chapter by its live count, the others by their stored text. */
export function totalWords(
  chapters: readonly Pick<ChapterRecord, 'id' | 'content'>[],
  openId: string | null,
  liveCount: number,
): number {
  return chapters.reduce(
    (sum, chapter) => sum + (chapter.id === openId ? liveCount : countWords(chapter.content)),
    0,
  );
}

/**
 * The words of every chapter but the open one, each counted once per text:
 * the list keeps a chapter's record object until that chapter changes, so a
 * save recounts the chapter it saved and not the whole book.
 */
export function createOtherChaptersTally() {
  const counted = new WeakMap<Pick<ChapterRecord, 'content'>, number>();
  const wordsOf = (chapter: Pick<ChapterRecord, 'content'>): number => {
    let words = counted.get(chapter);
    if (words === undefined) {
      words = countWords(chapter.content);
      counted.set(chapter, words);
    }
    return words;
  };
  return (chapters: readonly Pick<ChapterRecord, 'id' | 'content'>[], openId: string | null) =>
    chapters.reduce((sum, chapter) => (chapter.id === openId ? sum : sum + wordsOf(chapter)), 0);
}

/** The live recount waits this long after the first change, and never longer. */
export const RECOUNT_DELAY_MS = 200;

/**
 * A recount that runs at most once per delay while the writer types: the
 * first change schedules it, later changes ride along with that one.
 */
export function createRecountThrottle(recount: () => void, delayMs = RECOUNT_DELAY_MS) {
  let timer: ReturnType<typeof setTimeout> | null = null;
  return {
    schedule() {
      if (timer !== null) return;
      timer = setTimeout(() => {
        timer = null;
        recount();
      }, delayMs);
    },
    cancel() {
      if (timer !== null) clearTimeout(timer);
      timer = null;
    },
  };
}
