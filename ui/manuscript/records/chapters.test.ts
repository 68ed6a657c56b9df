import type { SupabaseClient } from '@supabase/supabase-js';
import { describe, expect, it } from 'vitest';
import {
  appendedPositions,
  createChapter,
  createChapters,
  deleteChapter,
  fetchChapterContents,
  fetchChapterSummaries,
  fetchChaptersForExport,
  fetchHighestChapterIndex,
  fetchProjectChapters,
  renameChapter,
  saveChapterContent,
  saveChapterNotes,
  setChapterPosition,
  setChapterStatus,
  toChapterRecord,
  toChapterRecords,
} from './chapters';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud';
import { fakeClient, type RecordedCall } from './testing/fakeClient';

const base = { filters: [], order: [] };
const newChapter = {
  project_id: 'p1',
  title: 'One',
  content: '',
  order_index: 0,
  user_id: 'editor-7',
};

describe('chapter requests', () => {
  it.each<[string, (c: SupabaseClient) => Promise<unknown>, RecordedCall]>([
    [
      'list a project in reading order',
      (c) => fetchProjectChapters(c, 'p1'),
      {
        ...base,
        table: 'chapters',
        action: 'select',
        columns: '*',
        filters: [{ op: 'eq', column: 'project_id', value: 'p1' }],
        order: [{ column: 'order_index', ascending: true }],
      },
    ],
    [
      'create one, returning it (the creator is whoever is signed in, not the owner)',
      (c) => createChapter(c, { ...newChapter, notes: 'not a creation column' } as never),
      {
        ...base,
        table: 'chapters',
        action: 'insert',
        values: newChapter,
        returning: '*',
        single: 'maybeSingle',
      },
    ],
    [
      'create many, returning all',
      (c) => createChapters(c, [newChapter, { ...newChapter, title: 'Two', order_index: 1 }]),
      {
        ...base,
        table: 'chapters',
        action: 'insert',
        values: [newChapter, { ...newChapter, title: 'Two', order_index: 1 }],
        returning: '*',
      },
    ],
    [
      'highest position',
      (c) => fetchHighestChapterIndex(c, 'p1'),
      {
        ...base,
        table: 'chapters',
        action: 'select',
        columns: 'order_index',
        filters: [{ op: 'eq', column: 'project_id', value: 'p1' }],
        order: [{ column: 'order_index', ascending: false }],
        limit: 1,
        single: 'maybeSingle',
      },
    ],
    [
      'save content with a derived title',
      (c) => saveChapterContent(c, 'c1', '<h1>Rain</h1>', 'Rain'),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { content: '<h1>Rain</h1>', title: 'Rain' },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'save content without a heading leaves the title alone',
      (c) => saveChapterContent(c, 'c1', '<p>x</p>', ''),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { content: '<p>x</p>' },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'save content with a blank derived title leaves the title alone',
      (c) => saveChapterContent(c, 'c1', '<p>x</p>', '   '),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { content: '<p>x</p>' },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'a derived title longer than a row keeps is cut to 500 characters',
      (c) => saveChapterContent(c, 'c1', '<h1>…</h1>', 'L'.repeat(600)),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { content: '<h1>…</h1>', title: 'L'.repeat(500) },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'creating chapters cuts each title to 500 characters',
      (c) => createChapters(c, [{ ...newChapter, title: 'T'.repeat(501) }]),
      {
        ...base,
        table: 'chapters',
        action: 'insert',
        values: [{ ...newChapter, title: 'T'.repeat(500) }],
        returning: '*',
      },
    ],
    [
      'a rename longer than a row keeps is cut to 500 characters',
      (c) => renameChapter(c, 'c1', 'R'.repeat(700)),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { title: 'R'.repeat(500) },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'rename',
      (c) => renameChapter(c, 'c1', 'New name'),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { title: 'New name' },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'set status',
      (c) => setChapterStatus(c, 'c1', 'revision'),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { status: 'revision' },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'clear status',
      (c) => setChapterStatus(c, 'c1', null),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { status: null },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'save notes',
      (c) => saveChapterNotes(c, 'c1', 'remember the dog'),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { notes: 'remember the dog' },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'write one position',
      (c) => setChapterPosition(c, 'c1', 4),
      {
        ...base,
        table: 'chapters',
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { order_index: 4 },
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'delete',
      (c) => deleteChapter(c, 'c1'),
      {
        ...base,
        table: 'chapters',
        action: 'delete',
        filters: [{ op: 'eq', column: 'id', value: 'c1' }],
      },
    ],
    [
      'export read',
      (c) => fetchChaptersForExport(c, 'p1'),
      {
        ...base,
        table: 'chapters',
        action: 'select',
        columns: 'id, project_id, title, content, order_index',
        filters: [{ op: 'eq', column: 'project_id', value: 'p1' }],
        order: [{ column: 'order_index', ascending: true }],
      },
    ],
    [
      'contents of several projects',
      (c) => fetchChapterContents(c, ['p1', 'p2']),
      {
        ...base,
        table: 'chapters',
        action: 'select',
        columns: 'project_id, content',
        filters: [{ op: 'in', column: 'project_id', value: ['p1', 'p2'] }],
      },
    ],
    [
      'summaries for the library, in order',
      (c) => fetchChapterSummaries(c, 'p1', { ordered: true }),
      {
        ...base,
        table: 'chapters',
        action: 'select',
        columns: 'id,title,order_index,content',
        filters: [{ op: 'eq', column: 'project_id', value: 'p1' }],
        order: [{ column: 'order_index', ascending: true }],
      },
    ],
    [
      'summaries for the board, unordered',
      (c) => fetchChapterSummaries(c, 'p1', { ordered: false }),
      {
        ...base,
        table: 'chapters',
        action: 'select',
        columns: 'id,title,order_index,content',
        filters: [{ op: 'eq', column: 'project_id', value: 'p1' }],
      },
    ],
  ])('%s', async (_name, run, expected) => {
    const fake = fakeClient();
    await run(fake.client);
    expect(fake.calls).toEqual([expected]);
  });

  it('asks nothing for the contents of no projects', async () => {
    const fake = fakeClient();
    expect(await fetchChapterContents(fake.client, [])).toEqual({ data: [], error: null });
    expect(fake.calls).toEqual([]);
  });

  it('hands the service error back with its message and code', async () => {
    const fake = fakeClient(() => ({
      data: null,
      error: { message: 'permission denied for table chapters', code: '42501' },
    }));
    for (const run of [
      () => fetchProjectChapters(fake.client, 'p1'),
      () => renameChapter(fake.client, 'c1', 'x'),
      () => createChapter(fake.client, newChapter),
    ]) {
      expect(await run()).toEqual({
        data: null,
        error: { message: 'permission denied for table chapters', code: '42501' },
      });
    }
  });

  it('reports an update that reached no row instead of calling it saved', async () => {
    // What the service answers when the single row asked back does not exist.
    const fake = fakeClient(() => ({
      data: null,
      error: { message: 'Cannot coerce the result to a single JSON object', code: 'PGRST116' },
    }));
    const answer = await saveChapterContent(fake.client, 'gone', '<p>words</p>', 'Title');
    expect(answer.data).toBeNull();
    // A code of our own: the service's code alone would read like any empty read.
    expect(answer.error?.code).toBe(CLOUD_ERROR_CODES.nothingSaved);
    expect(answer.error?.message).toMatch(/Nothing was saved/);
  });

  it('lets a connection failure through to the caller', async () => {
    const fake = fakeClient(() => {
      throw new TypeError('Failed to fetch');
    });
    await expect(deleteChapter(fake.client, 'c1')).rejects.toThrow('Failed to fetch');
  });

  it('normalises listed rows and keeps the service order', async () => {
    const fake = fakeClient(() => ({
      data: [
        { id: 'b', project_id: 'p1', title: 'B', content: null, order_index: 0, status: 'done' },
        null,
        { id: 'a', project_id: 'p1', title: 'A', content: '<p>x</p>', order_index: 1 },
      ],
    }));
    const answer = await fetchProjectChapters(fake.client, 'p1');
    expect(answer.data?.map((c) => [c.id, c.content, c.status])).toEqual([
      ['b', '', undefined],
      ['a', '<p>x</p>', undefined],
    ]);
  });

  it('gives back the created chapter as a record', async () => {
    const fake = fakeClient(() => ({
      data: { id: 'c9', ...newChapter, notes: null, created_at: '2026-01-01T00:00:00Z' },
    }));
    const answer = await createChapter(fake.client, newChapter);
    expect(answer.data).toEqual({
      id: 'c9',
      project_id: 'p1',
      title: 'One',
      content: '',
      notes: '',
      order_index: 0,
      created_at: '2026-01-01T00:00:00Z',
    });
  });

  it.each<[string, unknown, number | null]>([
    ['a project with chapters', { order_index: 6 }, 6],
    ['an empty project', null, null],
  ])('reads the highest position of %s', async (_name, row, expected) => {
    const fake = fakeClient(() => ({ data: row }));
    expect((await fetchHighestChapterIndex(fake.client, 'p1')).data).toBe(expected);
  });
});

describe('appendedPositions', () => {
  it.each<[number | null, number, number[]]>([
    [null, 3, [0, 1, 2]],
    [0, 2, [1, 2]],
    [6, 1, [7]],
    [4, 0, []],
  ])('after highest %s, %s chapters', (highest, count, expected) => {
    expect(appendedPositions(highest, count)).toEqual(expected);
  });
});

describe('toChapterRecord', () => {
  const full = {
    id: 'c1',
    project_id: 'p1',
    user_id: 'u1',
    title: 'Rain',
    content: '<p>x</p>',
    notes: 'n',
    order_index: 2,
    status: 'terminado',
    created_at: '2026-01-01T00:00:00Z',
    updated_at: '2026-01-02T00:00:00Z',
  };

  it.each<[string, unknown, unknown]>([
    [
      'a complete row',
      full,
      {
        id: 'c1',
        project_id: 'p1',
        title: 'Rain',
        content: '<p>x</p>',
        notes: 'n',
        order_index: 2,
        status: 'terminado',
        created_at: '2026-01-01T00:00:00Z',
        updated_at: '2026-01-02T00:00:00Z',
      },
    ],
    [
      'nulls become empty texts and optional fields vanish',
      {
        ...full,
        title: null,
        content: null,
        notes: null,
        created_at: null,
        updated_at: null,
        status: null,
      },
      {
        id: 'c1',
        project_id: 'p1',
        title: '',
        content: '',
        notes: '',
        order_index: 2,
        created_at: '',
      },
    ],
    [
      'an empty updated_at is dropped',
      { ...full, updated_at: '' },
      expect.not.objectContaining({ updated_at: expect.anything() }),
    ],
    ['an absent row', null, null],
    ['a row without an id', { ...full, id: null }, null],
    ['a list is not a row', [full], null],
  ])('%s', (_name, row, expected) => {
    expect(toChapterRecord(row)).toEqual(expected);
  });

  it.each<[unknown, string | undefined]>([
    ['boceto', 'boceto'],
    ['revision', 'revision'],
    ['terminado', 'terminado'],
    ['Terminado', undefined],
    ['revisión', undefined],
    ['done', undefined],
    ['', undefined],
    [1, undefined],
  ])('status %j reads as %j', (status, expected) => {
    const record = toChapterRecord({ ...full, status });
    expect(record?.status).toBe(expected);
    expect(record !== null && 'status' in record).toBe(expected !== undefined);
  });

  it('drops what is not a chapter from a list', () => {
    expect(toChapterRecords([full, 'x', {}, undefined]).map((c) => c.id)).toEqual(['c1']);
    expect(toChapterRecords(null)).toEqual([]);
  });
});
