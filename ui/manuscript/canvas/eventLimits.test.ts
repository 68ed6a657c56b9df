import { describe, expect, it, vi } from 'vitest';
import { normaliseEventSettings } from '../../community/access';
import {
  chapterLimitReached,
  createInputGuard,
  eventChapterLimit,
  eventWordCap,
  keyAllowed,
  pasteAllowed,
  pastedWords,
  wordCapReached,
  type GuardedKey,
} from './eventLimits';

const key = (k: string, mods: Partial<GuardedKey> = {}): GuardedKey => ({
  key: k,
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  ...mods,
});

describe('event limits from the event settings', () => {
  it.each([
    [{ max_words: 1000, chapter_limit: 3 }, 1000, 3],
    [{ max_words: '1500', chapter_limit: '3' }, 1500, 3],
    [{ max_words: 0, chapter_limit: 0 }, null, null],
    [{ max_words: -5, chapter_limit: 'abc' }, null, null],
    [{ max_words: null }, null, null],
    [{}, null, null],
  ])('%j gives a word cap of %s and a chapter limit of %s', (raw, cap, limit) => {
    const settings = normaliseEventSettings(raw);
    expect(eventWordCap(settings)).toBe(cap);
    expect(eventChapterLimit(settings)).toBe(limit);
  });

  it('a project without an event has no limits', () => {
    expect(eventWordCap(null)).toBeNull();
    expect(eventChapterLimit(undefined)).toBeNull();
  });

  it.each([
    [2, 3, false],
    [3, 3, true],
    [4, 3, true],
    [50, null, false],
  ])('%d chapters against a limit of %s: reached %s', (count, limit, reached) => {
    expect(chapterLimitReached(count, limit)).toBe(reached);
  });

  it.each([
    [999, 1000, false],
    [1000, 1000, true],
    [1200, null, false],
  ])('a total of %d against a cap of %s: reached %s', (total, cap, reached) => {
    expect(wordCapReached(total, cap)).toBe(reached);
  });
});

describe('key presses at and below the word cap', () => {
  const atCap = { editable: true, cap: 1000, total: 1000 };
  it.each([
    ['a letter', key('a'), false],
    ['a capital', key('Q'), false],
    ['a digit', key('7'), false],
    ['a space', key(' '), false],
    ['punctuation', key('.'), false],
    ['an emoji', key('😀'), false],
    ['Enter', key('Enter'), false],
    ['Backspace', key('Backspace'), true],
    ['Delete', key('Delete'), true],
    ['ArrowLeft', key('ArrowLeft'), true],
    ['ArrowDown', key('ArrowDown'), true],
    ['Home', key('Home'), true],
    ['PageDown', key('PageDown'), true],
    ['Escape', key('Escape'), true],
    ['Tab', key('Tab'), true],
    ['Ctrl+C', key('c', { ctrlKey: true }), true],
    ['Meta+Z', key('z', { metaKey: true }), true],
    ['Alt+letter', key('n', { altKey: true }), true],
    ['Shift alone', key('Shift'), true],
    ['F5', key('F5'), true],
    ['a key during composition', key('a', { isComposing: true }), true],
    ['the composition key', key('Process'), true],
  ])('at the cap, %s passes: %s', (_name, event, allowed) => {
    expect(keyAllowed(event, atCap)).toBe(allowed);
  });

  it.each([
    ['below the cap', { editable: true, cap: 1000, total: 999 }],
    ['without a cap', { editable: true, cap: null, total: 5000 }],
    ['on a read-only canvas', { editable: false, cap: 1000, total: 1000 }],
  ])('%s a letter passes', (_name, facts) => {
    expect(keyAllowed(key('a'), facts)).toBe(true);
  });
});

describe('pastes against the word cap', () => {
  it.each([
    ['two words at 999 of 1000', 'two words', 999, false],
    ['one word at 999 of 1000', 'one', 999, true],
    ['one word at the cap', 'one', 1000, false],
    ['blank text at the cap', '  \n\t ', 1000, true],
    ['three words that exactly fill the cap', 'a b c', 997, true],
    ['a pasted "<" hides no words', 'a < b c', 997, false],
  ])('%s passes: %s', (_name, text, total, allowed) => {
    expect(pasteAllowed(text, { editable: true, cap: 1000, total })).toBe(allowed);
  });

  it('without a cap anything passes; a read-only canvas takes nothing', () => {
    expect(pasteAllowed('many words here', { editable: true, cap: null, total: 9e9 })).toBe(true);
    expect(pasteAllowed('x', { editable: false, cap: null, total: 0 })).toBe(false);
  });

  it.each([
    ['', 0],
    ['one', 1],
    ['  two\n words ', 2],
    ['a&nbsp;b', 1],
    // A pasted "<" is text, not the start of a tag that swallows the rest.
    ['5 < 6', 3],
  ])('%j counts %d words', (text, n) => {
    expect(pastedWords(text)).toBe(n);
  });
});

describe('the input guard', () => {
  function guard(total: number, cap: number | null, editable = true) {
    const onRefused = vi.fn();
    const totalFn = vi.fn(() => total);
    const instance = createInputGuard({
      isEditable: () => editable,
      cap: () => cap,
      total: totalFn,
      onRefused,
    });
    return { instance, onRefused, totalFn };
  }

  it('tells the writer each time it refuses, and only then', () => {
    const { instance, onRefused } = guard(1000, 1000);
    expect(instance.allowKey(key('a'))).toBe(false);
    expect(instance.allowKey(key('ArrowLeft'))).toBe(true);
    expect(instance.allowPaste('two words')).toBe(false);
    expect(instance.allowPaste('')).toBe(true);
    expect(onRefused).toHaveBeenCalledTimes(2);
  });

  it('recounts at every check while a cap exists, and not at all without one', () => {
    const capped = guard(10, 1000);
    capped.instance.allowKey(key('a'));
    capped.instance.allowPaste('b');
    expect(capped.totalFn).toHaveBeenCalledTimes(2);
    const free = guard(10, null);
    free.instance.allowKey(key('a'));
    expect(free.totalFn).not.toHaveBeenCalled();
  });

  it('a paste on a read-only canvas is refused without the word-limit message', () => {
    const { instance, onRefused } = guard(0, null, false);
    expect(instance.allowPaste('text')).toBe(false);
    expect(onRefused).not.toHaveBeenCalled();
  });
});
