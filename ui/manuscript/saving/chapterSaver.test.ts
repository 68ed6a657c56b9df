import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createChapterSaver, type SaveAnswer, type SaveState } from './chapterSaver';
import { readRecovery, recoveryKey, type RecoveryStorage } from './recovery';

// A save function whose answers the test hands out one by one, so every
// interleaving of typing, timers and answers can be staged.
function fakeCloud() {
  const calls: { chapterId: string; html: string; answer(a: SaveAnswer | Error): void }[] = [];
  const save = vi.fn(
    (chapterId: string, html: string) =>
      new Promise<SaveAnswer>((resolve, reject) => {
        calls.push({
          chapterId,
          html,
          answer: (a) => (a instanceof Error ? reject(a) : resolve(a)),
        });
      }),
  );
  return { calls, save };
}

function memoryStorage(): RecoveryStorage & { data: Map<string, string> } {
  const data = new Map<string, string>();
  return {
    data,
    getItem: (k) => data.get(k) ?? null,
    setItem: (k, v) => void data.set(k, v),
    removeItem: (k) => void data.delete(k),
  };
}

const OK: SaveAnswer = { error: null };
const REFUSED: SaveAnswer = { error: { message: 'permission denied' } };

function setup() {
  const cloud = fakeCloud();
  const storage = memoryStorage();
  const states: [string, SaveState['kind']][] = [];
  const saved: [string, string][] = [];
  const stored: [string, string][] = [];
  const saver = createChapterSaver({
    save: cloud.save,
    userId: 'u1',
    storage,
    retryDelaysMs: [1000, 4000],
    onState: (id, s) => states.push([id, s.kind]),
    onSaved: (id, html) => saved.push([id, html]),
    onStored: (id, html) => stored.push([id, html]),
  });
  return { cloud, storage, states, saved, stored, saver };
}

// Lets resolved promises run their continuations.
const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('autosave', () => {
  it('sends one save with the latest text 500 ms after the last change', async () => {
    const { cloud, saver, states, storage } = setup();
    saver.open('c1');
    for (const text of ['<p>a</p>', '<p>ab</p>', '<p>abc</p>']) {
      saver.change(text);
      await vi.advanceTimersByTimeAsync(400);
    }
    expect(cloud.save).not.toHaveBeenCalled();
    await vi.advanceTimersByTimeAsync(100);
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>abc</p>']);
    expect(states.at(-1)).toEqual(['c1', 'saving']);
    // Until the cloud answers, the text lives in the recovery copy.
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>abc</p>');
    cloud.calls[0]!.answer(OK);
    await settle();
    expect(states.at(-1)).toEqual(['c1', 'saved']);
    expect(storage.data.has(recoveryKey('u1', 'c1'))).toBe(false);
    expect(saver.hasUnsaved()).toBe(false);
  });

  it('keeps the recovery copy when text changed while the save was under way, and sends the newer text after', async () => {
    const { cloud, saver, storage, saved } = setup();
    saver.open('c1');
    saver.change('<p>one</p>');
    await vi.advanceTimersByTimeAsync(500);
    saver.change('<p>one two</p>');
    cloud.calls[0]!.answer(OK);
    await settle();
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>one two</p>');
    expect(saver.hasUnsaved()).toBe(true);
    expect(saved).toEqual([['c1', '<p>one</p>']]);
    await vi.advanceTimersByTimeAsync(500);
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>one</p>', '<p>one two</p>']);
  });

  it('never has two saves of one chapter in flight: the second waits for the first', async () => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>old</p>');
    await vi.advanceTimersByTimeAsync(500);
    saver.change('<p>new</p>');
    await vi.advanceTimersByTimeAsync(500);
    expect(cloud.calls).toHaveLength(1);
    cloud.calls[0]!.answer(OK);
    await settle();
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>old</p>', '<p>new</p>']);
  });
});

