import { describe, expect, it } from 'vitest';
import { growthSeries, pointsBetween, seriesBounds } from './progress';

describe('the growth line', () => {
  it('uses the cloud running totals when there are any', () => {
    const series = growthSeries(
      [
        { project_id: 'p', session_date: '2025-03-01', cumulative_words: 100 },
        { project_id: 'p', session_date: '2025-03-04', cumulative_words: 'x' as unknown as number },
      ],
      new Map([['2025-03-01', 999]]),
    );
    expect(series).toEqual([
      { date: '2025-03-01', total: 100 },
      { date: '2025-03-04', total: 0 },
    ]);
  });

  it('otherwise sums the history in date order', () => {
    const history = new Map([
      ['2025-03-03', 50],
      ['2025-03-01', 100],
      ['2025-03-02', -30],
    ]);
    expect(growthSeries([], history)).toEqual([
      { date: '2025-03-01', total: 100 },
      { date: '2025-03-02', total: 70 },
      { date: '2025-03-03', total: 120 },
    ]);
  });

  it('filters by the range fields, an empty field leaving that end open', () => {
    const series = growthSeries(
      [],
      new Map([
        ['2025-03-01', 1],
        ['2025-03-02', 1],
        ['2025-03-03', 1],
      ]),
    );
    expect(pointsBetween(series, '2025-03-02', '').map((p) => p.date)).toEqual([
      '2025-03-02',
      '2025-03-03',
    ]);
    expect(pointsBetween(series, '', '2025-03-01').map((p) => p.date)).toEqual(['2025-03-01']);
    expect(seriesBounds(series, '2025-04-01')).toEqual({ first: '2025-03-01', last: '2025-03-03' });
    expect(seriesBounds([], '2025-04-01')).toEqual({ first: '2025-04-01', last: '2025-04-01' });
  });
});
