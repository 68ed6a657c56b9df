// The wiki's records through the interface's own requests, against the local
// cloud: who may add, change and delete entries, whose name a saved entry
// carries, that an entry id made by a client can never reach into another
// project, and what happens to pictures. Outcomes are judged by what is
// stored afterwards, read back through the service role.
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import { WIKI_CATEGORIES } from '../../ui/worldbuilding/wiki/records/categories';
import { emptyEntry } from '../../ui/worldbuilding/wiki/records/entry';
import { deleteEntry } from '../../ui/worldbuilding/wiki/records/remove';
import { saveEntry, type ImageChange } from '../../ui/worldbuilding/wiki/records/save';
import { listEntries } from '../../ui/worldbuilding/wiki/records/list';
import { loadWikiLibrarySummary } from '../../ui/worldbuilding/wiki/records/librarySummary';
import type { WikiCategoryId, WikiEntry } from '../../ui/worldbuilding/wiki/records/types';
import { buildWorld, seed, type Actor, type World } from './support/world';
import type { SupabaseClient } from '@supabase/supabase-js';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;
/** A project of the editor's own, where they may write too. */
let editorsOwn: string;

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
  editorsOwn = (
    await seed<{ id: string }>(w.service, 'projects', { user_id: w.editor.id, title: 'Own' })
  ).id;
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

const t = (key: string, options?: Record<string, unknown>) =>
  options && 'message' in options ? `${key}: ${String(options.message)}` : key;

const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==',
  'base64',
);

/** The start of a JPEG file: what a picture bucket checks a declared JPEG against. */
const JPEG = Buffer.from([0xff, 0xd8, 0xff, 0xe0, 0, 16, 0x4a, 0x46, 0x49, 0x46, 0]);

const picture = (name = 'face.png', type = 'image/png', body: Buffer = PNG) =>
  new File([new Uint8Array(body)], name, { type });

type Caller = Exclude<Actor, 'anon'>;
const clientOf = (actor: Caller): SupabaseClient => w[actor].client;

function form(category: WikiCategoryId, texts: Record<string, string>, id = ''): WikiEntry {
  const entry = emptyEntry(WIKI_CATEGORIES[category], w.projectId);
  return { ...entry, id, texts: { ...entry.texts, ...texts } };
}

function save(
  actor: Caller,
  category: WikiCategoryId,
  entry: WikiEntry,
  image: ImageChange = { kind: 'keep' },
  projectId = w.projectId,
) {
  return saveEntry(
    { cloud: clientOf(actor), cloudUrl: cloud.url, t },
    { spec: WIKI_CATEGORIES[category], projectId, form: entry, image },
  );
}

async function stored(table: string, id: string) {
  const { data, error } = await w.service.from(table).select('*').eq('id', id).maybeSingle();
  if (error) throw new Error(error.message);
  return data as Record<string, unknown> | null;
}

async function objectExists(address: string): Promise<boolean> {
  const path = address.split('/storage/v1/object/public/wiki_assets/')[1];
  if (!path) throw new Error(`not a wiki picture: ${address}`);
  const { data } = await w.service.storage.from('wiki_assets').download(path);
  return data !== null;
}

async function planted(table: string, fields: Record<string, unknown> = {}) {
  return seed<{ id: string }>(w.service, table, {
    id: randomUUID(),
    project_id: w.projectId,
    name: 'Planted',
    ...fields,
  });
}

