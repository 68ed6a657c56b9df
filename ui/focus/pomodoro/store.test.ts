import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { PomodoroMode } from './rules';

// The cloud as the store sees it: modes and one state row, held in memory.
const cloudRows = vi.hoisted(() => ({
  modes: [] as PomodoroMode[],
  state: null as Record<string, unknown> | null,
  saved: [] as Record<string, unknown>[],
  seedCalls: 0,
  failReorder: false,
  reorderCalls: 0,
  modeWrites: [] as object[],
  modeAnswers: [] as object[],
}));

vi.mock('./api', () => ({
  readModes: vi.fn(async () => ({ data: [...cloudRows.modes], error: null })),
  seedModes: vi.fn(async () => {
    cloudRows.seedCalls += 1;
    cloudRows.modes = [
      {
        id: 's0',
        name: 'Escritura',
        duration_minutes: 25,
        duration_seconds: 0,
        color: '#e11d48',
        sort_order: 0,
      },
      {
        id: 's1',
        name: 'Descanso corto',
        duration_minutes: 5,
        duration_seconds: 0,
        color: '#fb7185',
        sort_order: 1,
      },
      {
        id: 's2',
        name: 'Descanso largo',
        duration_minutes: 15,
        duration_seconds: 0,
        color: '#db2777',
        sort_order: 2,
      },
    ];
    return { data: [...cloudRows.modes], error: null };
  }),
  readState: vi.fn(async () => ({ data: cloudRows.state, error: null })),
  saveState: vi.fn(async (_cloud: unknown, row: Record<string, unknown>) => {
    cloudRows.saved.push(row);
    cloudRows.state = row;
    return { data: true, error: null };
  }),
  // Stored as sent, at a new version, unless a test says how the cloud answers.
  updateModeRow: vi.fn(async (_cloud: unknown, base: PomodoroMode, changes: object) => {
    cloudRows.modeWrites.push(changes);
    const planned = cloudRows.modeAnswers.shift();
    if (planned) return planned;
    return {
      kind: 'saved',
      mode: { ...base, ...changes, updated_at: `v${cloudRows.modeWrites.length + 1}` },
      data: true,
      error: null,
    };
  }),
  deleteModeRow: vi.fn(async () => ({ data: true, error: null })),
  insertMode: vi.fn(),
  reorderModeRows: vi.fn(async () => {
    cloudRows.reorderCalls += 1;
    return cloudRows.failReorder
      ? { data: null, error: { message: 'invalid_mode_order', code: '22023' } }
      : { data: true, error: null };
  }),
}));

const announced = vi.hoisted(() => [] as string[]);
vi.mock('./completion', () => ({
  announceCompletion: (name: string) => announced.push(name),
}));

const { usePomodoro } = await import('./store');
const { updateModeRow } = await import('./api');

const cloud = {} as SupabaseClient;
const T0 = Date.UTC(2026, 0, 5, 9, 0, 0);

const threeModes = (): PomodoroMode[] => [
  {
    id: 'w',
    name: 'Write',
    duration_minutes: 1,
    duration_seconds: 0,
    color: '#e11d48',
    sort_order: 0,
  },
  {
    id: 's',
    name: 'Short',
    duration_minutes: 0,
    duration_seconds: 30,
    color: '#fb7185',
    sort_order: 1,
  },
  {
    id: 'l',
    name: 'Long',
    duration_minutes: 2,
    duration_seconds: 0,
    color: '#db2777',
    sort_order: 2,
  },
];

async function signIn(state: Record<string, unknown> | null = null) {
  cloudRows.state = state;
  await usePomodoro.getState().fetchModes(cloud, 'u1');
  await usePomodoro.getState().fetchInitialState(cloud, 'u1');
}

const s = () => usePomodoro.getState();
const lastSaved = () => cloudRows.saved.at(-1);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
  cloudRows.modes = threeModes();
  cloudRows.state = null;
  cloudRows.saved = [];
  cloudRows.seedCalls = 0;
  cloudRows.failReorder = false;
  cloudRows.reorderCalls = 0;
  cloudRows.modeWrites = [];
  cloudRows.modeAnswers = [];
  announced.length = 0;
  usePomodoro.getState().resetStore();
  vi.mocked(updateModeRow).mockClear();
});

afterEach(() => {
  vi.useRealTimers();
});

