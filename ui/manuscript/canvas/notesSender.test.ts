import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { draftStore } from '../../foundation/edits/drafts';
import type { RecordsResult } from '../records/types';
import {
  createNotesSender,
  flushAllNotes,
  NOTES_RETRY_MS,
  recoveredNotes,
  type NotesCopy,
} from './notesSender';
import { memoryStorage } from '../../foundation/edits/testing/memoryStorage';

const isCopy = (value: unknown): value is NotesCopy => typeof value === 'object' && value !== null;
const OK: RecordsResult<null> = { data: null, error: null };
const DOWN: RecordsResult<null> = { data: null, error: { message: 'offline', code: '' } };

/** A save whose answers the test hands out one by one. */
function heldSave() {
  const calls: Array<{ target: string; text: string; answer(result: RecordsResult<null>): void }> =
    [];
  const save = (target: string, text: string) =>
    new Promise<RecordsResult<null>>((resolve) => calls.push({ target, text, answer: resolve }));
  return { save, calls };
}

describe('the notes sender', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('never lets an older text land after a newer one, and sends only the newest waiting', async () => {
    const { save, calls } = heldSave();
    const sender = createNotesSender({
      kind: 'project',
      userId: 'ana',
      save,
      copies: draftStore('notes', isCopy, memoryStorage()),
    });
    sender.send('p1', 'a', '');
    sender.send('p1', 'ab', '');
    sender.send('p1', 'abc', '');
    expect(calls.map((c) => c.text)).toEqual(['a']);
    calls[0]?.answer(OK);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls.map((c) => c.text)).toEqual(['a', 'abc']);
    calls[1]?.answer(OK);
    await vi.advanceTimersByTimeAsync(0);
    expect(sender.pending()).toBe(false);
  });

  it('keeps a failed text in the local copy, says so, retries, and forgets the copy once stored', async () => {
    const { save, calls } = heldSave();
    const copies = draftStore('notes', isCopy, memoryStorage());
    const failing: boolean[] = [];
    const sender = createNotesSender({
      kind: 'chapter',
      userId: 'ana',
      save,
      copies,
      onFailing: (value) => failing.push(value),
    });
    sender.send('c1', 'plot twist', 'old');
    calls[0]?.answer(DOWN);
    await vi.advanceTimersByTimeAsync(0);
    expect(failing.at(-1)).toBe(true);
    expect(copies.read('ana', 'chapter:c1')?.value).toEqual({ text: 'plot twist', base: 'old' });

    await vi.advanceTimersByTimeAsync(NOTES_RETRY_MS[0]);
    expect(calls.map((c) => c.text)).toEqual(['plot twist', 'plot twist']);
    calls[1]?.answer(OK);
    await vi.advanceTimersByTimeAsync(0);
    expect(failing.at(-1)).toBe(false);
    expect(copies.read('ana', 'chapter:c1')).toBeNull();
  });

  it('a flush before sign-out sends a failed text at once, even from a closed canvas', async () => {
    const { save, calls } = heldSave();
    const sender = createNotesSender({
      kind: 'project',
      userId: 'ana',
      save,
      copies: draftStore('notes', isCopy, memoryStorage()),
    });
    sender.send('p1', 'last words', '');
    calls[0]?.answer(DOWN);
    await vi.advanceTimersByTimeAsync(0);
    sender.dispose();

    const flushing = flushAllNotes(3000);
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(2);
    calls[1]?.answer(OK);
    await expect(flushing).resolves.toBe(true);
  });
});

describe('notes found on this device and never sent', () => {
  it.each<[string, string, NotesCopy | null, string | null]>([
    ['no copy', 'cloud', null, null],
    ['a copy of what the cloud has', 'same', { text: 'same', base: 'older' }, null],
    [
      'a copy begun from what the cloud still has',
      'v1',
      { text: 'v1 and more', base: 'v1' },
      'v1 and more',
    ],
    [
      'a copy while the cloud changed too: both are kept',
      'theirs',
      { text: 'mine', base: 'v1' },
      'theirs\n\nmine',
    ],
    [
      'a copy the cloud already holds within its text',
      'theirs then mine',
      { text: 'mine', base: 'v1' },
      null,
    ],
  ])('%s', (_case, cloudText, copy, shown) => {
    expect(recoveredNotes(cloudText, copy)).toBe(shown);
  });
});
