import { describe, expect, it } from 'vitest';
import { wordTotals } from './wordTotals';

describe('word totals', () => {
  it('adds every chapter to its project with the shared word count', () => {
    const totals = wordTotals([
      { project_id: 'a', content: '<p>one two</p><p>three</p>' },
      { project_id: 'b', content: 'solo' },
      { project_id: 'a', content: '<p>four&nbsp;five six' },
      { project_id: 'b', content: '' },
      { project_id: 'c', content: '<p>unclosed <b tag never ends' },
    ]);
    // "two</p><p>three" runs together and "four&nbsp;five" is one word: the
    // shared rule, the same totals the chapter list shows.
    expect(Object.fromEntries(totals)).toEqual({ a: 4, b: 1, c: 1 });
  });

  it('gives no entry for a project without chapters', () => {
    expect(wordTotals([]).size).toBe(0);
  });
});
