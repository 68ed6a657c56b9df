import { afterEach, describe, expect, it, vi } from 'vitest';
import { addDays, dayNumber, isRealDate, localDateText } from './dates';
import { summarize, wordsToday } from './summary';

/** A history of `days` consecutive days of `words` each, the last one on `end`. */
function run(end: string, days: number, words = 100): [string, number][] {
  return Array.from({ length: days }, (_, i) => [addDays(end, -i), words]);
}

describe('summarize', () => {
  it.each([
    {
      name: 'no words today and ten days ending yesterday',
      history: run('2025-03-09', 10),
      today: '2025-03-10',
      current: 0,
      best: 10,
    },
    {
      name: 'a run ending today',
      history: run('2025-03-10', 4),
      today: '2025-03-10',
      current: 4,
      best: 4,
    },
    {
      name: 'a gap breaks the run; the longer earlier run is the best',
      history: [...run('2025-03-10', 2), ...run('2025-03-05', 6)],
      today: '2025-03-10',
      current: 2,
      best: 6,
    },
    {
      // The current streak asks for a whole word a day; the best one for any
      // positive day (stored tallies are whole numbers, so the two agree there).
      name: 'a day below one word breaks the current streak',
      history: [
        ['2025-03-10', 50],
        ['2025-03-09', 0.5],
        ['2025-03-08', 50],
      ],
      today: '2025-03-10',
      current: 1,
      best: 3,
    },
    {
      name: 'negative and non-number days are not active',
      history: [
        ['2025-03-10', 20],
        ['2025-03-09', -40],
        ['2025-03-08', Number.NaN],
        ['2025-03-07', 30],
      ],
      today: '2025-03-10',
      current: 1,
      best: 1,
    },
    {
      // Spring forward in Europe (2025-03-30) and in America (2025-03-09), and
      // autumn back in Europe (2025-10-26): a 23- or 25-hour day still joins.
      name: 'runs across clock changes',
      history: [...run('2025-03-31', 5), ...run('2025-10-27', 4)],
      today: '2025-10-27',
      current: 4,
      best: 5,
    },
    {
      name: 'a run across a leap day and a year end',
      history: [...run('2024-03-01', 3), ...run('2025-01-01', 3)],
      today: '2025-01-01',
      current: 3,
      best: 3,
    },
    {
      name: 'keys that are not real dates are left out of streaks',
      history: [
        ['2025-02-29', 500],
        ['2025-02-28', 10],
        ['2025-03-01', 10],
        ['garbage', 10],
      ],
      today: '2025-03-01',
      current: 2,
      best: 2,
    },
  ])('$name', ({ history, today, current, best }) => {
    const summary = summarize(new Map(history as [string, number][]), today);
    expect(summary.currentStreak).toBe(current);
    expect(summary.bestStreak).toBe(best);
  });

  it('totals, averages over active days and over the calendar span, and the best day', () => {
    const history = new Map<string, number>([
      ['2025-03-01', 300],
      ['2025-03-04', 900],
      ['2025-03-05', -100],
      ['2025-03-10', 600],
    ]);
    expect(summarize(history, '2025-03-10')).toEqual({
      totalRecordedWords: 1800,
      activeDayCount: 3,
      currentStreak: 1,
      bestStreak: 1,
      firstActivityDate: '2025-03-01',
      dailyAverageSinceStart: 180, // ten calendar days, both ends counted
      averageWordsPerActiveDay: 600,
      maxWordsInOneDay: 900,
    });
  });

  it('gives zeros for an empty history', () => {
    expect(summarize(new Map(), '2025-03-10')).toMatchObject({
      totalRecordedWords: 0,
      activeDayCount: 0,
      currentStreak: 0,
      bestStreak: 0,
      firstActivityDate: null,
      dailyAverageSinceStart: 0,
      averageWordsPerActiveDay: 0,
      maxWordsInOneDay: 0,
    });
  });

  it('counts a years-long streak without stopping short', () => {
    const summary = summarize(new Map(run('2025-03-10', 1500)), '2025-03-10');
    expect(summary.currentStreak).toBe(1500);
    expect(summary.bestStreak).toBe(1500);
  });

  it.each([
    [[['2025-03-10', 250]], 250],
    [[['2025-03-10', -30]], 0],
    [[['2025-03-10', Number.NaN]], 0],
    [[['2025-03-09', 250]], 0],
  ])('words today of %j is %i', (history, expected) => {
    expect(wordsToday(new Map(history as [string, number][]), '2025-03-10')).toBe(expected);
  });
});

describe('dates', () => {
  it.each([
    ['2024-02-29', true],
    ['2025-02-29', false],
    ['2025-04-31', false],
    ['2025-13-01', false],
    ['2025-00-10', false],
    ['2025-1-10', false],
    ['0000-01-01', false],
    ['1900-02-29', false],
    ['2000-02-29', true],
  ])('%s is a real date: %s', (text, real) => {
    expect(isRealDate(text)).toBe(real);
  });

  it('counts days on the calendar, not in elapsed hours', () => {
    expect(dayNumber('1970-01-01')).toBe(0);
    expect(addDays('2025-03-29', 2)).toBe('2025-03-31');
    expect(addDays('2025-10-25', 2)).toBe('2025-10-27');
    expect(addDays('2024-12-31', 1)).toBe('2025-01-01');
    expect(addDays('2024-03-01', -1)).toBe('2024-02-29');
  });

  describe('the local day', () => {
    afterEach(() => vi.useRealTimers());
    it('is the local calendar date of the instant', () => {
      expect(localDateText(new Date(2025, 0, 5, 23, 59))).toBe('2025-01-05');
      expect(localDateText(new Date(2025, 11, 31, 0, 1))).toBe('2025-12-31');
    });
  });
});
