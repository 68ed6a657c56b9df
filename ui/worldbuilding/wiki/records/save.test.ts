import { beforeEach, describe, expect, it } from 'vitest';
import { readLocationCoverCache, storeLocationCoverCache } from '../locationCoverCache';
import { WIKI_CATEGORIES } from './categories';
import { emptyEntry } from './entry';
import { resetWikiRevision, useWikiRevision } from './revisionSignal';
import { saveEntry, type ImageChange, type RecordsContext } from './save';
import {
  CLOUD_URL,
  missingColumn,
  recordingCloud,
  type RecordedRequest,
  type Script,
} from './testing/recordingCloud';
import type { WikiCategoryId, WikiEntry } from './types';

const t = (key: string, options?: Record<string, unknown>) =>
  options && 'message' in options ? `${key}<${String(options.message)}>` : key;

const ID = '11111111-1111-4111-8111-111111111111';
const PICTURE = (name: string) => `${CLOUD_URL}/storage/v1/object/public/wiki_assets/${name}`;

function context(script: Script) {
  const cloud = recordingCloud({ user: 'me', ...script });
  const ctx: RecordsContext = {
    cloud: cloud.client,
    cloudUrl: CLOUD_URL,
    t,
    now: () => 1700,
    newId: () => ID,
  };
  return { cloud, ctx };
}

function form(
  category: WikiCategoryId,
  texts: Record<string, string>,
  extra: Partial<WikiEntry> = {},
) {
  const entry = emptyEntry(WIKI_CATEGORIES[category], 'proj');
  return { ...entry, ...extra, texts: { ...entry.texts, ...texts } };
}

/** A database lacking `columns`: a write naming one of them fails as the service says. */
const lacking =
  (...columns: string[]) =>
  (request: RecordedRequest) => {
    if (request.op === 'select') return { data: [] };
    const absent = columns.find((c) => request.payload && c in request.payload);
    if (absent) return { error: missingColumn(absent) };
    const row = { ...request.payload, id: request.payload?.id ?? 'server-id' };
    return { data: request.op === 'upsert' ? [row] : row };
  };

/** Each request as op plus the columns in question that it carried. */
const shape = (requests: RecordedRequest[]) =>
  requests.map((r) =>
    [
      r.op,
      ...['id', 'user_id', 'history_culture'].filter((c) => r.payload && c in r.payload),
      ...r.filters.map(([c, v]) => `${c}=${String(v)}`),
    ].join(' '),
  );

const save = (
  ctx: RecordsContext,
  category: WikiCategoryId,
  entry: WikiEntry,
  image: ImageChange = { kind: 'keep' },
) => saveEntry(ctx, { spec: WIKI_CATEGORIES[category], projectId: 'proj', form: entry, image });

