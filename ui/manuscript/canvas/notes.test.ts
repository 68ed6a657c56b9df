import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CHAPTER_NOTES_DELAY_MS, createNotesTimer, PROJECT_NOTES_DELAY_MS } from './notes';

describe('the notes timer', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it.each([
    ['project notes', PROJECT_NOTES_DELAY_MS],
    ['chapter notes', CHAPTER_NOTES_DELAY_MS],
  ])('%s send the latest text once, %d ms after the last keystroke', (_name, delay) => {
    const send = vi.fn();
    const timer = createNotesTimer(send, delay);
    timer.change('p1', 'I');
    vi.advanceTimersByTime(delay - 100);
    timer.change('p1', 'Ideas');
    vi.advanceTimersByTime(delay - 1);
    expect(send).not.toHaveBeenCalled();
    vi.advanceTimersByTime(1);
    expect(send.mock.calls).toEqual([['p1', 'Ideas']]);
    expect(timer.pending()).toBe(false);
  });

  it('leaving sends the pending text at once, and only once', () => {
    const send = vi.fn();
    const timer = createNotesTimer(send, 1500);
    timer.change('c1', 'last words');
    expect(timer.flush()).toBe(true);
    vi.advanceTimersByTime(5000);
    expect(send.mock.calls).toEqual([['c1', 'last words']]);
    expect(timer.flush()).toBe(false);
  });

  it('notes for another chapter first send the previous chapter its own', () => {
    const send = vi.fn();
    const timer = createNotesTimer(send, 1500);
    timer.change('c1', 'for one');
    timer.change('c2', 'for two');
    expect(send.mock.calls).toEqual([['c1', 'for one']]);
    vi.advanceTimersByTime(1500);
    expect(send.mock.calls).toEqual([
      ['c1', 'for one'],
      ['c2', 'for two'],
    ]);
  });
});
