import { describe, expect, it } from 'vitest';
import {
  MAX_IMPORT_BYTES,
  parseTallies,
  planImport,
  warnBadCount,
  WARN_EMPTY,
  WARN_NO_DATE,
  WARN_NOT_CONTAINER,
  WARN_NOTHING,
} from './importParser';

const days = (value: unknown) => Object.fromEntries(parseTallies(value).byDate);

describe('parseTallies: the shapes it reads', () => {
  it.each([
    {
      name: 'a tracker array, repeated dates added up',
      value: [
        { date: '2025-03-01', count: 300 },
        { date: '2025-03-01', count: 200 },
      ],
      byDate: { '2025-03-01': 500 },
      tallies: 2,
    },
    {
      name: 'our own export (sessions with session_date and words_added)',
      value: {
        project_id: 'p',
        goals: null,
        sessions: [
          { session_date: '2025-03-01', words_added: 120, created_at: '2025-03-01T10:00:00Z' },
          { session_date: '2025-03-02', words_added: '80' },
        ],
      },
      byDate: { '2025-03-01': 120, '2025-03-02': 80 },
      tallies: 2,
    },
    {
      name: 'dailySessions with date-times and wordCount, fractions truncated',
      value: { dailySessions: [{ date: '2025-03-03T23:10:00Z', wordCount: 99.9 }] },
      byDate: { '2025-03-03': 99 },
      tallies: 1,
    },
    {
      name: 'history with day and count',
      value: { history: [{ day: '2025-03-04', count: 40 }] },
      byDate: { '2025-03-04': 40 },
      tallies: 1,
    },
    {
      name: 'tallies inside data, with measure and sessionDate',
      value: { data: { tallies: [{ sessionDate: '2025-03-05', measure: 'Words', count: 10 }] } },
      byDate: { '2025-03-05': 10 },
      tallies: 1,
    },
    {
      name: 'entries with unit w and value',
      value: { entries: [{ day: '2025-03-06', unit: 'W', value: 7 }] },
      byDate: { '2025-03-06': 7 },
      tallies: 1,
    },
    {
      name: 'tallies of each work',
      value: {
        works: [
          { title: 'A', tallies: [{ date: '2025-03-07', count: 5 }] },
          { title: 'B', data: { tallies: [{ date: '2025-03-07', count: 6 }] } },
        ],
      },
      byDate: { '2025-03-07': 11 },
      tallies: 2,
    },
    {
      name: 'an empty session list falls through to the tallies',
      value: { sessions: [], tallies: [{ date: '2025-03-08', count: 3 }] },
      byDate: { '2025-03-08': 3 },
      tallies: 1,
    },
    {
      name: 'a zero tally is counted but adds nothing; a negative one subtracts',
      value: [
        { date: '2025-03-09', count: 0 },
        { date: '2025-03-10', count: 50 },
        { date: '2025-03-10', count: -20 },
      ],
      byDate: { '2025-03-10': 30 },
      tallies: 3,
    },
  ])('$name', ({ value, byDate, tallies }) => {
    const parsed = parseTallies(value);
    expect(Object.fromEntries(parsed.byDate)).toEqual(byDate);
    expect(parsed.tallyCount).toBe(tallies);
    expect(parsed.warnings).toEqual([]);
  });
});

describe('parseTallies: what it skips and says', () => {
  it.each([
    { name: 'null', value: null, warnings: [WARN_EMPTY] },
    { name: 'a number', value: 42, warnings: [WARN_NOT_CONTAINER] },
    { name: 'a text', value: 'tallies', warnings: [WARN_NOT_CONTAINER] },
    { name: 'an empty array', value: [], warnings: [WARN_NOTHING] },
    { name: 'an object of nothing known', value: { foo: 1 }, warnings: [WARN_NOTHING] },
    {
      name: 'only tallies of another unit',
      value: [{ date: '2025-03-01', measure: 'time', count: 60 }],
      warnings: [WARN_NOTHING],
    },
    {
      name: 'a tally without a date',
      value: [{ count: 60 }, { date: '2025-03-01', count: 1 }],
      warnings: [WARN_NO_DATE],
    },
    {
      name: 'a tally whose date is no real day',
      value: [
        { date: '2025-02-30', count: 60 },
        { date: '2025-03-01', count: 1 },
      ],
      warnings: [WARN_NO_DATE],
    },
    {
      name: 'a tally without a usable count',
      value: [
        { date: '2025-03-02', count: 'many' },
        { date: '2025-03-01', count: 1 },
      ],
      warnings: [warnBadCount('2025-03-02')],
    },
    {
      name: 'a session dated on no real day',
      value: {
        sessions: [
          { session_date: '2025-13-01', words_added: 5 },
          { date: '2025-03-01', words: 1 },
        ],
      },
      warnings: [WARN_NO_DATE],
    },
    {
      name: 'a day total the cloud cannot store',
      value: [
        { date: '2025-03-03', count: 2_000_000_000 },
        { date: '2025-03-03', count: 2_000_000_000 },
        { date: '2025-03-01', count: 1 },
      ],
      warnings: [warnBadCount('2025-03-03')],
    },
  ])('$name', ({ value, warnings }) => {
    expect(parseTallies(value).warnings).toEqual(warnings);
  });

  it('keeps the good tallies beside the skipped ones', () => {
    expect(
      days([
        { date: '2025-02-30', count: 60 },
        { date: '2025-03-01', count: 7 },
        'not a tally',
        { date: '2025-03-01', unit: 'pages', count: 3 },
      ]),
    ).toEqual({ '2025-03-01': 7 });
  });
});

describe('planImport', () => {
  it('gives the days in date order with the counts for the report', () => {
    const plan = planImport(
      JSON.stringify([
        { date: '2025-03-02', count: 200 },
        { date: '2025-03-01', count: 300 },
        { date: '2025-03-01', count: 200 },
        { count: 5 },
      ]),
    );
    expect(plan).toEqual({
      ok: true,
      days: [
        { date: '2025-03-01', words: 500 },
        { date: '2025-03-02', words: 200 },
      ],
      tallyCount: 3,
      warnings: [WARN_NO_DATE],
    });
  });

  it.each([
    {
      name: 'text that is not JSON',
      text: '{"tallies": [',
      size: undefined,
      result: { ok: false, key: 'bad_json' },
    },
    { name: 'an empty file', text: '', size: undefined, result: { ok: false, key: 'bad_json' } },
    {
      name: 'a file too large',
      text: '[]',
      size: MAX_IMPORT_BYTES + 1,
      result: { ok: false, key: 'too_large' },
    },
    {
      name: 'JSON null',
      text: 'null',
      size: undefined,
      result: { ok: false, key: 'warning', warning: WARN_EMPTY },
    },
    {
      name: 'no usable tallies',
      text: '[{"date":"2025-03-01","measure":"time","count":9}]',
      size: undefined,
      result: { ok: false, key: 'warning', warning: WARN_NOTHING },
    },
    {
      name: 'tallies that cancel out',
      text: '[{"date":"2025-03-01","count":9},{"date":"2025-03-01","count":-9}]',
      size: undefined,
      result: { ok: false, key: 'empty' },
    },
  ])('refuses $name', ({ text, size, result }) => {
    expect(planImport(text, size)).toEqual(result);
  });
});
