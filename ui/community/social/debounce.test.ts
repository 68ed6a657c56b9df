import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SEARCH_DELAY_MS, debouncedSearch } from './debounce';

beforeEach(() => {
  vi.useFakeTimers();
});
afterEach(() => {
  vi.useRealTimers();
});

function harness() {
  const sent: { query: string; isCurrent: () => boolean }[] = [];
  let cleared = 0;
  const search = debouncedSearch({
    run: (query, isCurrent) => sent.push({ query, isCurrent }),
    clear: () => (cleared += 1),
  });
  return { search, sent, cleared: () => cleared };
}

describe('the search field', () => {
  it('sends only the last query, once the writer paused long enough', () => {
    const { search, sent } = harness();
    search.input('a');
    vi.advanceTimersByTime(200);
    search.input('an');
    vi.advanceTimersByTime(SEARCH_DELAY_MS - 1);
    expect(sent).toEqual([]);
    vi.advanceTimersByTime(1);
    expect(sent.map((s) => s.query)).toEqual(['an']);
  });

  it('trims the query, and an empty one clears at once and drops what was pending', () => {
    const { search, sent, cleared } = harness();
    search.input('  bo ');
    search.input('   ');
    expect(cleared()).toBe(1);
    vi.advanceTimersByTime(SEARCH_DELAY_MS * 2);
    expect(sent).toEqual([]);
    search.input(' bo ');
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    expect(sent.map((s) => s.query)).toEqual(['bo']);
  });

  it('an answer to an older query is no longer current once the writer types on', () => {
    const { search, sent } = harness();
    search.input('ana');
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    search.input('anab');
    expect(sent[0]!.isCurrent()).toBe(false);
    vi.advanceTimersByTime(SEARCH_DELAY_MS);
    expect(sent[1]!.isCurrent()).toBe(true);
    search.cancel();
    expect(sent[1]!.isCurrent()).toBe(false);
  });
});
