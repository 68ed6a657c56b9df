import { describe, expect, it } from 'vitest';
import {
  badgePlace,
  formatClock,
  modeAfter,
  normaliseDuration,
  ringColor,
  secondsUntil,
  showsIndicator,
  toMode,
  type PomodoroMode,
} from './rules';

describe('normaliseDuration', () => {
  it.each([
    { minutes: 25, seconds: 0, expected: { minutes: 25, seconds: 0 } },
    { minutes: 0, seconds: 0, expected: { minutes: 0, seconds: 1 } },
    { minutes: 300, seconds: 75, expected: { minutes: 240, seconds: 59 } },
    { minutes: -3, seconds: -1, expected: { minutes: 0, seconds: 1 } },
    { minutes: 12.9, seconds: 30.7, expected: { minutes: 12, seconds: 30 } },
    { minutes: '7', seconds: '05', expected: { minutes: 7, seconds: 5 } },
    { minutes: '3abc', seconds: 'x', expected: { minutes: 3, seconds: 0 } },
    { minutes: '', seconds: null, expected: { minutes: 0, seconds: 1 } },
    { minutes: Number.NaN, seconds: 20, expected: { minutes: 0, seconds: 20 } },
    { minutes: Infinity, seconds: 0, expected: { minutes: 0, seconds: 1 } },
  ])('$minutes min $seconds s → $expected', ({ minutes, seconds, expected }) => {
    expect(normaliseDuration(minutes, seconds)).toEqual(expected);
  });
});

describe('clock arithmetic', () => {
  it.each([
    { end: 10_000, now: 0, expected: 10 },
    { end: 10_000, now: 9_001, expected: 1 },
    { end: 10_000, now: 9_999, expected: 1 },
    { end: 10_000, now: 10_000, expected: 0 },
    { end: 10_000, now: 50_000, expected: 0 },
    { end: 90_400, now: 400, expected: 90 },
  ])('$end ms end at $now ms leaves $expected s', ({ end, now, expected }) => {
    expect(secondsUntil(end, now)).toBe(expected);
  });

  it.each([
    [0, '00:00'],
    [59, '00:59'],
    [1500, '25:00'],
    [6000, '100:00'],
    [14459, '240:59'],
    [-5, '00:00'],
  ])('%i s shows as %s', (seconds, shown) => {
    expect(formatClock(seconds)).toBe(shown);
  });
});

const mode = (id: string, order: number): PomodoroMode => ({
  id,
  name: id,
  duration_minutes: 1,
  duration_seconds: 0,
  color: '#e11d48',
  sort_order: order,
});

describe('modeAfter', () => {
  const modes = [mode('a', 0), mode('b', 1), mode('c', 2)];
  it.each([
    ['a', 'b'],
    ['b', 'c'],
    ['c', 'a'],
    ['unknown', 'a'],
  ])('after %s comes %s', (from, to) => {
    expect(modeAfter(modes, from)?.id).toBe(to);
  });
  it('has nothing to offer without modes', () => {
    expect(modeAfter([], 'a')).toBeNull();
  });
});

describe('top-bar indicator', () => {
  const base = {
    pomodoroTabActive: false,
    modeCount: 3,
    currentDuration: 60,
    isRunning: false,
    timeLeft: 60,
  };
  it.each([
    { name: 'stopped at full length', facts: {}, shown: false },
    { name: 'running', facts: { isRunning: true }, shown: true },
    { name: 'paused part-way', facts: { timeLeft: 30 }, shown: true },
    {
      name: 'on the pomodoro tab',
      facts: { isRunning: true, pomodoroTabActive: true },
      shown: false,
    },
    { name: 'no modes', facts: { isRunning: true, modeCount: 0 }, shown: false },
    { name: 'no current mode', facts: { isRunning: true, currentDuration: 0 }, shown: false },
  ])('$name → $shown', ({ facts, shown }) => {
    expect(showsIndicator({ ...base, ...facts })).toBe(shown);
  });

  it.each([
    { inWorkspace: true, menuOn: true, place: 'tab' },
    { inWorkspace: true, menuOn: false, place: 'bar' },
    { inWorkspace: false, menuOn: true, place: 'bar' },
    { inWorkspace: false, menuOn: false, place: 'bar' },
  ])('badge in workspace=$inWorkspace menu=$menuOn sits on the $place', (c) => {
    expect(badgePlace(c.inWorkspace, c.menuOn)).toBe(c.place);
  });
});

describe('ringColor', () => {
  it.each([
    { theme: 'light', color: '#52525b', expected: '#52525b' },
    { theme: 'coral', color: '#52525b', expected: '#e11d48' },
    { theme: 'sky', color: '#64748B', expected: '#0ea5e9' },
    { theme: 'navy', color: '#71717a', expected: '#0284c7' },
    { theme: 'mint', color: '#123456', expected: '#123456' },
    { theme: 'sun', color: null, expected: '#ca8a04' },
    { theme: 'dark', color: null, expected: '#6366f1' },
  ] as const)('$theme with $color → $expected', ({ theme, color, expected }) => {
    expect(ringColor(theme, color)).toBe(expected);
  });
});

describe('toMode', () => {
  it('reads a row, holding its length and colour to what the timer can use', () => {
    expect(
      toMode({
        id: 7,
        name: null,
        duration_minutes: '400',
        duration_seconds: null,
        color: 'red',
        sort_order: '2',
      }),
    ).toEqual({
      id: '7',
      name: '',
      duration_minutes: 240,
      duration_seconds: 0,
      color: '#e11d48',
      sort_order: 2,
    });
  });
  it('drops a row without an id', () => {
    expect(toMode({ name: 'x' })).toBeNull();
  });
});