describe('loading', () => {
  it('seeds a writer without modes and saves a first state row', async () => {
    cloudRows.modes = [];
    await signIn();
    expect(cloudRows.seedCalls).toBe(1);
    expect(s().modes.map((m) => m.name)).toEqual(['Escritura', 'Descanso corto', 'Descanso largo']);
    expect(s().currentModeId).toBe('s0');
    expect(s().timeLeft).toBe(1500);
    expect(lastSaved()).toMatchObject({ user_id: 'u1', current_mode_id: 's0', time_left: 1500 });
  });

  it.each([
    {
      name: 'running with 90 s left continues from 90 s',
      row: {
        current_mode_id: 'l',
        time_left: 120,
        is_running: true,
        sessions_completed: 4,
        end_timestamp: new Date(T0 + 90_000).toISOString(),
      },
      expected: {
        currentModeId: 'l',
        timeLeft: 90,
        isRunning: true,
        sessionsCompleted: 4,
        endTimestamp: T0 + 90_000,
      },
      announced: [] as string[],
    },
    {
      name: 'running past its end while closed completes on restore',
      row: {
        current_mode_id: 'l',
        time_left: 120,
        is_running: true,
        sessions_completed: 4,
        end_timestamp: new Date(T0 - 5_000).toISOString(),
      },
      expected: {
        currentModeId: 'w',
        timeLeft: 60,
        isRunning: false,
        sessionsCompleted: 5,
        endTimestamp: null,
      },
      announced: ['Long'],
    },
    {
      name: 'stopped part-way keeps its time',
      row: {
        current_mode_id: 's',
        time_left: 12,
        is_running: false,
        sessions_completed: 2.7,
        end_timestamp: null,
      },
      expected: {
        currentModeId: 's',
        timeLeft: 12,
        isRunning: false,
        sessionsCompleted: 2,
        endTimestamp: null,
      },
      announced: [],
    },
    {
      name: 'stopped with more than the mode holds is cut to the mode',
      row: {
        current_mode_id: 's',
        time_left: 999,
        is_running: false,
        sessions_completed: -3,
        end_timestamp: null,
      },
      expected: {
        currentModeId: 's',
        timeLeft: 30,
        isRunning: false,
        sessionsCompleted: 0,
        endTimestamp: null,
      },
      announced: [],
    },
    {
      name: 'an unknown mode falls back to the first',
      row: {
        current_mode_id: 'gone',
        time_left: 'x',
        is_running: false,
        sessions_completed: null,
        end_timestamp: null,
      },
      expected: {
        currentModeId: 'w',
        timeLeft: 60,
        isRunning: false,
        sessionsCompleted: 0,
        endTimestamp: null,
      },
      announced: [],
    },
  ])('$name', async ({ row, expected, announced: names }) => {
    await signIn({ user_id: 'u1', ...row });
    expect(s()).toMatchObject(expected);
    expect(announced).toEqual(names);
    if (names.length > 0) {
      expect(s().sessionEndToast?.name).toBe(names[0]);
      expect(lastSaved()).toMatchObject({
        current_mode_id: 'w',
        is_running: false,
        sessions_completed: 5,
      });
    }
  });
});

describe('running by the wall clock', () => {
  it('starts from the time left and saves the end instant', async () => {
    await signIn();
    s().startTimer();
    expect(s()).toMatchObject({ isRunning: true, endTimestamp: T0 + 60_000 });
    expect(lastSaved()).toMatchObject({
      is_running: true,
      end_timestamp: new Date(T0 + 60_000).toISOString(),
    });
  });

  it('shows the true time after ticks were held back, and saves nothing on ticks', async () => {
    await signIn();
    s().startTimer();
    const saves = cloudRows.saved.length;
    vi.setSystemTime(T0 + 41_300); // a background page got no ticks for 41 s
    s().tick();
    expect(s().timeLeft).toBe(19);
    expect(cloudRows.saved.length).toBe(saves);
  });

  it('pauses with the remaining time measured from the end instant', async () => {
    await signIn();
    s().startTimer();
    vi.setSystemTime(T0 + 25_500);
    s().pauseTimer();
    expect(s()).toMatchObject({ isRunning: false, endTimestamp: null, timeLeft: 35 });
    expect(lastSaved()).toMatchObject({ is_running: false, time_left: 35, end_timestamp: null });
    vi.setSystemTime(T0 + 100_000);
    s().startTimer();
    expect(s().endTimestamp).toBe(T0 + 135_000);
  });

  it('finishes an interval whose end passed before a pause', async () => {
    await signIn();
    s().startTimer();
    vi.setSystemTime(T0 + 70_000);
    s().pauseTimer();
    expect(s()).toMatchObject({ currentModeId: 's', timeLeft: 30, sessionsCompleted: 1 });
    expect(announced).toEqual(['Write']);
  });

  it('completes on the tick at the end and loads the next mode stopped', async () => {
    await signIn();
    s().startTimer();
    vi.advanceTimersByTime(59_000);
    s().tick();
    expect(s().timeLeft).toBe(1);
    vi.setSystemTime(T0 + 60_000);
    s().tick();
    expect(s()).toMatchObject({
      currentModeId: 's',
      timeLeft: 30,
      isRunning: false,
      endTimestamp: null,
      sessionsCompleted: 1,
    });
    expect(s().sessionEndToast).toEqual({ name: 'Write', at: T0 + 60_000 });
    expect(lastSaved()).toMatchObject({
      current_mode_id: 's',
      sessions_completed: 1,
      is_running: false,
    });
  });

  it('wraps from the last mode to the first', async () => {
    await signIn({
      user_id: 'u1',
      current_mode_id: 'l',
      time_left: 120,
      is_running: false,
      sessions_completed: 0,
    });
    s().startTimer();
    vi.setSystemTime(T0 + 120_000);
    s().tick();
    expect(s().currentModeId).toBe('w');
  });

  it('does not announce a mode without a name, but still counts it', async () => {
    cloudRows.modes[0]!.name = '';
    await signIn();
    s().startTimer();
    vi.setSystemTime(T0 + 60_000);
    s().tick();
    expect(s().sessionsCompleted).toBe(1);
    expect(announced).toEqual([]);
  });
});

