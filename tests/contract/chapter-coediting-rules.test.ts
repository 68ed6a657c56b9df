// Chapters written by several writers at once, as the server enforces it: who
// may append changes and who reads them, how a compaction replaces the stored
// document only from the rev it started at, that any other write of a
// chapter's text drops that document, and who joins the chapter's live channel
// and hears its changes. Outcomes are judged by what is stored afterwards,
// read through the service role.
import { randomUUID } from 'node:crypto';
import type {
  RealtimeChannel,
  RealtimePostgresInsertPayload,
  SupabaseClient,
} from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import { renameChapter, saveChapterContent } from '../../ui/manuscript/records/chapters';
import { type Actor, type World, buildWorld, clientOf, seed, unique } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;
const channels: [SupabaseClient, RealtimeChannel][] = [];

/** A project and one of its chapters. */
interface Place {
  projectId: string;
  chapterId: string;
}
type PlaceName = 'running' | 'finished' | 'pastEnd' | 'editorsOwn';
let places: Record<PlaceName, Place>;

/** A project of the owner, shared with the editor, whose event has ended. */
async function endedPlace(event: Record<string, unknown>): Promise<Place> {
  // Seeded through the service role: a writer cannot join an event that is over.
  const ev = await seed<{ id: string }>(w.service, 'events', {
    name: unique('ended'),
    creator_id: w.host.id,
    is_public: false,
    ...event,
  });
  const project = await seed<{ id: string }>(w.service, 'projects', {
    user_id: w.owner.id,
    title: 'Entry',
    event_id: ev.id,
  });
  await seed(w.service, 'project_members', {
    project_id: project.id,
    user_id: w.editor.id,
    role: 'editor',
  });
  return { projectId: project.id, chapterId: await chapterIn(project.id) };
}

async function chapterIn(projectId: string): Promise<string> {
  const chapter = await seed<{ id: string }>(w.service, 'chapters', {
    project_id: projectId,
    title: 'Draft',
    content: '<p>typed before</p>',
  });
  return chapter.id;
}

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
  const own = await seed<{ id: string }>(w.service, 'projects', {
    user_id: w.editor.id,
    title: 'Own',
  });
  places = {
    running: { projectId: w.projectId, chapterId: w.chapterId },
    finished: await endedPlace({ status: 'finished' }),
    pastEnd: await endedPlace({ end_date: '2001-01-01T00:00:00Z' }),
    editorsOwn: { projectId: own.id, chapterId: await chapterIn(own.id) },
  };
}, 180_000);

afterAll(async () => {
  for (const [client, channel] of channels) await client.removeChannel(channel);
  await cloud?.stop();
});

/** A change as clients send it: opaque base64 text. */
function change(): string {
  return Buffer.from(unique('keystrokes')).toString('base64');
}

/**
 * Changes waiting in a chapter, appended through the service role; a minute
 * old unless told otherwise, so a fold may remove them (younger ones may
 * still be on their way to listeners and are kept).
 */
async function pending(place: Place, count: number, ageSeconds = 60): Promise<number[]> {
  const ids = [];
  for (let i = 0; i < count; i++) {
    const row = await seed<{ id: number }>(w.service, 'chapter_updates', {
      chapter_id: place.chapterId,
      project_id: place.projectId,
      user_id: w.owner.id,
      data: change(),
      created_at: new Date(Date.now() - ageSeconds * 1000).toISOString(),
    });
    ids.push(row.id);
  }
  return ids;
}

/** Everything a compaction may touch, as stored. */
async function snapshot(chapterId: string) {
  const chapter = await w.service
    .from('chapters')
    .select('content, title')
    .eq('id', chapterId)
    .single();
  const document = await w.service
    .from('chapter_documents')
    .select('state, rev')
    .eq('chapter_id', chapterId)
    .maybeSingle();
  const updates = await w.service
    .from('chapter_updates')
    .select('id')
    .eq('chapter_id', chapterId)
    .order('id');
  for (const answer of [chapter, document, updates]) {
    if (answer.error) throw new Error(answer.error.message);
  }
  return {
    ...(chapter.data as { content: string; title: string }),
    document: document.data as { state: string; rev: number } | null,
    updates: (updates.data as { id: number }[]).map((u) => u.id),
  };
}