describe('failed saves', () => {
  it.each([
    ['a refusal of the service', REFUSED, 'service'],
    ['a broken connection', new Error('fetch failed'), 'unexpected'],
  ] as const)('after %s the save is retried with growing pauses', async (_, failure, reason) => {
    const { cloud, saver, storage } = setup();
    const reported: SaveState[] = [];
    const s2 = createChapterSaver({
      save: cloud.save,
      userId: 'u1',
      storage,
      retryDelaysMs: [1000, 4000],
      onState: (_id, st) => reported.push(st),
    });
    saver.dispose();
    s2.open('c1');
    s2.change('<p>words</p>');
    await vi.advanceTimersByTimeAsync(500);
    cloud.calls[0]!.answer(failure);
    await settle();
    expect(reported.at(-1)).toMatchObject({ kind: 'failed', reason, retryInMs: 1000 });
    await vi.advanceTimersByTimeAsync(999);
    expect(cloud.calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(cloud.calls).toHaveLength(2);
    cloud.calls[1]!.answer(failure);
    await settle();
    expect(reported.at(-1)).toMatchObject({ kind: 'failed', retryInMs: 4000 });
    // The last pause repeats.
    await vi.advanceTimersByTimeAsync(4000);
    cloud.calls[2]!.answer(failure);
    await settle();
    expect(reported.at(-1)).toMatchObject({ kind: 'failed', retryInMs: 4000 });
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>words</p>');
    await vi.advanceTimersByTimeAsync(4000);
    cloud.calls[3]!.answer(OK);
    await settle();
    expect(reported.at(-1)).toEqual({ kind: 'saved' });
    expect(readRecovery(storage, 'u1', 'c1')).toBeNull();
    s2.dispose();
  });

  it('a new change replaces the pending retry with the normal pause', async () => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>a</p>');
    await vi.advanceTimersByTimeAsync(500);
    cloud.calls[0]!.answer(REFUSED);
    await settle();
    saver.change('<p>ab</p>');
    await vi.advanceTimersByTimeAsync(500);
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>a</p>', '<p>ab</p>']);
    await vi.advanceTimersByTimeAsync(5000);
    expect(cloud.calls).toHaveLength(2);
  });

  it('a chapter left after a failure keeps being retried, and its copy survives until one succeeds', async () => {
    const { cloud, saver, storage } = setup();
    saver.open('c1');
    saver.change('<p>a</p>');
    await vi.advanceTimersByTimeAsync(500);
    saver.open('c2');
    cloud.calls[0]!.answer(REFUSED);
    await settle();
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>a</p>');
    await vi.advanceTimersByTimeAsync(1000);
    expect(cloud.calls.map((c) => [c.chapterId, c.html])).toEqual([
      ['c1', '<p>a</p>'],
      ['c1', '<p>a</p>'],
    ]);
    cloud.calls[1]!.answer(OK);
    await settle();
    expect(readRecovery(storage, 'u1', 'c1')).toBeNull();
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cloud.calls).toHaveLength(2);
  });
});

describe('flush', () => {
  it('sends pending text at once and tells whether the cloud confirmed it', async () => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>x</p>');
    const done = saver.flush();
    await settle();
    expect(cloud.calls).toHaveLength(1);
    cloud.calls[0]!.answer(OK);
    await expect(done).resolves.toBe(true);
    // Nothing pending: nothing sent, and the answer is yes.
    await expect(saver.flush()).resolves.toBe(true);
    expect(cloud.calls).toHaveLength(1);
  });

  it('answers no on a refusal, so the writer is kept on the chapter', async () => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>x</p>');
    const done = saver.flush();
    await settle();
    cloud.calls[0]!.answer(REFUSED);
    await expect(done).resolves.toBe(false);
    expect(saver.hasUnsaved()).toBe(true);
  });

  it('gives up waiting after the bound but the text stays for recovery', async () => {
    const { cloud, saver, storage } = setup();
    saver.open('c1');
    saver.change('<p>late</p>');
    const done = saver.flush(2000);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(done).resolves.toBe(false);
    expect(cloud.calls).toHaveLength(1);
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>late</p>');
  });

  it('dispose sends what is pending in every chapter one last time', async () => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>first</p>');
    saver.open('c2'); // left without a flush: sent in the background
    saver.change('<p>second</p>');
    saver.dispose();
    await settle();
    expect(cloud.calls.map((c) => [c.chapterId, c.html])).toEqual([
      ['c1', '<p>first</p>'],
      ['c2', '<p>second</p>'],
    ]);
    saver.change('<p>ignored</p>');
    await vi.advanceTimersByTimeAsync(1000);
    expect(cloud.calls).toHaveLength(2);
  });
});