describe('who may write entries', () => {
  it.each<[Caller, WikiCategoryId]>([
    ['owner', 'personajes'],
    ['editor', 'localizaciones'],
    ['editor', 'poder'],
    ['owner', 'facciones'],
    ['editor', 'bestiario'],
    ['owner', 'flora'],
    ['editor', 'objetos_legendarios'],
    ['editor', 'notas'],
  ])('the %s saves a %s entry and saves it again into the same row', async (actor, category) => {
    const spec = WIKI_CATEGORIES[category];
    const first = await save(actor, category, form(category, { name: ' First ', title: 'First' }));
    expect(first).toMatchObject({ ok: true });
    if (!first.ok) return;
    const second = await save(actor, category, {
      ...first.entry,
      texts: { ...first.entry.texts, [spec.nameColumn]: 'Second' },
    });
    expect(second).toMatchObject({ ok: true, entry: { id: first.entry.id } });
    const row = await stored(spec.table, first.entry.id);
    expect(row).toMatchObject({ project_id: w.projectId, [spec.nameColumn]: 'Second' });
    if (spec.sendsUserId) expect(row?.user_id).toBe(w[actor].id);
  });

  it.each<Caller>(['reader', 'host', 'stranger'])(
    'refuses a %s’s add, change and delete, and the entry stays as it was',
    async (actor) => {
      const entry = await planted('wiki_characters', { user_id: w.owner.id });
      const added = await save(actor, 'personajes', form('personajes', { name: 'Taken' }));
      expect(added.ok).toBe(false);
      const changed = await save(
        actor,
        'personajes',
        form('personajes', { name: 'Taken' }, entry.id),
      );
      expect(changed.ok).toBe(false);
      const spec = WIKI_CATEGORIES.personajes;
      const removed = await deleteEntry(
        { cloud: clientOf(actor), cloudUrl: cloud.url },
        spec,
        w.projectId,
        form('personajes', {}, entry.id),
      );
      expect(removed).toBe(false);
      expect(await stored('wiki_characters', entry.id)).toMatchObject({
        name: 'Planted',
        user_id: w.owner.id,
      });
    },
  );

  it('refuses a reader’s change of a creature, which goes by update', async () => {
    const entry = await planted('wiki_bestiary');
    const changed = await save(
      'reader',
      'bestiario',
      form('bestiario', { name: 'Taken' }, entry.id),
    );
    expect(changed).toEqual({
      ok: false,
      message: 'wiki.common.err_save_failed: wiki.common.err_db_no_row',
    });
    expect(await stored('wiki_bestiary', entry.id)).toMatchObject({ name: 'Planted' });
  });

  it('lets an editor change and delete the owner’s entry, and names the editor on it', async () => {
    const entry = await planted('wiki_factions', { user_id: w.owner.id });
    const changed = await save(
      'editor',
      'facciones',
      form('facciones', { name: 'Renamed', motto: ' Onward ' }, entry.id),
    );
    expect(changed.ok).toBe(true);
    expect(await stored('wiki_factions', entry.id)).toMatchObject({
      name: 'Renamed',
      motto: 'Onward',
      user_id: w.editor.id,
    });
    const removed = await deleteEntry(
      { cloud: w.editor.client, cloudUrl: cloud.url },
      WIKI_CATEGORIES.facciones,
      w.projectId,
      form('facciones', {}, entry.id),
    );
    expect(removed).toBe(true);
    expect(await stored('wiki_factions', entry.id)).toBeNull();
  });
});

