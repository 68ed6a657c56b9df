/** Word-logging keys kept on this device: the daily goal and each chapter's high-water mark. */
import { isRecord, readJson, readKey, writeJson, writeKey } from '../../foundation/storage';
import type { MarkStore } from './tallies';

export const DAILY_GOAL_KEY = 'nerith_daily_goal';
export const CHAPTER_MAX_KEY = 'nerith_chapter_max';
export const DEFAULT_DAILY_GOAL = 2000;

/** The daily goal: a whole number of at least 1; anything else is the default. */
export function readDailyGoal(): number {
  const text = readKey(DAILY_GOAL_KEY)?.trim() ?? '';
  if (!/^\d+$/.test(text)) return DEFAULT_DAILY_GOAL;
  const goal = Number(text);
  return Number.isSafeInteger(goal) && goal >= 1 ? goal : DEFAULT_DAILY_GOAL;
}

export function storeDailyGoal(goal: number): void {
  if (Number.isSafeInteger(goal) && goal >= 1) writeKey(DAILY_GOAL_KEY, String(goal));
}

function marksOf(stored: unknown): Record<string, number> {
  if (!isRecord(stored)) return {};
  const result: Record<string, number> = {};
  for (const [id, count] of Object.entries(stored)) {
    if (typeof count === 'number' && Number.isFinite(count) && count >= 0) result[id] = count;
  }
  return result;
}

/** Chapter id → the highest word count seen; entries that are not counts are dropped. */
export function readChapterMax(): Record<string, number> {
  return marksOf(readJson(CHAPTER_MAX_KEY));
}

export function storeChapterMax(marks: Record<string, number>): void {
  writeJson(CHAPTER_MAX_KEY, marks);
}

/** The part of the Web Storage interface the marks need. */
export type MarkStorage = Pick<Storage, 'getItem' | 'setItem'>;

function pageStorage(): MarkStorage | null {
  return typeof window === 'undefined' ? null : window.localStorage;
}

/**
 * The marks as the tally logger reads them. Unlike the preference helpers,
 * which treat a blocked store as an empty one, this tells the two apart: an
 * unreadable store answers null, and a refused write throws. Reading "no
 * marks" from a store that could not be read would count every chapter's
 * whole text as typed on the next keystroke.
 */
export function chapterMarkStore(storage: () => MarkStorage | null = pageStorage): MarkStore {
  return {
    read() {
      let text: string | null;
      try {
        const store = storage();
        if (!store) return null;
        text = store.getItem(CHAPTER_MAX_KEY);
      } catch {
        return null;
      }
      if (text === null) return {};
      try {
        return marksOf(JSON.parse(text));
      } catch {
        // A broken value is not an unreadable store: the canvas seeds every
        // chapter it opens, so the marks are rebuilt before anything counts.
        return {};
      }
    },
    write(marks) {
      const store = storage();
      if (!store) throw new Error('local storage is not available');
      store.setItem(CHAPTER_MAX_KEY, JSON.stringify(marks));
    },
  };
}
