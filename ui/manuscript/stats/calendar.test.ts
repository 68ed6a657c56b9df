import { describe, expect, it } from 'vitest';
import { lastMonths, monthGrid, monthsInRange } from './calendar';
import { monthText } from './dates';

describe('monthGrid', () => {
  it.each([
    // month, first cell (the Monday on or before the 1st)
    [{ year: 2025, month: 9 }, '2025-09-01'], // the 1st is a Monday
    [{ year: 2025, month: 6 }, '2025-05-26'], // a Sunday: six days back
    [{ year: 2025, month: 3 }, '2025-02-24'], // a Saturday
    [{ year: 2024, month: 2 }, '2024-01-29'], // a Thursday, leap February
    [{ year: 2026, month: 1 }, '2025-12-29'], // across a year
    [{ year: 1969, month: 12 }, '1969-12-01'], // before day 0 of the count
  ])('%j starts on %s', (month, first) => {
    const grid = monthGrid(month);
    expect(grid).toHaveLength(42);
    expect(grid[0]!.date).toBe(first);
  });

  it('marks only the days of its month, in order and without gaps', () => {
    const grid = monthGrid({ year: 2024, month: 2 });
    const inMonth = grid.filter((c) => c.inMonth);
    expect(inMonth.map((c) => c.day)).toEqual(Array.from({ length: 29 }, (_, i) => i + 1));
    expect(grid[3]).toEqual({ date: '2024-02-01', day: 1, inMonth: true });
    expect(grid[41]).toEqual({ date: '2024-03-10', day: 10, inMonth: false });
  });
});

describe('month ranges', () => {
  const texts = (months: { year: number; month: number }[]) => months.map(monthText);

  it.each([
    {
      name: 'January to the following March is cut to twelve',
      a: { year: 2024, month: 1 },
      b: { year: 2025, month: 3 },
      first: '2024-01',
      last: '2024-12',
      count: 12,
      truncated: true,
    },
    {
      name: 'a reversed range is put in order',
      a: { year: 2025, month: 4 },
      b: { year: 2025, month: 1 },
      first: '2025-01',
      last: '2025-04',
      count: 4,
      truncated: false,
    },
    {
      name: 'exactly twelve months are not flagged',
      a: { year: 2024, month: 7 },
      b: { year: 2025, month: 6 },
      first: '2024-07',
      last: '2025-06',
      count: 12,
      truncated: false,
    },
    {
      name: 'one month',
      a: { year: 2025, month: 2 },
      b: { year: 2025, month: 2 },
      first: '2025-02',
      last: '2025-02',
      count: 1,
      truncated: false,
    },
  ])('$name', ({ a, b, first, last, count, truncated }) => {
    const range = monthsInRange(a, b);
    expect(range.months).toHaveLength(count);
    expect(monthText(range.months[0]!)).toBe(first);
    expect(monthText(range.months.at(-1)!)).toBe(last);
    expect(range.truncated).toBe(truncated);
  });

  it('six months end with the current one, across a year', () => {
    expect(texts(lastMonths({ year: 2025, month: 2 }, 6))).toEqual([
      '2024-09',
      '2024-10',
      '2024-11',
      '2024-12',
      '2025-01',
      '2025-02',
    ]);
  });
});