describe('saving: requests for each kind of database', () => {
  beforeEach(() => {
    localStorage.clear();
    resetWikiRevision();
  });

  it.each<[string, WikiCategoryId, string[], Partial<WikiEntry>, string[]]>([
    ['a character on a full database', 'personajes', [], {}, ['upsert id user_id']],
    [
      'a character without user_id',
      'personajes',
      ['user_id'],
      {},
      ['upsert id user_id', 'upsert id'],
    ],
    [
      'a location without history_culture',
      'localizaciones',
      ['history_culture'],
      {},
      ['upsert id user_id history_culture', 'upsert id user_id'],
    ],
    [
      'a location without either column',
      'localizaciones',
      ['user_id', 'history_culture'],
      {},
      // Each retry drops only the column the service said it lacks.
      ['upsert id user_id history_culture', 'upsert id history_culture', 'upsert id'],
    ],
    ['a power system, which has no writer column', 'poder', [], {}, ['upsert id']],
    ['a new creature', 'bestiario', [], {}, ['insert id user_id']],
    ['an existing creature', 'bestiario', [], { id: 'b1' }, ['update id user_id id=b1']],
    [
      'an existing plant without user_id',
      'flora',
      ['user_id'],
      { id: 'f1' },
      ['update id user_id id=f1', 'update id id=f1'],
    ],
    ['a new note', 'notas', [], {}, ['insert user_id']],
    ['an existing note', 'notas', [], { id: 'n1' }, ['update id user_id id=n1']],
  ])('%s', async (_name, category, missing, extra, expected) => {
    const { cloud, ctx } = context({ answer: lacking(...missing) });
    const outcome = await save(ctx, category, form(category, { name: 'Aelin', title: 'T' }, extra));
    expect(shape(cloud.requests)).toEqual(expected);
    expect(outcome.ok).toBe(true);
    expect(useWikiRevision.getState()).toMatchObject({ counter: 1, lastProjectId: 'proj' });
  });

  it('does not retry a failure that has nothing to do with user_id', async () => {
    const { cloud, ctx } = context({
      answer: () => ({
        error: { code: '42501', message: 'permission denied', details: 'row rule', hint: '' },
      }),
    });
    const outcome = await save(ctx, 'personajes', form('personajes', { name: 'Aelin' }));
    expect(cloud.requests).toHaveLength(1);
    expect(outcome).toEqual({
      ok: false,
      message: 'wiki.common.err_save_failed<permission denied — row rule>',
    });
    expect(useWikiRevision.getState().counter).toBe(0);
  });

  it('keeps the history text when a location save fails for any other reason', async () => {
    const { cloud, ctx } = context({ answer: () => ({ error: { message: 'network down' } }) });
    const outcome = await save(
      ctx,
      'localizaciones',
      form('localizaciones', { name: 'Orynth', history_culture: 'Founded by exiles' }),
    );
    expect(shape(cloud.requests)).toEqual(['upsert id user_id history_culture']);
    expect(outcome).toEqual({ ok: false, message: 'wiki.common.err_save_failed<network down>' });
  });

  it.each<[WikiCategoryId, unknown, string]>([
    ['poder', { message: 'denied', details: 'ignored' }, 'wiki.common.alert_save_error<denied>'],
    ['facciones', { message: 'denied', details: 'ignored' }, 'wiki.common.err_save_failed<denied>'],
    ['facciones', { code: '500' }, 'wiki.common.err_save_failed<wiki.common.err_unknown>'],
    ['bestiario', { code: '500' }, 'wiki.common.err_save_failed<Código: 500>'],
  ])('words a failed %s save as its category does', async (category, error, message) => {
    const { ctx } = context({ answer: () => ({ error }) });
    expect(await save(ctx, category, form(category, { name: 'X' }))).toEqual({
      ok: false,
      message,
    });
  });

  it('counts an update that returned no row as a failure', async () => {
    const { ctx } = context({ answer: () => ({ data: null }) });
    const outcome = await save(
      ctx,
      'bestiario',
      form('bestiario', { name: 'Wyvern' }, { id: 'gone' }),
    );
    expect(outcome).toEqual({
      ok: false,
      message: 'wiki.common.err_save_failed<wiki.common.err_db_no_row>',
    });
  });

  it('writes texts trimmed or null, the crop in its column and the shape', async () => {
    const { cloud, ctx } = context({ answer: lacking() });
    await save(
      ctx,
      'personajes',
      form(
        'personajes',
        { name: '  Aelin ', role: '   ', age: ' 19 ' },
        { crop: 30, shape: 'round' },
      ),
    );
    expect(cloud.requests[0]?.payload).toMatchObject({
      id: ID,
      project_id: 'proj',
      user_id: 'me',
      name: 'Aelin',
      role: null,
      age: '19',
      image_url: null,
      image_pos_x: 30,
      image_shape: 'round',
    });
    expect(cloud.requests[0]?.payload).not.toHaveProperty('image_pos_y');
    await save(ctx, 'localizaciones', form('localizaciones', { name: 'Orynth' }, { crop: 70 }));
    expect(cloud.requests[1]?.payload).toMatchObject({ image_pos_y: 70 });
    expect(cloud.requests[1]?.payload).not.toHaveProperty('image_shape');
  });

  it('saves an untitled note under the localised title and keeps its body as typed', async () => {
    const { cloud, ctx } = context({ answer: lacking() });
    await save(ctx, 'notas', form('notas', { title: '  ', content: '  body \n' }));
    expect(cloud.requests[0]?.payload).toMatchObject({
      title: 'wiki.free_notes.untitled',
      content: '  body \n',
    });
  });
});