interface Fold {
  state: string;
  content: string;
  title: string;
  merged: number[];
}

function compact(
  client: SupabaseClient,
  chapterId: string,
  expectedRev: number | null,
  fold: Fold,
) {
  return client.rpc('compact_chapter', {
    p_chapter_id: chapterId,
    p_expected_rev: expectedRev,
    p_state: fold.state,
    p_content: fold.content,
    p_title: fold.title,
    p_merged: fold.merged,
  });
}

/** A fresh chapter of the running project with a document compacted by the editor. */
async function compactedChapter(): Promise<{ chapterId: string; rev: number }> {
  const chapterId = await chapterIn(w.projectId);
  const first = await compact(w.editor.client, chapterId, null, {
    state: 'first-state',
    content: '<p>merged</p>',
    title: 'Merged',
    merged: [],
  });
  if (first.error || typeof first.data !== 'number') {
    throw new Error(`first compaction failed: ${JSON.stringify(first)}`);
  }
  return { chapterId, rev: first.data };
}

describe('appending changes', () => {
  type Row = Record<string, unknown>;
  // label, who, where, how the row differs from the writer's own change, stored
  it.each<[string, Actor, PlaceName, (w: World) => Row, boolean]>([
    ['the owner', 'owner', 'running', () => ({}), true],
    ['an editor', 'editor', 'running', () => ({}), true],
    [
      'an editor leaving the writer to the server',
      'editor',
      'running',
      () => ({ user_id: undefined }),
      true,
    ],
    ['a reader', 'reader', 'running', () => ({}), false],
    ['the event’s host, who only observes', 'host', 'running', () => ({}), false],
    ['a stranger', 'stranger', 'running', () => ({}), false],
    ['an anonymous caller', 'anon', 'running', () => ({}), false],
    [
      'an editor in another writer’s name',
      'editor',
      'running',
      (w) => ({ user_id: w.owner.id }),
      false,
    ],
    // The editor may write both projects; only the mismatch stands in the way.
    [
      'an editor naming another project of theirs',
      'editor',
      'running',
      () => ({ project_id: places.editorsOwn.projectId }),
      false,
    ],
    ['an editor with an empty change', 'editor', 'running', () => ({ data: '' }), false],
    ['the owner once the event finished', 'owner', 'finished', () => ({}), false],
    ['an editor once the event finished', 'editor', 'finished', () => ({}), false],
    ['the owner once the event’s end date passed', 'owner', 'pastEnd', () => ({}), false],
    ['an editor once the event’s end date passed', 'editor', 'pastEnd', () => ({}), false],
  ])('%s: stored $4', async (_label, actor, placeName, differs, allowed) => {
    const place = places[placeName];
    const me = actor === 'anon' ? undefined : w[actor].id;
    const row = {
      chapter_id: place.chapterId,
      project_id: place.projectId,
      user_id: me,
      data: change(),
      ...differs(w),
    };
    const { error } = await clientOf(w, actor).from('chapter_updates').insert(row);
    expect(error === null).toBe(allowed);

    const { data } = await w.service
      .from('chapter_updates')
      .select('chapter_id, project_id, user_id')
      .eq('data', row.data);
    expect(data).toEqual(
      allowed ? [{ chapter_id: place.chapterId, project_id: place.projectId, user_id: me }] : [],
    );
  });

  it.each<[Actor, boolean]>([
    ['owner', true],
    ['editor', true],
    ['reader', true],
    ['host', true],
    ['stranger', false],
    ['anon', false],
  ])('the %s reads a chapter’s changes: %s', async (actor, sees) => {
    const [id] = await pending(places.running, 1);
    const { data } = await clientOf(w, actor)
      .from('chapter_updates')
      .select('id, data')
      .eq('chapter_id', w.chapterId);
    const ids = ((data ?? []) as { id: number }[]).map((row) => row.id);
    expect(ids.includes(id!)).toBe(sees);
    if (!sees) expect(ids).toEqual([]);
  });
});