describe('two writers on one entry', () => {
  /** The entry as `actor`'s list shows it now. */
  async function readAs(actor: Caller, category: WikiCategoryId, id: string): Promise<WikiEntry> {
    const listed = await listEntries(clientOf(actor), WIKI_CATEGORIES[category], w.projectId);
    const entry = listed.ok ? listed.entries.find((e) => e.id === id) : undefined;
    if (!entry) throw new Error(`${actor} cannot see ${id}`);
    return entry;
  }
  const edited = (entry: WikiEntry, texts: Record<string, string>): WikiEntry => ({
    ...entry,
    texts: { ...entry.texts, ...texts },
  });

  it('a save from an older form changes nothing and hands back the entry as it now is', async () => {
    const row = await planted('wiki_characters', { user_id: w.owner.id, role: 'Heir' });
    const ownersForm = await readAs('owner', 'personajes', row.id);
    const editorsForm = await readAs('editor', 'personajes', row.id);

    expect(
      await save('editor', 'personajes', edited(editorsForm, { role: 'Queen' })),
    ).toMatchObject({
      ok: true,
    });
    const stale = await save('owner', 'personajes', edited(ownersForm, { lineage: 'Fae' }));

    expect(stale).toMatchObject({
      ok: false,
      conflict: { kind: 'changed', current: { texts: { role: 'Queen', lineage: '' } } },
    });
    expect(await stored('wiki_characters', row.id)).toMatchObject({
      role: 'Queen',
      lineage: null,
    });
    // Saved again on the version it now knows, the owner's change lands beside the editor's.
    if (stale.ok || stale.conflict?.kind !== 'changed') return;
    const again = await save(
      'owner',
      'personajes',
      edited(stale.conflict.current, { lineage: 'Fae' }),
    );
    expect(again.ok).toBe(true);
    expect(await stored('wiki_characters', row.id)).toMatchObject({
      role: 'Queen',
      lineage: 'Fae',
    });
  });

  it('an entry deleted elsewhere is never brought back by a save', async () => {
    const row = await planted('wiki_characters', { user_id: w.owner.id });
    const ownersForm = await readAs('owner', 'personajes', row.id);
    const { error } = await w.editor.client.from('wiki_characters').delete().eq('id', row.id);
    expect(error).toBeNull();

    const outcome = await save('owner', 'personajes', edited(ownersForm, { role: 'Ghost' }));

    expect(outcome).toMatchObject({ ok: false, conflict: { kind: 'gone' } });
    expect(await stored('wiki_characters', row.id)).toBeNull();
  });

  it('a reader’s save of an entry it can see is a refusal, not a conflict', async () => {
    const row = await planted('wiki_characters', { user_id: w.owner.id });
    const readersForm = await readAs('reader', 'personajes', row.id);
    const outcome = await save('reader', 'personajes', edited(readersForm, { role: 'Spy' }));
    expect(outcome).toEqual({
      ok: false,
      message: 'wiki.common.err_save_failed: cloud_errors.nothing_saved',
    });
    expect(await stored('wiki_characters', row.id)).toMatchObject({ name: 'Planted', role: null });
  });

  it('a stale picture change leaves the newer picture in place and no file behind', async () => {
    const first = await save('owner', 'flora', form('flora', { name: 'Moonleaf' }), {
      kind: 'replace',
      file: picture(),
    });
    if (!first.ok) throw new Error(first.message);
    const ownersForm = await readAs('owner', 'flora', first.entry.id);
    const editorsForm = await readAs('editor', 'flora', first.entry.id);
    const newer = await save('editor', 'flora', editorsForm, { kind: 'replace', file: picture() });
    if (!newer.ok) throw new Error(newer.message);
    const listing = async () =>
      (
        await w.service.storage.from('wiki_assets').list(`flora/${w.projectId}`, { limit: 1000 })
      ).data
        ?.filter((o) => o.name.startsWith(first.entry.id))
        .map((o) => o.name) ?? [];

    const stale = await save('owner', 'flora', ownersForm, { kind: 'replace', file: picture() });

    expect(stale).toMatchObject({ ok: false, conflict: { kind: 'changed' } });
    expect((await stored('wiki_flora', first.entry.id))?.image_url).toBe(newer.entry.imageUrl);
    expect(await objectExists(newer.entry.imageUrl)).toBe(true);
    // The first picture went with the editor's save; the owner's stale upload went again.
    await expect.poll(listing).toEqual([newer.entry.imageUrl.split('/').pop()]);
  });
});

