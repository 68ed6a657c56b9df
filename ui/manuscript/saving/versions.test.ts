import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createVersionKeeper, VERSION_INTERVAL_MS, type VersionAnswer } from './versions';

const MINUTE = 60_000;

function setup(answer: () => VersionAnswer = () => ({ error: null })) {
  let clock = 0;
  let editable = true;
  const stored: [string, string][] = [];
  const insert = vi.fn(async (id: string, content: string) => {
    const a = answer();
    if (!a.error) stored.push([id, content]);
    return a;
  });
  const keeper = createVersionKeeper({ insert, isEditable: () => editable, now: () => clock });
  return {
    keeper,
    insert,
    stored,
    advance: (ms: number) => (clock += ms),
    setEditable: (value: boolean) => (editable = value),
  };
}

beforeEach(() => void vi.spyOn(console, 'error').mockImplementation(() => undefined));
afterEach(() => vi.restoreAllMocks());

describe('version snapshots', () => {
  it('a chapter opened and left unchanged gets no version; one changed letter gets one', async () => {
    const { keeper, stored } = setup();
    keeper.markOpened('c1', '<h1>T</h1><p>a</p>');
    await keeper.snapshotOnClose('c1', '<h1>T</h1><p>a</p>');
    expect(stored).toEqual([]);
    keeper.markOpened('c1', '<h1>T</h1><p>a</p>');
    await keeper.snapshotOnClose('c1', '<h1>T</h1><p>ab</p>');
    expect(stored).toEqual([['c1', '<h1>T</h1><p>ab</p>']]);
  });

  it('forty minutes of writing give versions at the first change after 15 and 30 minutes, plus one on leaving', async () => {
    const { keeper, stored, advance } = setup();
    keeper.markOpened('c1', '<p></p>');
    const times: number[] = [];
    let elapsed = 0;
    for (let minute = 1; minute <= 40; minute += 1) {
      advance(MINUTE);
      elapsed += MINUTE;
      const before = stored.length;
      await keeper.trackActivity('c1', `<p>${minute}</p>`);
      if (stored.length > before) times.push(elapsed / MINUTE);
    }
    expect(times).toEqual([15, 30]);
    await keeper.snapshotOnClose('c1', '<p>40 and a bit</p>');
    expect(stored).toHaveLength(3);
  });

  it('a failed insert changes nothing, so the next trigger tries again', async () => {
    let fail = true;
    const { keeper, stored, insert, advance } = setup(() =>
      fail ? { error: { message: 'offline' } } : { error: null },
    );
    keeper.markOpened('c1', '<p>a</p>');
    advance(VERSION_INTERVAL_MS);
    await keeper.trackActivity('c1', '<p>ab</p>');
    expect(stored).toEqual([]);
    fail = false;
    await keeper.trackActivity('c1', '<p>ab</p>');
    expect(stored).toEqual([['c1', '<p>ab</p>']]);
    expect(insert).toHaveBeenCalledTimes(2);
  });

  it('stores nothing while the canvas is read-only', async () => {
    const { keeper, insert, setEditable } = setup();
    setEditable(false);
    keeper.markOpened('c1', '<p>a</p>');
    await keeper.snapshotOnClose('c1', '<p>changed</p>');
    expect(insert).not.toHaveBeenCalled();
  });

  it('two triggers at once store the text once', async () => {
    const { keeper, stored } = setup();
    keeper.markOpened('c1', '<p>a</p>');
    await Promise.all([
      keeper.snapshotOnClose('c1', '<p>b</p>'),
      keeper.snapshotOnClose('c1', '<p>b</p>'),
    ]);
    expect(stored).toEqual([['c1', '<p>b</p>']]);
  });
});

describe('a snapshot while another is being written', () => {
  it('the closing version waits for the interval one instead of being skipped', async () => {
    const releases: (() => void)[] = [];
    const stored: string[] = [];
    let clock = 0;
    const keeper = createVersionKeeper({
      isEditable: () => true,
      now: () => clock,
      insert: (_id, content) =>
        new Promise<VersionAnswer>((resolve) => {
          releases.push(() => {
            stored.push(content);
            resolve({ error: null });
          });
        }),
    });
    keeper.markOpened('c1', '<p>a</p>');
    clock += VERSION_INTERVAL_MS;
    const interval = keeper.trackActivity('c1', '<p>ab</p>');
    const closing = keeper.snapshotOnClose('c1', '<p>abc</p>');
    await vi.waitFor(() => expect(releases).toHaveLength(1));
    releases[0]!();
    await interval;
    await vi.waitFor(() => expect(releases).toHaveLength(2));
    releases[1]!();
    await closing;
    expect(stored).toEqual(['<p>ab</p>', '<p>abc</p>']);
  });
});

describe('text handed over as a reader', () => {
  it('is read only once a span has passed', async () => {
    const { keeper, stored, advance } = setup();
    keeper.markOpened('c1', '<p></p>');
    const early = vi.fn(() => '<p>early</p>');
    await keeper.trackActivity('c1', early);
    expect(early).not.toHaveBeenCalled();
    advance(VERSION_INTERVAL_MS);
    const late = vi.fn(() => '<p>late</p>');
    await keeper.trackActivity('c1', late);
    expect(late).toHaveBeenCalledTimes(1);
    expect(stored).toEqual([['c1', '<p>late</p>']]);
  });
});
