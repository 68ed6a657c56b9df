import { beforeEach, describe, expect, it } from 'vitest';
import { clampListWidth, LIST_WIDTH_KEY, readListWidth, storeListWidth } from './listWidth';

describe('list panel width', () => {
  beforeEach(() => localStorage.clear());

  it.each([
    [10, 220],
    [9999, 520],
    [300.6, 301],
    [NaN, 288],
  ])('holds %s to %s', (value, expected) => {
    expect(clampListWidth(value)).toBe(expected);
  });

  it.each([
    [null, 288],
    ['abc', 288],
    ['', 288],
    ['400', 400],
    ['100', 220],
  ])('reads a stored %j as %s', (stored, expected) => {
    if (stored !== null) localStorage.setItem(LIST_WIDTH_KEY, stored);
    expect(readListWidth()).toBe(expected);
  });

  it('stores the held width', () => {
    storeListWidth(700);
    expect(localStorage.getItem(LIST_WIDTH_KEY)).toBe('520');
    expect(readListWidth()).toBe(520);
  });
});
