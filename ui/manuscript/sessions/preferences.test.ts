import { beforeEach, describe, expect, it } from 'vitest';
import { readChapterMax, readDailyGoal } from './preferences';

beforeEach(() => localStorage.clear());

describe('daily goal', () => {
  it.each([
    [null, 2000],
    ['1500', 1500],
    [' 1 ', 1],
    ['0', 2000],
    ['-5', 2000],
    ['12.5', 2000],
    ['lots', 2000],
  ])('stored %j reads as %d', (stored, goal) => {
    if (stored !== null) localStorage.setItem('nerith_daily_goal', stored);
    expect(readDailyGoal()).toBe(goal);
  });
});

describe('chapter high-water marks', () => {
  it.each([
    ['{"c1":120,"c2":"9","c3":-1}', { c1: 120 }],
    ['[1,2]', {}],
    ['{broken', {}],
  ])('stored %s reads as %j', (stored, marks) => {
    localStorage.setItem('nerith_chapter_max', stored);
    expect(readChapterMax()).toEqual(marks);
  });
});