describe('changing modes', () => {
  it('moves the end instant when the running mode is shortened below the time left', async () => {
    await signIn({
      user_id: 'u1',
      current_mode_id: 'l',
      time_left: 120,
      is_running: false,
      sessions_completed: 0,
    });
    s().startTimer();
    vi.setSystemTime(T0 + 10_000);
    await s().updateMode('l', { duration_minutes: '0', duration_seconds: '40' });
    expect(s()).toMatchObject({ isRunning: true, timeLeft: 40, endTimestamp: T0 + 50_000 });
    expect(lastSaved()).toMatchObject({ end_timestamp: new Date(T0 + 50_000).toISOString() });
  });

  it('keeps the end instant when the running mode grows', async () => {
    await signIn();
    s().startTimer();
    await s().updateMode('w', { duration_minutes: 10 });
    expect(s()).toMatchObject({ isRunning: true, endTimestamp: T0 + 60_000 });
  });

  it('gives a stopped current mode its new full length', async () => {
    await signIn();
    await s().updateMode('w', { duration_minutes: 0, duration_seconds: 0 });
    expect(s().modes[0]).toMatchObject({ duration_minutes: 0, duration_seconds: 1 });
    expect(s().timeLeft).toBe(1);
  });

  it('stops the timer when another mode is deleted while it runs', async () => {
    await signIn();
    s().startTimer();
    vi.setSystemTime(T0 + 5_000);
    await s().deleteMode('l');
    expect(s()).toMatchObject({
      currentModeId: 'w',
      isRunning: false,
      timeLeft: 60,
      endTimestamp: null,
    });
    expect(s().modes.map((m) => m.id)).toEqual(['w', 's']);
  });

  it('refuses to delete the last mode', async () => {
    cloudRows.modes = threeModes().slice(0, 1);
    await signIn();
    expect(await s().deleteMode('w')).toBe(false);
    expect(s().modes).toHaveLength(1);
  });

  it.each([
    { name: 'too short', ids: ['w', 's'] },
    { name: 'unknown id', ids: ['w', 's', 'x'] },
    { name: 'repeated id', ids: ['w', 'w', 's'] },
    { name: 'empty', ids: [] },
  ])('refuses an order that is $name without asking the cloud', async ({ ids }) => {
    await signIn();
    expect(await s().reorderModes(ids)).toBe(false);
    expect(cloudRows.reorderCalls).toBe(0);
  });

  it('applies a whole order, and keeps the old one when the cloud refuses', async () => {
    await signIn();
    expect(await s().reorderModes(['l', 'w', 's'])).toBe(true);
    expect(s().modes.map((m) => [m.id, m.sort_order])).toEqual([
      ['l', 0],
      ['w', 1],
      ['s', 2],
    ]);
    cloudRows.failReorder = true;
    expect(await s().reorderModes(['s', 'w', 'l'])).toBe(false);
    expect(s().modes.map((m) => m.id)).toEqual(['l', 'w', 's']);
  });

  it('switching resets to the chosen mode, also the current one', async () => {
    await signIn();
    s().startTimer();
    vi.setSystemTime(T0 + 20_000);
    s().switchMode('w');
    expect(s()).toMatchObject({ currentModeId: 'w', timeLeft: 60, isRunning: false });
  });
});

