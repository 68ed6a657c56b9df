import { describe, expect, it } from 'vitest';
import { BADGES, evaluateBadges, type BadgeFacts } from './badges';
import { summarize, type Summary } from './summary';

type FactsOverride = Omit<Partial<BadgeFacts>, 'summary'> & { summary?: Partial<Summary> };

const facts = (over: FactsOverride): BadgeFacts => ({
  dailyGoal: 500,
  wordsToday: 0,
  projectTotal: 0,
  ...over,
  summary: { ...summarize(new Map(), '2025-03-10'), ...over.summary },
});

const unlocked = (f: BadgeFacts) =>
  evaluateBadges(f)
    .filter((b) => b.unlocked)
    .map((b) => b.badge.id);

describe('badges', () => {
  it('keeps the shown order', () => {
    expect(BADGES.map((b) => b.id)).toEqual([
      'first_words',
      'words_1k',
      'words_10k',
      'streak_7',
      'streak_30',
      'marathon_day',
      'goal_crusher',
      'manuscript_50k',
    ]);
  });

  it.each([
    { name: 'nothing written', f: facts({}), ids: [] },
    { name: 'one word', f: facts({ summary: { totalRecordedWords: 1 } }), ids: ['first_words'] },
    {
      name: 'a thousand words, one short of ten thousand',
      f: facts({ summary: { totalRecordedWords: 9_999 } }),
      ids: ['first_words', 'words_1k'],
    },
    {
      name: 'ten thousand words',
      f: facts({ summary: { totalRecordedWords: 10_000 } }),
      ids: ['first_words', 'words_1k', 'words_10k'],
    },
    {
      name: 'a past week-long streak counts as well as a current one',
      f: facts({ summary: { bestStreak: 7, currentStreak: 0 } }),
      ids: ['streak_7'],
    },
    { name: 'six days is not a week', f: facts({ summary: { currentStreak: 6 } }), ids: [] },
    {
      name: 'thirty days',
      f: facts({ summary: { currentStreak: 30, bestStreak: 30 } }),
      ids: ['streak_7', 'streak_30'],
    },
    {
      name: 'a marathon day',
      f: facts({ summary: { maxWordsInOneDay: 5_000 } }),
      ids: ['marathon_day'],
    },
    { name: 'goal met today', f: facts({ wordsToday: 500 }), ids: ['goal_crusher'] },
    { name: 'goal missed by one', f: facts({ wordsToday: 499 }), ids: [] },
    { name: 'a goal of 0 is never crushed', f: facts({ dailyGoal: 0, wordsToday: 10 }), ids: [] },
    {
      name: 'a novel-sized project',
      f: facts({ projectTotal: 50_000 }),
      ids: ['manuscript_50k'],
    },
  ])('$name', ({ f, ids }) => {
    expect(unlocked(f)).toEqual(ids);
  });

  it('counts a condition that cannot be judged as locked', () => {
    const broken = facts({ wordsToday: 900 });
    Object.defineProperty(broken, 'summary', {
      get() {
        throw new Error('no summary');
      },
    });
    expect(unlocked(broken)).toEqual(['goal_crusher']);
  });
});
