import { describe, expect, it } from 'vitest';
import { cropOf, shapeOf, writtenText } from './normalise';

describe('reading stored values', () => {
  it.each([
    ['a number', 30, 30],
    ['numeric text', '30', 30],
    ['above the range', 140, 100],
    ['below the range', -5, 0],
    ['missing', undefined, 50],
    ['null', null, 50],
    ['empty text', '', 50],
    ['not a number', 'abc', 50],
    ['infinite', Infinity, 50],
  ])('a crop from %s', (_name, stored, expected) => {
    expect(cropOf(stored)).toBe(expected);
  });

  it.each([
    ['round', 'round'],
    ['square', 'square'],
    ['oval', 'square'],
    [null, 'square'],
  ])('shape %s reads as %s', (stored, expected) => {
    expect(shapeOf(stored)).toBe(expected);
  });

  it.each([
    ['  Aelin  ', 'Aelin'],
    ['   ', null],
    ['', null],
    [undefined, null],
  ])('writes %j as %j', (typed, expected) => {
    expect(writtenText(typed)).toBe(expected);
  });
});