describe('saving a mode card', () => {
  const paused = {
    user_id: 'u1',
    current_mode_id: 'l',
    time_left: 50,
    is_running: false,
    sessions_completed: 0,
  };
  // A card sends every field it shows, changed or not.
  const card = (changes: Partial<Record<'name' | 'color', string>>) => ({
    name: 'Long',
    duration_minutes: '2',
    duration_seconds: '0',
    color: '#db2777',
    ...changes,
  });

  it.each([
    { name: 'a new name', edit: { name: ' Deep work ' }, sent: { name: 'Deep work' } },
    { name: 'a new colour', edit: { color: '#112233' }, sent: { color: '#112233' } },
    {
      name: 'both',
      edit: { name: 'Deep work', color: '#112233' },
      sent: { name: 'Deep work', color: '#112233' },
    },
  ])('with $name keeps a paused interval where it was and sends only that', async (c) => {
    cloudRows.modes = threeModes().map((m) => ({ ...m, updated_at: 'v1' }));
    await signIn(paused);
    const result = await s().updateMode('l', card(c.edit));
    expect(s()).toMatchObject({ currentModeId: 'l', timeLeft: 50, isRunning: false });
    expect(cloudRows.modeWrites).toEqual([c.sent]);
    expect(result).toEqual({ kind: 'saved' });
    expect(s().modes.find((m) => m.id === 'l')).toMatchObject({ ...c.sent, updated_at: 'v2' });
  });

  it('with nothing changed sends nothing', async () => {
    await signIn(paused);
    expect(await s().updateMode('l', card({}))).toEqual({ kind: 'saved' });
    expect(cloudRows.modeWrites).toEqual([]);
  });

  it('saved first in another window: takes that version, writes nothing, keeps the time', async () => {
    await signIn(paused);
    const theirs = { ...threeModes()[2]!, name: 'Their name', color: '#000000', updated_at: 'v9' };
    cloudRows.modeAnswers.push({ kind: 'changed', current: theirs });
    const result = await s().updateMode('l', card({ name: 'Mine' }));
    expect(result).toEqual({ kind: 'changed', current: theirs });
    expect(cloudRows.modeWrites).toHaveLength(1);
    expect(s().modes.find((m) => m.id === 'l')).toMatchObject({
      name: 'Their name',
      updated_at: 'v9',
    });
    expect(s().timeLeft).toBe(50);
  });

  it('moved in the list since the card was filled: written over the moved version', async () => {
    await signIn(paused);
    const base = { ...threeModes()[2]!, updated_at: 'v1' };
    cloudRows.modeAnswers.push({
      kind: 'changed',
      current: { ...base, sort_order: 0, updated_at: 'v5' },
    });
    expect(await s().updateMode('l', card({ name: 'Mine' }), base)).toEqual({ kind: 'saved' });
    const calls = vi.mocked(updateModeRow).mock.calls;
    expect(calls.map(([, loaded, changes]) => [loaded.updated_at, changes])).toEqual([
      ['v1', { name: 'Mine' }],
      ['v5', { name: 'Mine' }],
    ]);
  });

  it('deleted in another window: leaves the list and is never written back', async () => {
    await signIn(paused);
    cloudRows.modeAnswers.push({ kind: 'gone' });
    expect(await s().updateMode('l', card({ name: 'Mine' }))).toEqual({ kind: 'gone' });
    expect(s().modes.map((m) => m.id)).toEqual(['w', 's']);
    expect(s()).toMatchObject({ currentModeId: 'w', timeLeft: 60, isRunning: false });
    expect(lastSaved()).toMatchObject({ current_mode_id: 'w' });
  });

  it('refused: the list stays as stored and the failure is told', async () => {
    await signIn(paused);
    cloudRows.modeAnswers.push({ kind: 'failed', error: { message: 'offline', code: '' } });
    const result = await s().updateMode('l', card({ name: 'Mine' }));
    expect(result).toMatchObject({ kind: 'failed', error: { message: 'offline' } });
    expect(s().modes.find((m) => m.id === 'l')?.name).toBe('Long');
  });
});

it('sign-out empties the store but leaves the cloud row as last saved', async () => {
  await signIn();
  s().startTimer();
  s().resetStore();
  expect(s()).toMatchObject({ modes: [], currentUserId: null, isRunning: false, timeLeft: 1500 });
  expect(cloudRows.state).toMatchObject({ is_running: true });
});
