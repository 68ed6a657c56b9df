import { describe, expect, it } from 'vitest';
import { pickTaglineIndex, readTaglines } from './taglines';

describe('hero tagline', () => {
  it.each([
    // count, stored last index, random draw, index shown
    { count: 0, last: null, draw: 0.5, shown: null },
    { count: 1, last: 0, draw: 0.9, shown: 0 },
    { count: 8, last: null, draw: 0.5, shown: 4 },
    { count: 8, last: 3, draw: 0.5, shown: 4 },
    { count: 8, last: 4, draw: 0.5, shown: 5 },
    { count: 8, last: 7, draw: 0.99, shown: 0 },
    // A stored index from a longer list wraps: 12 of 8 is 4.
    { count: 8, last: 12, draw: 0.5, shown: 5 },
    { count: 8, last: 12, draw: 0.0, shown: 0 },
    { count: 3, last: 0, draw: 0.0, shown: 1 },
  ])('$count taglines, last $last, draw $draw: shows $shown', ({ count, last, draw, shown }) => {
    expect(pickTaglineIndex(count, last, () => draw)).toBe(shown);
  });

  it('never shows the same tagline twice in a row', () => {
    for (let last = 0; last < 8; last++) {
      for (let step = 0; step < 100; step++) {
        expect(pickTaglineIndex(8, last, () => step / 100)).not.toBe(last);
      }
    }
  });

  it('keeps only entries with a text title and subtitle', () => {
    expect(
      readTaglines([
        { title: 'A', subtitle: 'a' },
        { title: 'B' },
        { title: 3, subtitle: 'c' },
        null,
        'D',
        { title: '', subtitle: '' },
      ]),
    ).toEqual([
      { title: 'A', subtitle: 'a' },
      { title: '', subtitle: '' },
    ]);
    expect(readTaglines('dashboard.hero_taglines')).toEqual([]);
  });
});
