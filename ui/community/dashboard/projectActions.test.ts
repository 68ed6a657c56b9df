import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud';
import { fakeClient, type RecordedCall } from '../../manuscript/records/testing/fakeClient';
import type { ProjectSummary } from './catalogue';
import {
  deleteProjectWithCover,
  saveProjectDialog,
  type ActionContext,
  type ProjectDialogValues,
} from './projectActions';

const CLOUD = 'http://127.0.0.1:54321';
const NOW = 1765780000000;
const coverAt = (name: string) => `${CLOUD}/storage/v1/object/public/covers/${name}`;

interface Setup {
  /** Answers a table request; a plain success by default. */
  table?(call: RecordedCall): { data?: unknown; error?: { message: string; code: string } };
  uploadError?: string;
}

/** A client whose table and storage requests land, in order, in one journal. */
function setup({ table, uploadError }: Setup = {}) {
  const journal: string[] = [];
  const { client, calls } = fakeClient((call) => {
    journal.push(`${call.action} ${call.table}`);
    return table?.(call) ?? { data: call.action === 'insert' ? { id: 'new-id' } : { id: 'p1' } };
  });
  const uploads: { bucket: string; name: string; file: unknown }[] = [];
  Object.assign(client, {
    storage: {
      from: (bucket: string) => ({
        upload: async (name: string, file: unknown) => {
          journal.push(`upload ${bucket}/${name}`);
          uploads.push({ bucket, name, file });
          return uploadError
            ? { data: null, error: { message: uploadError } }
            : { data: { path: name }, error: null };
        },
        getPublicUrl: (name: string) => ({
          data: { publicUrl: `${CLOUD}/storage/v1/object/public/${bucket}/${name}` },
        }),
        remove: async (paths: string[]) => {
          journal.push(`remove ${bucket}/${paths.join(',')}`);
          return { data: [], error: null };
        },
      }),
    },
  });
  const context: ActionContext = { cloud: client, cloudUrl: CLOUD, userId: 'me', now: () => NOW };
  return { context, calls, journal, uploads };
}

const picture = () => new File(['png'], 'Mi Portada Ñandú.PNG', { type: 'image/png' });
const values = (over: Partial<ProjectDialogValues> = {}): ProjectDialogValues => ({
  title: '  The Glass Orchard ',
  description: '  ',
  genre: ' Fantasy ',
  coverFile: null,
  coverPosition: 30,
  ...over,
});
const project = (over: Partial<ProjectSummary> = {}): ProjectSummary => ({
  id: 'p1',
  user_id: 'me',
  title: 'Old',
  description: null,
  genre: null,
  cover_url: coverAt('1-old.png'),
  cover_position: 50,
  event_id: null,
  created_at: '2026-01-01',
  updated_at: null,
  ...over,
});
const NEW_COVER = `${NOW}-mi-portada-nandu.PNG`;

let quiet: ReturnType<typeof vi.spyOn>[] = [];
beforeEach(() => {
  quiet = [
    vi.spyOn(console, 'warn').mockImplementation(() => undefined),
    vi.spyOn(console, 'error').mockImplementation(() => undefined),
  ];
});
afterEach(() => quiet.forEach((spy) => spy.mockRestore()));

