/** Word-logging keys kept on this device: the daily goal and each chapter's high-water mark. */
import { isRecord, readJson, readKey, writeJson, writeKey } from '../../foundation/storage';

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

/** Chapter id → the highest word count seen; entries that are not counts are dropped. */
export function readChapterMax(): Record<string, number> {
  const stored = readJson(CHAPTER_MAX_KEY);
  if (!isRecord(stored)) return {};
  const result: Record<string, number> = {};
  for (const [id, count] of Object.entries(stored)) {
    if (typeof count === 'number' && Number.isFinite(count) && count >= 0) result[id] = count;
  }
  return result;
}

export function storeChapterMax(marks: Record<string, number>): void {
  writeJson(CHAPTER_MAX_KEY, marks);
}
