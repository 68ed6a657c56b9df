import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  canvasEditable,
  createOtherChaptersTally,
  createRecountThrottle,
  isEventStatusEnded,
  mayCreateFirstChapter,
  totalWords,
} from './rules';

describe('canvasEditable', () => {
  it.each([
    ['owner', null, false, true],
    ['editor', 'active', false, true],
    ['loading', null, false, false],
    ['viewer', null, false, false],
    ['none', null, false, false],
    ['owner', 'Finished', false, false],
    ['editor', ' CANCELED ', false, false],
    ['owner', 'cancelled', false, false],
    ['viewer', null, true, false],
  ] as const)(
    'level %s, event %s, observer %s → %s',
    (level, eventStatus, isEventObserver, expected) => {
      expect(canvasEditable({ level, eventStatus, isEventObserver })).toBe(expected);
    },
  );

  it('an event past its end date but still active leaves the canvas editable', () => {
    expect(isEventStatusEnded('active')).toBe(false);
    expect(canvasEditable({ level: 'owner', eventStatus: 'active', isEventObserver: false })).toBe(
      true,
    );
  });

  it('only owners and editors of an open event seed the first chapter', () => {
    expect(mayCreateFirstChapter({ level: 'owner', eventStatus: null })).toBe(true);
    expect(mayCreateFirstChapter({ level: 'loading', eventStatus: null })).toBe(false);
    expect(mayCreateFirstChapter({ level: 'editor', eventStatus: 'finished' })).toBe(false);
  });
});

describe('totalWords', () => {
  it('counts the open chapter live and the others from their stored text', () => {
    const chapters = [
      { id: 'a', content: '<h1>One</h1><p>two three</p>' },
      { id: 'b', content: '<p>stored words here</p>' },
    ];
    expect(totalWords(chapters, 'b', 10)).toBe(2 + 10);
    expect(totalWords(chapters, null, 10)).toBe(2 + 3);
  });
});

describe('createOtherChaptersTally', () => {
  it('counts the chapters other than the open one and recounts only a changed record', () => {
    const tally = createOtherChaptersTally();
    const a = { id: 'a', content: '<p>one two</p>' };
    const b = { id: 'b', content: '<p>three</p>' };
    expect(tally([a, b], 'b')).toBe(2);
    expect(tally([a, b], null)).toBe(3);
    // A chapter saved with new text arrives as a new record and is counted anew.
    expect(tally([a, { ...b, content: '<p>three four five</p>' }], 'a')).toBe(3);
    expect(tally([], null)).toBe(0);
  });
});

describe('createRecountThrottle', () => {
  afterEach(() => vi.useRealTimers());
  it('recounts 200 ms after the first change, however many follow', () => {
    vi.useFakeTimers();
    const recount = vi.fn();
    const throttle = createRecountThrottle(recount);
    throttle.schedule();
    vi.advanceTimersByTime(150);
    throttle.schedule();
    vi.advanceTimersByTime(50);
    expect(recount).toHaveBeenCalledTimes(1);
    throttle.schedule();
    throttle.cancel();
    vi.advanceTimersByTime(500);
    expect(recount).toHaveBeenCalledTimes(1);
  });
});