describe('what a forged request can do', () => {
  it.each(['insert', 'update'] as const)(
    'an %s in another writer’s name is stored in the caller’s',
    async (how) => {
      const id = randomUUID();
      if (how === 'update') await planted('wiki_flora', { id, user_id: w.owner.id });
      const { error } = await w.editor.client
        .from('wiki_flora')
        .upsert(
          { id, project_id: w.projectId, name: 'Forged', user_id: w.owner.id },
          { onConflict: 'id' },
        );
      expect(error).toBeNull();
      expect(await stored('wiki_flora', id)).toMatchObject({
        name: 'Forged',
        user_id: w.editor.id,
      });
    },
  );

  it.each<[string, Caller, () => string]>([
    ['a stranger, into their own project', 'stranger', () => randomUUID()],
    ['a stranger, leaving the project as it is', 'stranger', () => w.projectId],
    ['a reader', 'reader', () => w.projectId],
    ['an editor of both projects, into their own', 'editor', () => editorsOwn],
  ])('an upsert on another project’s entry id by %s is refused', async (_name, actor, target) => {
    const entry = await planted('wiki_characters', { user_id: w.owner.id, role: 'Queen' });
    let projectId = target();
    if (actor === 'stranger' && projectId !== w.projectId) {
      projectId = (
        await seed<{ id: string }>(w.service, 'projects', { user_id: w.stranger.id, title: 'S' })
      ).id;
    }
    const { error } = await clientOf(actor)
      .from('wiki_characters')
      .upsert(
        { id: entry.id, project_id: projectId, name: 'Stolen', role: null },
        { onConflict: 'id' },
      );
    expect(error).not.toBeNull();
    expect(await stored('wiki_characters', entry.id)).toMatchObject({
      project_id: w.projectId,
      name: 'Planted',
      role: 'Queen',
      user_id: w.owner.id,
    });
  });

  it('an editor cannot move an entry out of the project by changing its project', async () => {
    const entry = await planted('wiki_free_notes', {
      name: undefined,
      title: 'Mine',
      content: 'x',
    });
    const { error } = await w.editor.client
      .from('wiki_free_notes')
      .update({ project_id: editorsOwn })
      .eq('id', entry.id);
    expect(error?.code).toBe('42501');
    expect(await stored('wiki_free_notes', entry.id)).toMatchObject({ project_id: w.projectId });
  });

  it('a reader’s raw delete changes nothing', async () => {
    const entry = await planted('wiki_artifacts');
    await w.reader.client.from('wiki_artifacts').delete().eq('id', entry.id);
    expect(await stored('wiki_artifacts', entry.id)).not.toBeNull();
  });
});

describe('pictures', () => {
  it('stores the picture with the row, replaces it and removes the old one, and removes the last with the entry', async () => {
    const first = await save('editor', 'personajes', form('personajes', { name: 'Aelin' }), {
      kind: 'replace',
      file: picture(),
    });
    expect(first.ok).toBe(true);
    if (!first.ok) return;
    const oldAddress = first.entry.imageUrl;
    expect(oldAddress).toMatch(
      new RegExp(`/wiki_assets/characters/${w.projectId}/${first.entry.id}-main-\\d+\\.png$`),
    );
    expect(await objectExists(oldAddress)).toBe(true);

    const second = await save('editor', 'personajes', first.entry, {
      kind: 'replace',
      file: picture('new.JPG', 'image/jpeg', JPEG),
    });
    expect(second.ok).toBe(true);
    if (!second.ok) return;
    expect(second.entry.imageUrl).toMatch(/-main-\d+\.jpg$/);
    expect((await stored('wiki_characters', first.entry.id))?.image_url).toBe(
      second.entry.imageUrl,
    );
    await expect.poll(() => objectExists(oldAddress)).toBe(false);

    const removed = await deleteEntry(
      { cloud: w.editor.client, cloudUrl: cloud.url },
      WIKI_CATEGORIES.personajes,
      w.projectId,
      second.entry,
    );
    expect(removed).toBe(true);
    await expect.poll(() => objectExists(second.entry.imageUrl)).toBe(false);
  });

  it.each([
    ['a file that is not a picture', picture('notes.txt', 'text/plain', Buffer.from('hello'))],
    [
      'a picture over the limit',
      picture('huge.png', 'image/png', Buffer.alloc(10 * 1024 * 1024 + 1)),
    ],
  ])('refuses %s and writes no row', async (_name, file) => {
    const before = await w.service.from('wiki_bestiary').select('id').eq('name', 'Refused');
    const outcome = await save('owner', 'bestiario', form('bestiario', { name: 'Refused' }), {
      kind: 'replace',
      file,
    });
    expect(outcome).toMatchObject({
      ok: false,
      message: expect.stringContaining('wiki.common.err_save_failed: '),
    });
    const after = await w.service.from('wiki_bestiary').select('id').eq('name', 'Refused');
    expect(after.data).toEqual(before.data);
  });

  it('a failed row write leaves no picture behind', async () => {
    const listing = async () =>
      (await w.service.storage.from('wiki_assets').list(`flora/${w.projectId}`, { limit: 1000 }))
        .data?.length ?? 0;
    const before = await listing();
    // A plant whose id is taken by another row: the insert fails after the upload.
    const taken = await planted('wiki_flora');
    const outcome = await save(
      'owner',
      'flora',
      { ...form('flora', { name: 'Twin' }), id: '' },
      { kind: 'replace', file: picture() },
    );
    expect(outcome.ok).toBe(true);
    // Saving the same id again as a new row is refused by the database.
    const clash = await saveEntry(
      { cloud: w.owner.client, cloudUrl: cloud.url, t, newId: () => taken.id },
      {
        spec: WIKI_CATEGORIES.flora,
        projectId: w.projectId,
        form: form('flora', { name: 'Clash' }),
        image: { kind: 'replace', file: picture() },
      },
    );
    // Refused by the row, so after its picture was uploaded.
    expect(clash).toMatchObject({ ok: false, message: expect.stringMatching(/duplicate|unique/i) });
    await expect.poll(listing).toBe(before + 1);
  });
});

