// The eight badges, in the order they are shown, each with the figure that unlocks it.
import type { Summary } from './summary';

export type BadgeIcon =
  'pen' | 'book' | 'library' | 'flame' | 'sparkles' | 'lightning' | 'target' | 'crown';

/** What the badge conditions are judged on. */
export interface BadgeFacts {
  summary: Summary;
  dailyGoal: number;
  wordsToday: number;
  projectTotal: number;
}

export interface Badge {
  id: string;
  icon: BadgeIcon;
  unlocked(facts: BadgeFacts): boolean;
}

const streak = (f: BadgeFacts) => Math.max(f.summary.currentStreak, f.summary.bestStreak);

export const BADGES: readonly Badge[] = [
  { id: 'first_words', icon: 'pen', unlocked: (f) => f.summary.totalRecordedWords >= 1 },
  { id: 'words_1k', icon: 'book', unlocked: (f) => f.summary.totalRecordedWords >= 1_000 },
  { id: 'words_10k', icon: 'library', unlocked: (f) => f.summary.totalRecordedWords >= 10_000 },
  { id: 'streak_7', icon: 'flame', unlocked: (f) => streak(f) >= 7 },
  { id: 'streak_30', icon: 'sparkles', unlocked: (f) => streak(f) >= 30 },
  { id: 'marathon_day', icon: 'lightning', unlocked: (f) => f.summary.maxWordsInOneDay >= 5_000 },
  {
    id: 'goal_crusher',
    icon: 'target',
    unlocked: (f) => f.dailyGoal > 0 && f.wordsToday >= f.dailyGoal,
  },
  { id: 'manuscript_50k', icon: 'crown', unlocked: (f) => f.projectTotal >= 50_000 },
];

/** Each badge with whether it is unlocked; a condition that throws counts as locked. */
export function evaluateBadges(facts: BadgeFacts): { badge: Badge; unlocked: boolean }[] {
  return BADGES.map((badge) => {
    try {
      return { badge, unlocked: badge.unlocked(facts) === true };
    } catch {
      return { badge, unlocked: false };
    }
  });
}