describe('answers for a chapter no longer open', () => {
  it('update nothing on screen but still clear the recovery copy and reach the records', async () => {
    const { cloud, saver, states, saved, stored, storage } = setup();
    saver.open('c1');
    saver.change('<p>a</p>');
    await vi.advanceTimersByTimeAsync(500);
    saver.open('c2');
    const before = states.length;
    expect(saver.unconfirmed('c1')).toBe('<p>a</p>');
    cloud.calls[0]!.answer(OK);
    await settle();
    expect(saved).toEqual([]);
    expect(states.slice(before)).toEqual([]);
    // The chapter list must hold this text, or reopening shows the old one.
    expect(stored).toEqual([['c1', '<p>a</p>']]);
    expect(saver.unconfirmed('c1')).toBeNull();
    expect(readRecovery(storage, 'u1', 'c1')).toBeNull();
  });

  it('a timer started in one chapter never saves after the switch (flush owns that)', async () => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>a</p>');
    saver.cancel();
    await vi.advanceTimersByTimeAsync(1000);
    expect(cloud.calls).toHaveLength(0);
    expect(saver.hasUnsaved()).toBe(true);
  });
});

describe('recovery copies', () => {
  it('are kept per writer and chapter and ignore damaged entries', () => {
    const storage = memoryStorage();
    storage.setItem(recoveryKey('u1', 'c1'), JSON.stringify({ html: '<p>a</p>', changedAt: 5 }));
    storage.setItem(recoveryKey('u1', 'c2'), '{not json');
    storage.setItem(recoveryKey('u1', 'c3'), JSON.stringify({ html: 3 }));
    expect(readRecovery(storage, 'u1', 'c1')).toEqual({
      chapterId: 'c1',
      html: '<p>a</p>',
      changedAt: 5,
    });
    expect(readRecovery(storage, 'u2', 'c1')).toBeNull();
    expect(readRecovery(storage, 'u1', 'c2')).toBeNull();
    expect(readRecovery(storage, 'u1', 'c3')).toBeNull();
  });

  it('discard forgets the pending text and its copy', async () => {
    const { cloud, saver, storage } = setup();
    saver.open('c1');
    saver.change('<p>a</p>');
    saver.discard('c1');
    await vi.advanceTimersByTimeAsync(1000);
    expect(cloud.calls).toHaveLength(0);
    expect(readRecovery(storage, 'u1', 'c1')).toBeNull();
  });

  it('a failing storage does not stop the save', async () => {
    const cloud = fakeCloud();
    const broken: RecoveryStorage = {
      getItem: () => null,
      setItem: () => {
        throw new Error('quota');
      },
      removeItem: () => undefined,
    };
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const saver = createChapterSaver({ save: cloud.save, userId: 'u1', storage: broken });
    saver.open('c1');
    saver.change('<p>a</p>');
    await vi.advanceTimersByTimeAsync(500);
    expect(cloud.calls).toHaveLength(1);
  });
});