describe('saving: checks before anything is sent', () => {
  it.each<[string, WikiCategoryId, string, Script, Record<string, string>]>([
    ['no project', 'personajes', 'wiki.common.err_no_project', {}, { name: 'A' }],
    ['no name', 'flora', 'wiki.flora.err_name_required', {}, { name: '  ' }],
    [
      'nobody signed in',
      'localizaciones',
      'wiki.common.err_no_session',
      { user: null },
      { name: 'A' },
    ],
  ])('%s', async (name, category, message, script, texts) => {
    const { cloud, ctx } = context(script);
    const projectId = name === 'no project' ? ' ' : 'proj';
    const outcome = await saveEntry(ctx, {
      spec: WIKI_CATEGORIES[category],
      projectId,
      form: form(category, texts),
      image: { kind: 'keep' },
    });
    expect(outcome).toEqual({ ok: false, message });
    expect(cloud.requests).toEqual([]);
  });

  it('takes the session’s writer when the user lookup gives none', async () => {
    const { cloud, ctx } = context({ user: null, sessionUser: 'from-session', answer: lacking() });
    expect((await save(ctx, 'personajes', form('personajes', { name: 'A' }))).ok).toBe(true);
    expect(cloud.requests[0]?.payload?.user_id).toBe('from-session');
  });

  it('sends no writer for a creature when nobody is found, and lets the server decide', async () => {
    const { cloud, ctx } = context({ user: null, answer: lacking() });
    expect((await save(ctx, 'bestiario', form('bestiario', { name: 'A' }))).ok).toBe(true);
    expect(cloud.requests[0]?.payload?.user_id).toBeNull();
  });
});

describe('saving pictures', () => {
  const file = (name: string, type = 'image/jpeg') => new File(['x'], name, { type });

  it('uploads under folder/project/entry-slot-time.ext and stores the address', async () => {
    const { cloud, ctx } = context({ answer: lacking() });
    const outcome = await save(ctx, 'localizaciones', form('localizaciones', { name: 'A' }), {
      kind: 'replace',
      file: file('Map.Final.PNG'),
    });
    expect(cloud.uploads).toEqual([
      {
        bucket: 'wiki_assets',
        path: `locations/proj/${ID}-cover-1700.png`,
        contentType: 'image/jpeg',
        upsert: false,
      },
    ]);
    expect(outcome.ok && outcome.entry.imageUrl).toBe(
      PICTURE(`locations/proj/${ID}-cover-1700.png`),
    );
    expect(readLocationCoverCache()[ID]).toBe(PICTURE(`locations/proj/${ID}-cover-1700.png`));
  });

  it('tries the older bucket once and reports its error, writing no row', async () => {
    const { cloud, ctx } = context({
      answer: lacking(),
      upload: (u) => ({ error: { message: `refused by ${u.bucket}` } }),
    });
    const outcome = await save(ctx, 'flora', form('flora', { name: 'A' }), {
      kind: 'replace',
      file: file('leaf', ''),
    });
    expect(cloud.uploads.map((u) => [u.bucket, u.path, u.contentType])).toEqual([
      ['wiki_assets', `flora/proj/${ID}-main-1700.png`, 'image/png'],
      ['wiki-assets', `flora/proj/${ID}-main-1700.png`, 'image/png'],
    ]);
    expect(outcome).toEqual({
      ok: false,
      message: 'wiki.common.err_save_failed<refused by wiki-assets>',
    });
    expect(cloud.requests).toEqual([]);
  });

  it('removes the new picture again when the row is not saved', async () => {
    const { cloud, ctx } = context({ answer: () => ({ error: { message: 'denied' } }) });
    const outcome = await save(ctx, 'personajes', form('personajes', { name: 'A' }), {
      kind: 'replace',
      file: file('a.jpg'),
    });
    expect(outcome.ok).toBe(false);
    await Promise.resolve();
    expect(cloud.removed).toEqual([
      { bucket: 'wiki_assets', paths: [`characters/proj/${ID}-main-1700.jpg`] },
    ]);
  });

  it.each<[string, ImageChange, string | null]>([
    [
      'replaced',
      { kind: 'replace', file: new File(['x'], 'n.webp', { type: 'image/webp' }) },
      PICTURE(`artifacts/proj/a1-main-1700.webp`),
    ],
    ['removed', { kind: 'remove' }, null],
  ])(
    'removes the old object once the row is saved when the picture is %s',
    async (_n, image, stored) => {
      const old = PICTURE('artifacts/proj/a1-main-1.png');
      const { cloud, ctx } = context({ answer: lacking() });
      const outcome = await save(
        ctx,
        'objetos_legendarios',
        form('objetos_legendarios', { name: 'A' }, { id: 'a1', imageUrl: old }),
        image,
      );
      expect(cloud.requests[0]?.payload?.image_url).toBe(stored);
      expect(outcome.ok).toBe(true);
      await Promise.resolve();
      expect(cloud.removed).toEqual([
        { bucket: 'wiki_assets', paths: ['artifacts/proj/a1-main-1.png'] },
      ]);
    },
  );

  it('keeps the stored picture when nothing changed, and removes nothing', async () => {
    const old = PICTURE('bestiary/proj/b1-main-1.png');
    const { cloud, ctx } = context({ answer: lacking() });
    await save(ctx, 'bestiario', form('bestiario', { name: 'A' }, { id: 'b1', imageUrl: old }));
    expect(cloud.requests[0]?.payload?.image_url).toBe(old);
    await Promise.resolve();
    expect(cloud.removed).toEqual([]);
  });

  it('forgets a location’s remembered cover when it is saved without one', async () => {
    storeLocationCoverCache({ l1: 'http://x/old.png' });
    const { ctx } = context({ answer: lacking() });
    await save(ctx, 'localizaciones', form('localizaciones', { name: 'A' }, { id: 'l1' }));
    expect(readLocationCoverCache()).toEqual({});
  });
});

