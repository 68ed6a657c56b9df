import { describe, expect, it } from 'vitest';
import { storedGoal } from './api';
import { resolveGoal } from './goals';

describe('the daily goal that holds', () => {
  it.each([
    { name: 'the project goal wins', project: 750, user: 2000, local: 1500, goal: 750 },
    { name: 'then the writer goal', project: null, user: 1200, local: 1500, goal: 1200 },
    { name: 'then this machine', project: null, user: null, local: 1500, goal: 1500 },
    { name: 'a fraction is floored', project: 2.7, user: null, local: 1500, goal: 2 },
    { name: 'zero is raised to one', project: 0, user: null, local: 1500, goal: 1 },
    {
      name: 'a broken value falls through',
      project: Number.NaN,
      user: 900,
      local: 1500,
      goal: 900,
    },
  ])('$name', ({ project, user, local, goal }) => {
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
    [-5, 1],
    [3000, 3000],
  ])('a goal of %s is stored as %s', (value, stored) => {
    expect(storedGoal(value)).toBe(stored);
  });
});