describe('compacting a chapter', () => {
  it('stores the first document, refuses a stale rev and moves on from the current one', async () => {
    const place = { projectId: w.projectId, chapterId: await chapterIn(w.projectId) };
    const [a, b, c] = await pending(place, 3);
    const [young] = await pending(place, 1, 0);

    const first = await compact(w.editor.client, place.chapterId, null, {
      state: 'state-1',
      content: '<p>merged</p>',
      title: 'Merged',
      merged: [a!, b!, young!],
    });
    expect(first.error).toBeNull();
    const rev1 = first.data as number;
    expect(typeof rev1).toBe('number');
    const afterFirst = {
      content: '<p>merged</p>',
      title: 'Merged',
      document: { state: 'state-1', rev: rev1 },
      // Folded but just stored: kept until a later fold.
      updates: [c, young],
    };
    expect(await snapshot(place.chapterId)).toEqual(afterFirst);

    // A second writer who also started from the chapter's text lost the race.
    const late = await compact(w.owner.client, place.chapterId, null, {
      state: 'state-late',
      content: '<p>late</p>',
      title: 'Late',
      merged: [c!],
    });
    expect([late.data, late.error]).toEqual([null, null]);
    expect(await snapshot(place.chapterId)).toEqual(afterFirst);

    // From the current rev; a blank title keeps the chapter's own.
    const second = await compact(w.owner.client, place.chapterId, rev1, {
      state: 'state-2',
      content: '<p>more</p>',
      title: '  ',
      merged: [c!],
    });
    expect(second.error).toBeNull();
    const rev2 = second.data as number;
    expect(rev2).toBeGreaterThan(rev1);
    const afterSecond = {
      content: '<p>more</p>',
      title: 'Merged',
      document: { state: 'state-2', rev: rev2 },
      updates: [young],
    };
    expect(await snapshot(place.chapterId)).toEqual(afterSecond);

    // The editor still holds the first rev: the document moved on without them.
    const [d] = await pending(place, 1);
    const stale = await compact(w.editor.client, place.chapterId, rev1, {
      state: 'state-stale',
      content: '<p>stale</p>',
      title: 'Stale',
      merged: [d!],
    });
    expect([stale.data, stale.error]).toEqual([null, null]);
    expect(await snapshot(place.chapterId)).toEqual({ ...afterSecond, updates: [young, d] });
  });

  // label, who, where, the document sent, the error code and message the writer is shown
  it.each<[string, Actor, PlaceName, string, string, RegExp]>([
    ['a reader', 'reader', 'running', 'state', '42501', /permission denied/],
    ['the event’s host, who only observes', 'host', 'running', 'state', '42501', /permission/],
    ['a stranger, who cannot see it', 'stranger', 'running', 'state', 'P0002', /not found/],
    ['an anonymous caller', 'anon', 'running', 'state', '42501', /permission denied/],
    ['an editor once the event finished', 'editor', 'finished', 'state', '42501', /event_ended/],
    ['the owner once the end date passed', 'owner', 'pastEnd', 'state', '42501', /event_ended/],
    ['an editor sending an empty document', 'editor', 'running', '', '22023', /empty/],
  ])(
    'is refused for %s ($4) and changes nothing',
    async (_l, actor, placeName, state, code, message) => {
      const place = { ...places[placeName] };
      place.chapterId = await chapterIn(place.projectId);
      await seed(w.service, 'chapter_documents', {
        chapter_id: place.chapterId,
        project_id: place.projectId,
        state: 'stored-state',
        rev: 1,
      });
      const [id] = await pending(place, 1);
      const before = await snapshot(place.chapterId);

      const answer = await compact(clientOf(w, actor), place.chapterId, 1, {
        state,
        content: '<p>overwritten</p>',
        title: 'Overwritten',
        merged: [id!],
      });
      expect(answer.data).toBeNull();
      expect(answer.error?.code).toBe(code);
      expect(answer.error?.message).toMatch(message);
      expect(await snapshot(place.chapterId)).toEqual(before);
    },
  );
});

