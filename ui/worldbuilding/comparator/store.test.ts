import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ComparatorWrite } from './api';
import { EMPTY_FORM, formAfterSave, formOf, useComparator } from './store';
import type { ComparatorCharacter } from './types';

// The cloud as the store sees it: answers the tests line up, one per call.
const answers = vi.hoisted(() => ({
  loads: [] as unknown[],
  updates: [] as unknown[],
}));
vi.mock('./api', async (original) => ({
  ...(await original<typeof import('./api')>()),
  loadComparatorCharacters: vi.fn(async () => answers.loads.shift()),
  updateLoadedComparatorCharacter: vi.fn(async () => answers.updates.shift()),
}));

const cloud = {} as SupabaseClient;
const figure = (id: string, fields: Partial<ComparatorCharacter> = {}): ComparatorCharacter => ({
  id,
  project_id: 'p1',
  user_id: 'u1',
  name: id,
  height: 170,
  color: '#7c3aed',
  gender: 'male',
  created_at: '2026-01-01T00:00:00Z',
  updated_at: '2026-01-01T00:00:00Z',
  ...fields,
});
const offline = { data: null, error: { message: 'Failed to fetch', code: '' } };
const s = () => useComparator.getState();

beforeEach(() => {
  vi.spyOn(console, 'error').mockImplementation(() => undefined);
  s().reset();
  answers.loads = [];
  answers.updates = [];
});
afterEach(() => vi.restoreAllMocks());

describe('reloading the figures', () => {
  it.each([
    { name: 'the same project keeps the figures it had', second: 'p1', after: ['a', 'b'] },
    { name: 'another project shows none of the first one’s', second: 'p2', after: [] },
  ])('a failed reload of $name', async ({ second, after }) => {
    answers.loads.push({ data: [figure('a'), figure('b')], error: null }, offline);
    await s().load(cloud, 'p1');
    const error = await s().load(cloud, second);
    expect(error).toEqual(offline.error);
    expect(s().characters.map((c) => c.id)).toEqual(after);
    expect(s().loading).toBe(false);
  });
});

describe('saving a loaded figure', () => {
  beforeEach(async () => {
    answers.loads.push({ data: [figure('a'), figure('b')], error: null });
    await s().load(cloud, 'p1');
  });
  const fields = { name: 'Aelin', height: 180, color: '#7c3aed', gender: 'female' as const };

  it.each([
    {
      name: 'stored: the list shows the stored figure',
      result: { kind: 'saved', row: figure('a', { name: 'Aelin', updated_at: 'v2' }) },
      list: [
        ['a', 'Aelin'],
        ['b', 'b'],
      ],
    },
    {
      name: 'changed elsewhere: the list shows their version',
      result: { kind: 'changed', current: figure('a', { name: 'Theirs', updated_at: 'v9' }) },
      list: [
        ['a', 'Theirs'],
        ['b', 'b'],
      ],
    },
    { name: 'deleted elsewhere: it leaves the list', result: { kind: 'gone' }, list: [['b', 'b']] },
    {
      name: 'failed: the list stays as it was',
      result: { kind: 'failed', error: offline.error },
      list: [
        ['a', 'a'],
        ['b', 'b'],
      ],
    },
  ])('$name', async ({ result, list }) => {
    answers.updates.push(result);
    expect(await s().update(cloud, figure('a'), fields)).toEqual(result);
    expect(s().characters.map((c) => [c.id, c.name])).toEqual(list);
  });
});

describe('the form after a submit', () => {
  const loaded = figure('a', { name: 'Aelin', height: 170, color: '#111111' });
  const sent = { ...formOf(loaded), name: 'Aelin Galathynius' };
  const stored = figure('a', { name: 'Aelin Galathynius', color: '#111111', updated_at: 'v2' });

  it.each<{
    name: string;
    onScreen: typeof sent;
    editing: ComparatorCharacter | null;
    result: ComparatorWrite;
    expected: ReturnType<typeof formAfterSave>;
  }>([
    {
      name: 'all of it stored: the form is free for the next figure',
      onScreen: sent,
      editing: loaded,
      result: { kind: 'saved', row: stored },
      expected: { form: EMPTY_FORM, editing: null, notice: null },
    },
    {
      name: 'typed on during the save: that stays, unsaved, editing the stored figure',
      onScreen: { ...sent, height: '185' },
      editing: loaded,
      result: { kind: 'saved', row: stored },
      expected: { form: { ...sent, height: '185' }, editing: stored, notice: null },
    },
    {
      name: 'a new figure typed on during its add: the later typing edits the new figure',
      onScreen: { ...sent, color: '#222222' },
      editing: null,
      result: { kind: 'saved', row: stored },
      expected: { form: { ...sent, color: '#222222' }, editing: stored, notice: null },
    },
    {
      name: 'changed elsewhere: their version with the writer’s change on top',
      onScreen: sent,
      editing: loaded,
      result: {
        kind: 'changed',
        current: figure('a', { name: 'Aelin', height: 200, color: '#111111', updated_at: 'v9' }),
      },
      expected: {
        form: { ...sent, height: '200' },
        editing: figure('a', { name: 'Aelin', height: 200, color: '#111111', updated_at: 'v9' }),
        notice: { kind: 'changed' },
      },
    },
    {
      name: 'deleted elsewhere: the values stay, for a new figure only if the writer adds it',
      onScreen: sent,
      editing: loaded,
      result: { kind: 'gone' },
      expected: { form: sent, editing: null, notice: { kind: 'gone' } },
    },
    {
      name: 'failed: the values stay, still over the version they were loaded from',
      onScreen: { ...sent, height: '185' },
      editing: loaded,
      result: { kind: 'failed', error: offline.error },
      expected: {
        form: { ...sent, height: '185' },
        editing: loaded,
        notice: { kind: 'failed', error: offline.error },
      },
    },
  ])('$name', ({ onScreen, editing, result, expected }) => {
    expect(formAfterSave(sent, onScreen, editing, result)).toEqual(expected);
  });
});
