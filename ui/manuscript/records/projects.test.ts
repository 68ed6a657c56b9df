import type { SupabaseClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  createProject,
  deleteProject,
  fetchOwnedProjects,
  fetchProjectAccess,
  fetchProjectForCanvas,
  fetchProjectOwnerAndTitle,
  fetchProjectTitle,
  fetchSharedProjects,
  markProjectEdited,
  saveProjectLayout,
  saveProjectNotes,
  toAccessFacts,
  toCanvasProject,
  updateProject,
} from './projects';
import { fakeClient, type RecordedCall, type RecordedFilter } from './testing/fakeClient';

const NOW = '2026-12-15T03:04:05.678Z';
const base = { table: 'projects', filters: [], order: [] };
const byId: RecordedFilter[] = [{ op: 'eq', column: 'id', value: 'p1' }];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['Date'] });
  vi.setSystemTime(new Date(NOW));
});
afterEach(() => vi.useRealTimers());

describe('project requests', () => {
  it.each<[string, (c: SupabaseClient) => Promise<unknown>, RecordedCall]>([
    [
      'owned projects, newest first',
      (c) => fetchOwnedProjects(c, 'u1'),
      {
        ...base,
        action: 'select',
        columns: '*, events(name, status)',
        filters: [{ op: 'eq', column: 'user_id', value: 'u1' }],
        order: [{ column: 'created_at', ascending: false }],
      },
    ],
    [
      'shared projects outside events, newest first',
      (c) => fetchSharedProjects(c, 'u1'),
      {
        ...base,
        action: 'select',
        columns: '*, project_members!inner(*)',
        filters: [
          { op: 'eq', column: 'project_members.user_id', value: 'u1' },
          { op: 'is', column: 'event_id', value: null },
        ],
        order: [{ column: 'created_at', ascending: false }],
      },
    ],
    [
      'create, returning the id',
      (c) =>
        createProject(c, {
          title: 'Book',
          description: null,
          genre: 'Fantasy',
          cover_url: null,
          cover_position: 40,
          user_id: 'u1',
        }),
      {
        ...base,
        action: 'insert',
        values: {
          title: 'Book',
          description: null,
          genre: 'Fantasy',
          cover_url: null,
          cover_position: 40,
          user_id: 'u1',
        },
        returning: 'id',
        single: 'single',
      },
    ],
    [
      'create inside an event',
      (c) =>
        createProject(c, {
          title: 'Book',
          description: null,
          genre: null,
          cover_url: null,
          cover_position: null,
          user_id: 'u1',
          event_id: 'e1',
        }),
      {
        ...base,
        action: 'insert',
        values: {
          title: 'Book',
          description: null,
          genre: null,
          cover_url: null,
          cover_position: null,
          user_id: 'u1',
          event_id: 'e1',
        },
        returning: 'id',
        single: 'single',
      },
    ],
    [
      'edit without a new cover',
      (c) =>
        updateProject(c, 'p1', { title: 'B', description: 'd', genre: null, cover_position: 10 }),
      {
        ...base,
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { title: 'B', description: 'd', genre: null, cover_position: 10, updated_at: NOW },
        filters: byId,
      },
    ],
    [
      'edit with a new cover',
      (c) =>
        updateProject(c, 'p1', {
          title: 'B',
          description: null,
          genre: null,
          cover_position: null,
          cover_url: 'https://x/c.png',
        }),
      {
        ...base,
        action: 'update',
        returning: 'id',
        single: 'single',
        values: {
          title: 'B',
          description: null,
          genre: null,
          cover_position: null,
          updated_at: NOW,
          cover_url: 'https://x/c.png',
        },
        filters: byId,
      },
    ],
    ['delete', (c) => deleteProject(c, 'p1'), { ...base, action: 'delete', filters: byId }],
    [
      'load for the canvas',
      (c) => fetchProjectForCanvas(c, 'p1'),
      {
        ...base,
        action: 'select',
        columns: '*, events(settings, name, status, start_date, end_date)',
        filters: byId,
        single: 'maybeSingle',
      },
    ],
    [
      'access probe',
      (c) => fetchProjectAccess(c, 'p1'),
      {
        ...base,
        action: 'select',
        columns:
          'user_id, project_members(user_id, role), events(creator_id, event_hosts(user_id))',
        filters: byId,
        single: 'maybeSingle',
      },
    ],
    [
      'access probe of the workspace gate',
      (c) => fetchProjectAccess(c, 'p1', { withId: true }),
      {
        ...base,
        action: 'select',
        columns:
          'id, user_id, project_members(user_id, role), events(creator_id, event_hosts(user_id))',
        filters: byId,
        single: 'maybeSingle',
      },
    ],
    [
      'mark edited with the current instant',
      (c) => markProjectEdited(c, 'p1'),
      {
        ...base,
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { updated_at: NOW },
        filters: byId,
      },
    ],
    [
      'save notes',
      (c) => saveProjectNotes(c, 'p1', 'plot twist'),
      {
        ...base,
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { notes: 'plot twist' },
        filters: byId,
      },
    ],
    [
      'save the canvas layout',
      (c) => saveProjectLayout(c, 'p1', { chapters: { x: 1, y: 2, visible: true } }),
      {
        ...base,
        action: 'update',
        returning: 'id',
        single: 'single',
        values: { layout_settings: { chapters: { x: 1, y: 2, visible: true } } },
        filters: byId,
      },
    ],
    [
      'title for the export',
      (c) => fetchProjectTitle(c, 'p1'),
      { ...base, action: 'select', columns: 'title', filters: byId, single: 'maybeSingle' },
    ],
    [
      'owner and title for the settings panel',
      (c) => fetchProjectOwnerAndTitle(c, 'p1'),
      {
        ...base,
        action: 'select',
        columns: 'user_id, title',
        filters: byId,
        single: 'maybeSingle',
      },
    ],
  ])('%s', async (_name, run, expected) => {
    const fake = fakeClient();
    await run(fake.client);
    expect(fake.calls).toEqual([expected]);
  });

  it('writes the edited instant as UTC with milliseconds', async () => {
    vi.setSystemTime(new Date(Date.UTC(2026, 0, 2, 3, 4, 5, 6)));
    const fake = fakeClient();
    await markProjectEdited(fake.client, 'p1');
    expect(fake.calls[0]?.values).toEqual({ updated_at: '2026-01-02T03:04:05.006Z' });
  });

  it.each<[string, unknown, string | null]>([
    ['the new id', { id: 'p9' }, 'p9'],
    ['no id', { title: 'x' }, null],
    ['nothing', null, null],
  ])('create reads back %s', async (_name, row, expected) => {
    const fake = fakeClient(() => ({ data: row }));
    const answer = await createProject(fake.client, {
      title: 'B',
      description: null,
      genre: null,
      cover_url: null,
      cover_position: null,
      user_id: 'u1',
    });
    expect(answer).toEqual({ data: expected, error: null });
  });

  it('hands back the service error', async () => {
    const error = { message: 'duplicate key value', code: '23505' };
    const fake = fakeClient(() => ({ error }));
    expect(await fetchOwnedProjects(fake.client, 'u1')).toEqual({ data: null, error });
    expect(await saveProjectNotes(fake.client, 'p1', 'x')).toEqual({ data: null, error });
    expect(await fetchProjectTitle(fake.client, 'p1')).toEqual({ data: null, error });
  });

  it.each<[string, unknown, unknown]>([
    ['a title', { title: 'Book' }, { user_id: '', title: 'Book' }],
    ['a missing title', { user_id: 'u1', title: null }, { user_id: 'u1', title: '' }],
    ['no project', null, null],
  ])('owner and title of %s', async (_name, row, expected) => {
    const fake = fakeClient(() => ({ data: row }));
    expect((await fetchProjectOwnerAndTitle(fake.client, 'p1')).data).toEqual(expected);
  });
});