describe('around the compaction', () => {
  // Only a compaction writes documents and removes folded changes: a client
  // that wrote a rev by hand could take one an old client still holds, and
  // one that deleted changes could drop a co-writer's words nobody folded.
  it.each<[string, (chapterId: string, rev: number, updateId: number) => PromiseLike<unknown>]>([
    [
      'sets a document’s rev',
      (chapterId, rev) =>
        w.editor.client
          .from('chapter_documents')
          .update({ rev: rev + 1000, state: 'forged' })
          .eq('chapter_id', chapterId),
    ],
    [
      'adds a document',
      (chapterId) =>
        w.editor.client
          .from('chapter_documents')
          .upsert({ chapter_id: chapterId, project_id: w.projectId, state: 'forged', rev: 1 }),
    ],
    [
      'deletes a change',
      (_chapterId, _rev, updateId) =>
        w.owner.client.from('chapter_updates').delete().eq('id', updateId),
    ],
  ])('a writer who %s directly changes nothing', async (_name, attempt) => {
    const { chapterId, rev } = await compactedChapter();
    const [updateId] = await pending({ projectId: w.projectId, chapterId }, 1);
    const before = await snapshot(chapterId);
    await attempt(chapterId, rev, updateId!);
    expect(await snapshot(chapterId)).toEqual(before);
    expect(before.updates).toContain(updateId);
  });
});

describe('other writes of a chapter', () => {
  // label, the write, whether the stored document survives it
  it.each<[string, (chapterId: string, rev: number) => PromiseLike<{ error: unknown }>, boolean]>([
    [
      'the old save path with new text',
      (id) => saveChapterContent(w.editor.client, id, '<p>saved elsewhere</p>', 'Saved'),
      false,
    ],
    [
      'the old save path with the same text',
      (id) => saveChapterContent(w.editor.client, id, '<p>merged</p>'),
      true,
    ],
    ['a rename', (id) => renameChapter(w.editor.client, id, 'Renamed'), true],
    [
      'a compaction',
      (id, rev) =>
        compact(w.owner.client, id, rev, {
          state: 'next-state',
          content: '<p>merged again</p>',
          title: 'Merged',
          merged: [],
        }),
      true,
    ],
  ])('%s keeps the stored document: $2', async (_label, write, kept) => {
    const { chapterId, rev } = await compactedChapter();
    expect((await write(chapterId, rev)).error).toBeNull();
    expect((await snapshot(chapterId)).document !== null).toBe(kept);
  });

  it('a document started again after a drop never takes a rev an old client holds', async () => {
    const { chapterId, rev: old } = await compactedChapter();
    await saveChapterContent(w.owner.client, chapterId, '<p>imported</p>');
    expect((await snapshot(chapterId)).document).toBeNull();

    const restart = await compact(w.editor.client, chapterId, null, {
      state: 'restarted',
      content: '<p>imported</p>',
      title: 'Draft',
      merged: [],
    });
    expect(restart.error).toBeNull();
    expect(restart.data).not.toBe(old);
    const stale = await compact(w.owner.client, chapterId, old, {
      state: 'from-before',
      content: '<p>from before</p>',
      title: 'Draft',
      merged: [],
    });
    expect([stale.data, stale.error]).toEqual([null, null]);
    expect(await snapshot(chapterId)).toMatchObject({
      content: '<p>imported</p>',
      document: { state: 'restarted', rev: restart.data },
    });
  });
});