describe('saving an entry read from the cloud', () => {
  const READ_AT = '2026-12-18T06:00:00.123456+00:00';
  const LATER = '2026-12-18T06:05:00.5+00:00';
  const read = (extra: Partial<WikiEntry> = {}) =>
    form('bestiario', { name: 'Wyvern' }, { id: 'b1', updatedAt: READ_AT, ...extra });

  /** Answers the conditional update with `updated`, the read-back with `stored`. */
  const script = (updated: unknown[], stored: unknown) => (request: RecordedRequest) =>
    request.op === 'update' ? { data: updated } : { data: stored };

  it('writes only onto the version it was read at', async () => {
    const { cloud, ctx } = context({
      answer: script([{ id: 'b1', name: 'Wyvern', updated_at: LATER }], null),
    });
    const outcome = await save(ctx, 'bestiario', read());
    expect(shape(cloud.requests)).toEqual([`update user_id id=b1 updated_at=${READ_AT}`]);
    expect(outcome.ok && outcome.entry.updatedAt).toBe(LATER);
  });

  it.each<[string, unknown, string]>([
    ['saved elsewhere', { id: 'b1', name: 'Drake', updated_at: LATER }, 'changed'],
    ['deleted elsewhere', null, 'gone'],
  ])('writes nothing when it was %s and says so', async (_case, stored, kind) => {
    const picture = new File(['x'], 'w.png', { type: 'image/png' });
    const { cloud, ctx } = context({ answer: script([], stored) });
    const outcome = await save(ctx, 'bestiario', read(), { kind: 'replace', file: picture });
    expect(shape(cloud.requests)).toEqual([
      `update user_id id=b1 updated_at=${READ_AT}`,
      'select id=b1',
    ]);
    expect(outcome).toMatchObject({ ok: false, conflict: { kind } });
    if (!outcome.ok && outcome.conflict?.kind === 'changed') {
      expect(outcome.conflict.current.texts.name).toBe('Drake');
    }
    // The picture uploaded for a save that did not land is removed again.
    await Promise.resolve();
    expect(cloud.removed.map((r) => r.paths)).toEqual([[`bestiary/proj/b1-main-1700.png`]]);
  });

  it('calls an unchanged row that still took nothing a refusal, not a conflict', async () => {
    const { ctx } = context({
      answer: script([], { id: 'b1', name: 'Wyvern', updated_at: '2026-12-18T06:00:00.123456Z' }),
    });
    const outcome = await save(ctx, 'bestiario', read());
    expect(outcome).toEqual({
      ok: false,
      message: 'wiki.common.err_save_failed<cloud_errors.nothing_saved>',
    });
  });
});