describe('toCanvasProject', () => {
  it('keeps what the canvas reads and the embedded event', () => {
    expect(
      toCanvasProject({
        id: 'p1',
        user_id: 'u1',
        title: 'Book',
        notes: 'n',
        layout_settings: { a: 1 },
        event_id: 'e1',
        events: {
          settings: { lockTools: true },
          name: 'Nov',
          status: 'active',
          start_date: '2026-11-01',
          end_date: null,
        },
      }),
    ).toEqual({
      id: 'p1',
      user_id: 'u1',
      title: 'Book',
      notes: 'n',
      layout_settings: { a: 1 },
      event_id: 'e1',
      event: {
        settings: { lockTools: true },
        name: 'Nov',
        status: 'active',
        start_date: '2026-11-01',
        end_date: null,
      },
    });
  });

  it.each<[string, Record<string, unknown>, Record<string, unknown>]>([
    ['missing title and notes read as empty', { title: null }, { title: '', notes: '' }],
    ['notes that are not text are ignored', { notes: { ops: [] } }, { notes: '' }],
    [
      'a layout that is not an object is none',
      { layout_settings: '[1]' },
      { layout_settings: null },
    ],
    ['a layout list is none', { layout_settings: [1] }, { layout_settings: null }],
    ['no event', { events: null }, { event: null, event_id: null }],
  ])('%s', (_name, row, expected) => {
    expect(toCanvasProject({ id: 'p1', ...row })).toMatchObject(expected);
  });

  it('no row is no project', () => {
    expect(toCanvasProject(null)).toBeNull();
  });
});

describe('toAccessFacts', () => {
  it.each<[string, unknown, unknown]>([
    [
      'owner, members and event hosts',
      {
        id: 'p1',
        user_id: 'owner',
        project_members: [
          { user_id: 'ed', role: 'editor' },
          { user_id: 'rd', role: 'viewer' },
        ],
        events: { creator_id: 'org', event_hosts: [{ user_id: 'h1' }, { user_id: 'h2' }] },
      },
      {
        id: 'p1',
        user_id: 'owner',
        members: [
          { user_id: 'ed', role: 'editor' },
          { user_id: 'rd', role: 'viewer' },
        ],
        event: { creator_id: 'org', host_ids: ['h1', 'h2'] },
      },
    ],
    [
      'no members and no event',
      { user_id: 'owner', project_members: null, events: null },
      { user_id: 'owner', members: [], event: null },
    ],
    [
      'member rows without a user are dropped',
      { user_id: 'owner', project_members: [{ role: 'editor' }], events: { event_hosts: null } },
      { user_id: 'owner', members: [], event: { creator_id: null, host_ids: [] } },
    ],
    ['no project', null, null],
  ])('%s', (_name, row, expected) => {
    expect(toAccessFacts(row)).toEqual(expected);
  });
});