describe('the chapter’s live channel', () => {
  async function authorise(client: SupabaseClient): Promise<void> {
    const { data } = await client.auth.getSession();
    client.realtime.setAuth(data.session?.access_token ?? null);
  }

  /** Subscribes; true once joined, false when the server refuses. */
  async function joins(client: SupabaseClient, channel: RealtimeChannel): Promise<boolean> {
    await authorise(client);
    return new Promise<boolean>((resolve) => {
      channel.subscribe((status) => {
        if (status === 'SUBSCRIBED') resolve(true);
        else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT' || status === 'CLOSED')
          resolve(false);
      });
    });
  }

  // label, who, the topic, joins
  it.each<[string, Actor, (w: World) => string, boolean]>([
    ['the owner', 'owner', (w) => `chapter:${w.chapterId}`, true],
    ['an editor', 'editor', (w) => `chapter:${w.chapterId}`, true],
    ['a reader', 'reader', (w) => `chapter:${w.chapterId}`, true],
    ['a stranger', 'stranger', (w) => `chapter:${w.chapterId}`, false],
    ['an anonymous caller', 'anon', (w) => `chapter:${w.chapterId}`, false],
    [
      'the owner, for a chapter that does not exist',
      'owner',
      () => `chapter:${randomUUID()}`,
      false,
    ],
    ['the owner, for a topic that names no id', 'owner', () => 'chapter:first', false],
  ])('%s joins: $3', async (_label, actor, topic, expected) => {
    const client = clientOf(w, actor);
    const channel = client.channel(topic(w), { config: { private: true } });
    const joined = await joins(client, channel);
    // Removed at once: a later join of the same topic by this client starts afresh.
    await client.removeChannel(channel);
    expect(joined).toBe(expected);
  });

  it('an appended change reaches the members listening to the chapter, not a stranger', async () => {
    type Insert = RealtimePostgresInsertPayload<{ id: number; chapter_id: string; data: string }>;
    const listen = async (
      client: SupabaseClient,
      name: string,
      chapterId: string,
      isPrivate: boolean,
    ) => {
      const into: Insert[] = [];
      const channel = client.channel(name, { config: { private: isPrivate } }).on(
        'postgres_changes',
        {
          event: 'INSERT',
          schema: 'public',
          table: 'chapter_updates',
          filter: `chapter_id=eq.${chapterId}`,
        },
        (payload: Insert) => into.push(payload),
      );
      channels.push([client, channel]);
      expect(await joins(client, channel)).toBe(true);
      return into;
    };
    const arrival = async (list: Insert[], data: string) => {
      for (let i = 0; i < 200; i += 1) {
        const hit = list.find((c) => c.new.data === data);
        if (hit) return hit;
        await new Promise((r) => setTimeout(r, 50));
      }
      throw new Error(`no change carrying ${data} among ${JSON.stringify(list)}`);
    };

    const topic = `chapter:${w.chapterId}`;
    const toEditor = await listen(w.editor.client, topic, w.chapterId, true);
    const toReader = await listen(w.reader.client, topic, w.chapterId, true);
    // The stranger cannot join the chapter's channel, so they try a public one.
    const spying = await listen(w.stranger.client, 'peek', w.chapterId, false);
    const strangers = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.stranger.id,
      title: 'Mine',
    });
    const strangersChapter = await chapterIn(strangers.id);
    const toStrangersOwn = await listen(w.stranger.client, 'own', strangersChapter, false);

    const typed = change();
    const inserted = await w.owner.client.from('chapter_updates').insert({
      chapter_id: w.chapterId,
      project_id: w.projectId,
      user_id: w.owner.id,
      data: typed,
    });
    expect(inserted.error).toBeNull();
    expect((await arrival(toEditor, typed)).new).toMatchObject({
      chapter_id: w.chapterId,
      data: typed,
    });
    await arrival(toReader, typed);

    // The stranger's own change arriving shows their connection delivers; the owner's never did.
    const own = change();
    const theirs = await w.stranger.client
      .from('chapter_updates')
      .insert({ chapter_id: strangersChapter, project_id: strangers.id, data: own });
    expect(theirs.error).toBeNull();
    await arrival(toStrangersOwn, own);
    expect(spying).toEqual([]);
  });
});
