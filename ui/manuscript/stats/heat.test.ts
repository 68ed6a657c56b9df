import { describe, expect, it } from 'vitest';
import { heatLevel } from './heat';

describe('heatLevel', () => {
  it.each([
    // words, goal, level
    [0, 500, 0],
    [-20, 500, 0],
    [Number.NaN, 500, 0],
    [1, 500, 1],
    [200, 500, 1], // below 225
    [224, 500, 1],
    [225, 500, 2], // 0.45 × 500
    [374, 500, 2],
    [375, 500, 3], // 0.75 × 500
    [400, 500, 3],
    [499, 500, 3],
    [500, 500, 4],
    [9000, 500, 4],
    [1, 0, 4], // a goal below 1 counts as 1
    [1, -5, 4],
    [1, Number.NaN, 4],
  ])('%d words against a goal of %d is level %d', (words, goal, level) => {
    expect(heatLevel(words, goal)).toBe(level);
  });
});