describe('text handed over as a reader', () => {
  // A reader stands for the editor's document: it counts how often the
  // (expensive) serialisation really happens.
  function reader(html: string) {
    const read = vi.fn(() => html);
    return read;
  }

  it('reads nothing while the writer types and reads the last change once when saving', async () => {
    const { cloud, saver, storage } = setup();
    saver.open('c1');
    const readers = ['<p>a</p>', '<p>ab</p>', '<p>abc</p>'].map(reader);
    for (const read of readers) {
      saver.change(read);
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(readers.map((r) => r.mock.calls.length)).toEqual([0, 0, 0]);
    await vi.advanceTimersByTimeAsync(400);
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>abc</p>']);
    // Sent and copied locally from one reading.
    expect(readers.map((r) => r.mock.calls.length)).toEqual([0, 0, 1]);
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>abc</p>');
  });

  it('keeps the local copy current during a long run of typing without a pause', async () => {
    const { cloud, saver, storage } = setup();
    saver.open('c1');
    for (let i = 1; i <= 60; i += 1) {
      saver.change(reader(`<p>${i}</p>`));
      await vi.advanceTimersByTimeAsync(100);
    }
    expect(cloud.calls).toHaveLength(0);
    // One copy each time the longest wait passed: the newest text at that moment.
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>50</p>');
  });

  it('keepLocally writes every unconfirmed text at once, for a closing page', async () => {
    const { saver, storage } = setup();
    saver.open('c1');
    saver.change(reader('<p>first</p>'));
    saver.open('c2');
    saver.change(reader('<p>second</p>'));
    saver.keepLocally();
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>first</p>');
    expect(readRecovery(storage, 'u1', 'c2')?.html).toBe('<p>second</p>');
  });
});

describe('a flush bounded in time', () => {
  it.each([
    { answer: OK, expected: 'saved' },
    { answer: REFUSED, expected: 'failed' },
    { answer: null, expected: 'timedOut' },
  ] as const)('ends as $expected', async ({ answer, expected }) => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>x</p>');
    const done = saver.flushOutcome(3000);
    await settle();
    if (answer) cloud.calls[0]!.answer(answer);
    await vi.advanceTimersByTimeAsync(3000);
    await expect(done).resolves.toBe(expected);
  });

  it('a hung save lets the writer move on; when it fails later the retry goes on', async () => {
    const { cloud, saver, storage } = setup();
    saver.open('c1');
    saver.change('<p>typed</p>');
    const done = saver.flushOutcome(3000);
    await vi.advanceTimersByTimeAsync(3000);
    await expect(done).resolves.toBe('timedOut');
    saver.open('c2');
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>typed</p>');
    cloud.calls[0]!.answer(new Error('network down'));
    await settle();
    await vi.advanceTimersByTimeAsync(1000);
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>typed</p>', '<p>typed</p>']);
  });
});

describe('a deliberate write (restore, replace)', () => {
  it('waits for a save under way, so the older text can never land after it', async () => {
    const { cloud, saver, stored } = setup();
    saver.open('c1');
    saver.change('<p>old</p>');
    await vi.advanceTimersByTimeAsync(500);
    expect(cloud.calls).toHaveLength(1);
    const written = saver.write('c1', '<p>restored</p>', 5000);
    await settle();
    // Nothing goes out beside the old save.
    expect(cloud.calls).toHaveLength(1);
    cloud.calls[0]!.answer(OK);
    await settle();
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>old</p>', '<p>restored</p>']);
    cloud.calls[1]!.answer(OK);
    await expect(written).resolves.toBe(true);
    expect(stored.at(-1)).toEqual(['c1', '<p>restored</p>']);
    // The typed text was superseded: nothing else is sent later.
    await vi.advanceTimersByTimeAsync(60_000);
    expect(cloud.calls).toHaveLength(2);
    expect(saver.hasUnsaved()).toBe(false);
  });

  it('a refused write gives the typed text back to the saver and keeps its copy', async () => {
    const { cloud, saver, storage } = setup();
    saver.open('c1');
    saver.change('<p>typed</p>');
    await vi.advanceTimersByTimeAsync(5000);
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>typed</p>');
    cloud.calls[0]!.answer(REFUSED);
    await settle();
    const written = saver.write('c1', '<p>replaced</p>');
    await settle();
    cloud.calls.at(-1)!.answer(REFUSED);
    await expect(written).resolves.toBe(false);
    expect(saver.unconfirmed('c1')).toBe('<p>typed</p>');
    expect(readRecovery(storage, 'u1', 'c1')?.html).toBe('<p>typed</p>');
  });

  it('gives up when the earlier save does not end in time, sending nothing', async () => {
    const { cloud, saver } = setup();
    saver.open('c1');
    saver.change('<p>old</p>');
    await vi.advanceTimersByTimeAsync(500);
    const written = saver.write('c1', '<p>new</p>', 2000);
    await vi.advanceTimersByTimeAsync(2000);
    await expect(written).resolves.toBe(false);
    expect(cloud.calls.map((c) => c.html)).toEqual(['<p>old</p>']);
    expect(saver.unconfirmed('c1')).toBe('<p>old</p>');
  });
});
