import { describe, expect, it } from 'vitest';
import { resolveGoal, storedGoal } from '../sessions';
import { goalDraft, goalFromDraft, goalPercent } from './goalInput';

describe('the goal field', () => {
  it.each([
    ['500', '500', 500],
    ['0500', '500', 500],
    ['2.7', '27', 27], // the dot is not a digit: whole numbers only
    ['-40', '40', 40],
    ['1e3', '13', 13],
    ['abc', '', null],
    ['0', '', null],
    ['', '', null],
    ['123456789', '1234567', 1234567],
  ])('typing %j shows %j and stands for %j', (typed, shown, goal) => {
    expect(goalDraft(typed)).toBe(shown);
    expect(goalFromDraft(goalDraft(typed))).toBe(goal);
  });

  it.each([
    [400, 500, 80],
    [750, 500, 100],
    [0, 500, 0],
    [-5, 500, 0],
    [100, 0, 0],
  ])('%d words of a goal of %d fill %d per cent', (words, goal, percent) => {
    expect(goalPercent(words, goal)).toBe(percent);
  });
});

describe('which goal holds', () => {
  it.each([
    { project: 750, user: 2000, local: 1500, goal: 750 },
    { project: null, user: 2000, local: 1500, goal: 2000 },
    { project: null, user: null, local: 1500, goal: 1500 },
    { project: 2.7, user: null, local: 1500, goal: 2 },
    { project: 0, user: 900, local: 1500, goal: 1 },
    { project: Number.NaN, user: 900, local: 1500, goal: 900 },
  ])('project $project, writer $user, machine $local → $goal', ({ project, user, local, goal }) => {
    expect(
      resolveGoal(
        project === null ? null : { daily_word_goal: project },
        user === null ? null : { daily_word_goal: user },
        local,
      ),
    ).toBe(goal);
  });

  it.each([
    [0, 1],
    [2.7, 2],
    [-3, 1],
    [1200, 1200],
  ])('a goal of %d is stored as %d', (value, stored) => {
    expect(storedGoal(value)).toBe(stored);
  });
});
