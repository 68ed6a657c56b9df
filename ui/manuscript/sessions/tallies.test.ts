import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { CloudAnswer, TallyRow } from './api';
import { createTallyLogger, localDate, type MarkStore } from './tallies';

function memoryMarks(
  initial: Record<string, number> = {},
): MarkStore & { marks: Record<string, number> } {
  const store = {
    marks: { ...initial },
    read: () => ({ ...store.marks }),
    write: (m: Record<string, number>) => void (store.marks = { ...m }),
  };
  return store;
}

function setup(options: { marks?: Record<string, number>; session?: () => string } = {}) {
  let day = '2026-05-01';
  const sent: (TallyRow & { userId: string })[] = [];
  let refuse = false;
  const session = options.session ?? (() => 'u1');
  const insert = vi.fn(async (row: TallyRow, userId: string): Promise<CloudAnswer> => {
    if (session() !== userId) return { error: { message: 'another writer', code: 'other_writer' } };
    if (refuse) return { error: { message: 'down' } };
    sent.push({ ...row, userId });
    return { error: null };
  });
  const marks = memoryMarks(options.marks);
  const flushed = vi.fn();
  const logger = createTallyLogger({
    insert,
    marks,
    today: () => day,
    onFlushed: flushed,
    retryDelaysMs: [1000, 5000],
  });
  return {
    logger,
    sent,
    marks,
    insert,
    flushed,
    setDay: (d: string) => (day = d),
    setRefuse: (r: boolean) => (refuse = r),
    type: (chapterId: string, words: number, userId = 'u1') =>
      logger.record({ projectId: 'p1', userId, chapterId, words }),
  };
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('counting words written', () => {
  it.each([
    { name: 'a gain over the mark', mark: 100, counts: [105], logged: 5 },
    {
      name: 'deleting then retyping to the same count',
      mark: 100,
      counts: [105, 85, 105],
      logged: 5,
    },
    { name: 'only deleting', mark: 100, counts: [90, 80], logged: 0 },
    { name: 'a new chapter', mark: undefined, counts: [3, 7], logged: 7 },
  ])('$name logs $logged', async ({ mark, counts, logged }) => {
    const { logger, sent, type } = setup({ marks: mark === undefined ? {} : { c1: mark } });
    for (const count of counts) type('c1', count);
    await logger.flush();
    expect(sent.reduce((sum, row) => sum + row.words, 0)).toBe(logged);
  });

  it('loaded text raises the mark without counting', async () => {
    const { logger, sent, type, marks } = setup();
    logger.seed('c1', 500);
    logger.seed('c1', 300);
    expect(marks.marks.c1).toBe(500);
    type('c1', 502);
    await logger.flush();
    expect(sent.map((r) => r.words)).toEqual([2]);
  });
});

describe('pending tallies', () => {
  it('go out 4 s after the last gain, one row per chapter', async () => {
    const { sent, type, flushed } = setup();
    type('c1', 10);
    await vi.advanceTimersByTimeAsync(3000);
    type('c2', 4);
    await vi.advanceTimersByTimeAsync(3999);
    expect(sent).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.map((r) => [r.chapterId, r.words])).toEqual([
      ['c1', 10],
      ['c2', 4],
    ]);
    expect(flushed).toHaveBeenCalledTimes(1);
  });

  it('keep the day the words were typed, across midnight', async () => {
    const { logger, sent, type, setDay } = setup();
    type('c1', 10);
    setDay('2026-05-02');
    type('c1', 15);
    await logger.flush();
    expect(sent.map((r) => [r.sessionDate, r.words])).toEqual([
      ['2026-05-01', 10],
      ['2026-05-02', 5],
    ]);
  });

  it('belong to the writer who typed them, never to the next one signed in', async () => {
    let signedIn = 'u1';
    const { logger, sent, type } = setup({ session: () => signedIn });
    type('c1', 10, 'u1');
    signedIn = 'u2';
    await logger.flush();
    expect(sent).toEqual([]);
    expect(logger.pending('u1').size).toBe(1);
    type('c2', 3, 'u2');
    await logger.flush('u2');
    expect(sent.map((r) => [r.userId, r.chapterId])).toEqual([['u2', 'c2']]);
    // The first writer's words wait, unretried, until their session is back.
    await vi.advanceTimersByTimeAsync(60_000);
    expect(sent).toHaveLength(1);
    signedIn = 'u1';
    await logger.flush('u1');
    expect(sent.map((r) => [r.userId, r.chapterId, r.words])).toContainEqual(['u1', 'c1', 10]);
  });

  it('a refused tally is retried with growing pauses until it gets through', async () => {
    const { sent, type, setRefuse, insert } = setup();
    setRefuse(true);
    type('c1', 10);
    await vi.advanceTimersByTimeAsync(4000);
    expect(insert).toHaveBeenCalledTimes(1);
    await vi.advanceTimersByTimeAsync(1000);
    expect(insert).toHaveBeenCalledTimes(2);
    await vi.advanceTimersByTimeAsync(4999);
    expect(insert).toHaveBeenCalledTimes(2);
    setRefuse(false);
    await vi.advanceTimersByTimeAsync(1);
    expect(sent.map((r) => r.words)).toEqual([10]);
  });
});

describe('a tally whose chapter is gone', () => {
  it('is stored without the chapter instead of being retried forever', async () => {
    const { logger, sent, type, insert } = setup();
    // The service refuses a reference to a deleted chapter with the foreign key's code.
    const plain = insert.getMockImplementation()!;
    insert.mockImplementation(async (row, userId) =>
      row.chapterId === 'deleted'
        ? { error: { message: 'violates foreign key constraint', code: '23503' } }
        : plain(row, userId),
    );
    type('deleted', 12);
    type('c2', 4);
    expect(await logger.flush()).toBe(true);
    expect(sent.map((r) => [r.chapterId, r.words])).toEqual([
      [null, 12],
      ['c2', 4],
    ]);
    expect(logger.pending('u1').size).toBe(0);
    const calls = insert.mock.calls.length;
    await vi.advanceTimersByTimeAsync(120_000);
    expect(insert.mock.calls.length).toBe(calls);
  });

  it('is kept for later when even the row without the chapter is refused', async () => {
    const { logger, sent, insert } = setup();
    insert.mockImplementation(async () => ({
      error: { message: 'violates foreign key constraint', code: '23503' },
    }));
    logger.record({ projectId: 'p1', userId: 'u1', chapterId: 'deleted', words: 7 });
    expect(await logger.flush()).toBe(false);
    expect(sent).toEqual([]);
    expect([...logger.pending('u1').values()]).toEqual([7]);
  });
});

describe('the local day', () => {
  it('is the calendar day where the writer is', () => {
    expect(localDate(new Date(2026, 0, 31, 23, 59))).toBe('2026-01-31');
    expect(localDate(new Date(2026, 1, 1, 0, 0))).toBe('2026-02-01');
  });
});