describe('saving the project dialog', () => {
  it('creates a project with its uploaded cover and trimmed fields', async () => {
    const { context, calls, journal, uploads } = setup();
    const file = picture();
    const outcome = await saveProjectDialog(context, values({ coverFile: file }), {
      editing: null,
      eventId: 'ev1',
    });
    expect(outcome).toEqual({ ok: true, createdId: 'new-id' });
    expect(uploads).toEqual([{ bucket: 'covers', name: NEW_COVER, file }]);
    expect(journal).toEqual([`upload covers/${NEW_COVER}`, 'insert projects']);
    expect(calls[0]?.values).toEqual({
      title: 'The Glass Orchard',
      description: null,
      genre: 'Fantasy',
      cover_url: coverAt(NEW_COVER),
      cover_position: 30,
      user_id: 'me',
      event_id: 'ev1',
    });
  });

  it.each([
    {
      name: 'a title of blanks writes nothing',
      setup: {},
      values: values({ title: '   ', coverFile: picture() }),
      outcome: { ok: false, problem: 'title_required' },
      journal: [],
    },
    {
      name: 'a failed upload stops before any row is written',
      setup: { uploadError: 'bucket full' },
      values: values({ coverFile: picture() }),
      outcome: { ok: false, problem: 'upload', message: 'bucket full' },
      journal: [`upload covers/${NEW_COVER}`],
    },
    {
      name: 'a refused insert takes its freshly uploaded cover away again',
      setup: { table: () => ({ error: { message: 'denied', code: '42501' } }) },
      values: values({ coverFile: picture() }),
      outcome: { ok: false, problem: 'create', message: 'denied', code: '42501' },
      journal: [`upload covers/${NEW_COVER}`, 'insert projects', `remove covers/${NEW_COVER}`],
    },
    {
      name: 'an insert that gives back no id is unexpected, and its cover goes too',
      setup: { table: () => ({ data: null }) },
      values: values({ coverFile: picture() }),
      outcome: { ok: false, problem: 'unexpected' },
      journal: [`upload covers/${NEW_COVER}`, 'insert projects', `remove covers/${NEW_COVER}`],
    },
  ])('$name', async (c) => {
    const { context, journal } = setup(c.setup);
    const outcome = await saveProjectDialog(context, c.values, { editing: null, eventId: null });
    expect(outcome).toEqual(c.outcome);
    expect(journal).toEqual(c.journal);
  });

  it.each([
    {
      name: 'a new cover replaces the old file only after the row points at it',
      editing: project(),
      file: true,
      table: undefined,
      outcome: { ok: true, createdId: null },
      journal: [`upload covers/${NEW_COVER}`, 'update projects', 'remove covers/1-old.png'],
    },
    {
      name: 'an old cover from another site is never removed',
      editing: project({
        cover_url: 'https://pictures.example/storage/v1/object/public/covers/x.png',
      }),
      file: true,
      table: undefined,
      outcome: { ok: true, createdId: null },
      journal: [`upload covers/${NEW_COVER}`, 'update projects'],
    },
    {
      name: 'a refused update keeps the old cover and drops the new one',
      editing: project(),
      file: true,
      table: () => ({ error: { message: 'no rights', code: '42501' } }),
      outcome: { ok: false, problem: 'update', message: 'no rights', code: '42501' },
      journal: [`upload covers/${NEW_COVER}`, 'update projects', `remove covers/${NEW_COVER}`],
    },
    {
      // The row went away (or the writer's rights did) between opening the dialog and saving.
      name: 'an update that reached no row is reported with the lost-save code',
      editing: project(),
      file: false,
      table: () => ({
        error: { message: 'Cannot coerce the result to a single JSON object', code: 'PGRST116' },
      }),
      outcome: {
        ok: false,
        problem: 'update',
        message: 'Nothing was saved: the row no longer exists or may not be changed.',
        code: CLOUD_ERROR_CODES.nothingSaved,
      },
      journal: ['update projects'],
    },
    {
      name: 'without a new file the cover stays as it is',
      editing: project(),
      file: false,
      table: undefined,
      outcome: { ok: true, createdId: null },
      journal: ['update projects'],
    },
  ])('editing: $name', async (c) => {
    const { context, calls, journal } = setup({ table: c.table });
    const outcome = await saveProjectDialog(
      context,
      values({ coverFile: c.file ? picture() : null }),
      { editing: c.editing, eventId: null },
    );
    expect(outcome).toEqual(c.outcome);
    expect(journal).toEqual(c.journal);
    const update = calls.find((call) => call.action === 'update');
    expect(update?.filters).toEqual([{ op: 'eq', column: 'id', value: 'p1' }]);
    expect(update?.values).toMatchObject({ title: 'The Glass Orchard', cover_position: 30 });
    expect(Object.keys(update?.values as object)).toContain('updated_at');
    if (!c.file) expect(Object.keys(update?.values as object)).not.toContain('cover_url');
  });

  it('reports a failing connection as unexpected', async () => {
    const { context } = setup({
      table: () => {
        throw new Error('network down');
      },
    });
    expect(await saveProjectDialog(context, values(), { editing: null, eventId: null })).toEqual({
      ok: false,
      problem: 'unexpected',
    });
  });
});

describe('deleting a project', () => {
  it.each([
    {
      name: 'removes the row, then its cover',
      project: project(),
      table: (call: RecordedCall) => ({ data: call.action === 'select' ? null : [] }),
      outcome: { ok: true },
      journal: ['delete projects', 'select projects', 'remove covers/1-old.png'],
    },
    {
      name: 'a project without a cover removes no file',
      project: project({ cover_url: null }),
      table: (call: RecordedCall) => ({ data: call.action === 'select' ? null : [] }),
      outcome: { ok: true },
      journal: ['delete projects', 'select projects'],
    },
    {
      name: 'a refused delete keeps the cover',
      project: project(),
      table: () => ({ error: { message: 'denied', code: '42501' } }),
      outcome: { ok: false, problem: 'delete', message: 'denied', code: '42501' },
      journal: ['delete projects'],
    },
    {
      name: 'a delete the rules turned into a delete of nothing keeps the cover',
      project: project(),
      table: (call: RecordedCall) => ({ data: call.action === 'select' ? { title: 'Old' } : [] }),
      outcome: { ok: false, problem: 'kept' },
      journal: ['delete projects', 'select projects'],
    },
    {
      name: 'a cover outside our storage is left alone',
      project: project({ cover_url: 'https://pictures.example/cat.png' }),
      table: (call: RecordedCall) => ({ data: call.action === 'select' ? null : [] }),
      outcome: { ok: true },
      journal: ['delete projects', 'select projects'],
    },
  ])('$name', async (c) => {
    const { context, calls, journal } = setup({ table: c.table });
    expect(await deleteProjectWithCover(context, c.project)).toEqual(c.outcome);
    expect(journal).toEqual(c.journal);
    expect(calls[0]?.filters).toEqual([{ op: 'eq', column: 'id', value: 'p1' }]);
  });
});