describe('reading', () => {
  it('lists a project’s entries for its reader, notes newest first, and nothing for a stranger', async () => {
    for (const title of ['Older', 'Newer']) {
      expect((await save('owner', 'notas', form('notas', { title, content: title }))).ok).toBe(
        true,
      );
    }
    const listed = await listEntries(w.reader.client, WIKI_CATEGORIES.notas, w.projectId);
    expect(listed.ok).toBe(true);
    const titles = listed.ok ? listed.entries.map((e) => e.texts.title) : [];
    expect(titles.indexOf('Newer')).toBeLessThan(titles.indexOf('Older'));
    const strangers = await listEntries(w.stranger.client, WIKI_CATEGORIES.notas, w.projectId);
    expect(strangers).toEqual({ ok: true, entries: [] });
  });

  it('gives the reader the library summary with the project’s chapters', async () => {
    const sections = await loadWikiLibrarySummary(w.reader.client, w.projectId);
    const chapters = sections.find((s) => s.categoryId === 'chapters')?.entries ?? [];
    expect(chapters[0]).toMatchObject({
      wikiId: w.chapterId,
      subtitle: '#1',
      previewText: 'first words',
    });
    expect(sections.find((s) => s.categoryId === 'notas')?.entries.length).toBeGreaterThan(0);
  });
});

// These change the schema, so they run last.
describe('an older database', () => {
  it('saves a location without history_culture on the second request', async () => {
    await cloud.sql('alter table public.wiki_locations drop column history_culture');
    const outcome = await save(
      'owner',
      'localizaciones',
      form('localizaciones', { name: 'Orynth', history_culture: 'Old', vibe: 'Bright' }),
    );
    expect(outcome).toMatchObject({
      ok: true,
      entry: { texts: { name: 'Orynth', vibe: 'Bright', history_culture: '' } },
    });
  });

  it('still lists characters in the library when the flora table is missing', async () => {
    await planted('wiki_characters', { name: 'Survivor' });
    await cloud.sql('drop table public.wiki_flora cascade');
    const sections = await loadWikiLibrarySummary(w.owner.client, w.projectId);
    expect(sections.find((s) => s.categoryId === 'flora')?.entries).toEqual([]);
    expect(sections[0]?.entries.map((e) => e.title)).toContain('Survivor');
  });
});
