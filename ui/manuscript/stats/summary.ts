// The figures the dashboard shows, computed from a writer's words per day.
import { dayNumber, dateOfDay } from './dates';

export interface Summary {
  totalRecordedWords: number;
  activeDayCount: number;
  currentStreak: number;
  bestStreak: number;
  firstActivityDate: string | null;
  dailyAverageSinceStart: number;
  averageWordsPerActiveDay: number;
  maxWordsInOneDay: number;
}

/** A streak is never counted further back than this, whatever the history holds. */
export const STREAK_LOOKBACK_DAYS = 20_000;

const wordsOn = (history: ReadonlyMap<string, number>, date: string): number => {
  const words = history.get(date);
  return typeof words === 'number' && Number.isFinite(words) ? words : 0;
};

/**
 * Totals, streaks and averages. A day counts as active when its total is a
 * positive finite number; a history key that is not a real date is left out
 * of the streaks, and a `today` that is not a date stands for the real today
 * of the caller (it is passed in already resolved).
 */
export function summarize(history: ReadonlyMap<string, number>, today: string): Summary {
  let total = 0;
  let max = 0;
  const activeDays: number[] = [];
  let first: string | null = null;
  for (const [date, words] of history) {
    if (typeof words !== 'number' || !Number.isFinite(words) || words <= 0) continue;
    total += words;
    max = Math.max(max, words);
    const day = dayNumber(date);
    if (day === null) continue;
    activeDays.push(day);
    if (first === null || date < first) first = date;
  }
  const activeDayCount = [...history.values()].filter(
    (w) => typeof w === 'number' && Number.isFinite(w) && w > 0,
  ).length;

  activeDays.sort((a, b) => a - b);
  let best = 0;
  let run = 0;
  for (let i = 0; i < activeDays.length; i++) {
    run = i > 0 && activeDays[i] === activeDays[i - 1]! + 1 ? run + 1 : 1;
    best = Math.max(best, run);
  }

  let current = 0;
  const todayNumber = dayNumber(today);
  if (todayNumber !== null && wordsOn(history, today) >= 1) {
    while (
      current < STREAK_LOOKBACK_DAYS &&
      wordsOn(history, dateOfDay(todayNumber - current)) >= 1
    ) {
      current++;
    }
  }

  const firstDay = first === null ? null : dayNumber(first);
  const span = firstDay !== null && todayNumber !== null ? todayNumber - firstDay + 1 : 1;
  return {
    totalRecordedWords: total,
    activeDayCount,
    currentStreak: current,
    bestStreak: best,
    firstActivityDate: first,
    dailyAverageSinceStart: first === null ? 0 : total / Math.max(1, span),
    averageWordsPerActiveDay: activeDayCount > 0 ? total / activeDayCount : 0,
    maxWordsInOneDay: max,
  };
}

/** Words of one day as the dashboard shows them: never negative, never not a number. */
export function wordsToday(history: ReadonlyMap<string, number>, today: string): number {
  return Math.max(0, wordsOn(history, today));
}
