// Writing events held by the server, through the interface's own requests and
// the real client against the local cloud: the password, closing an event,
// the gallery, co-hosts, joining, and the chapters of an event's projects.
// Every write is judged by what is stored afterwards, read through the service role.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { startCloud } from '../harness/cloud';
import {
  addCoHost,
  checkEventPassword,
  createEvent,
  endExpiredEvent,
  loadEvent,
  loadEventLists,
  loadGallery,
  setEventStatus,
  type EventFields,
} from '../../ui/community/events/api';
import { createDetailStore } from '../../ui/community/events/detailStore';
import { createListsStore } from '../../ui/community/events/listsStore';
import { cloudErrorText } from '../../ui/foundation/cloud/errorText';
import englishErrors from '../../ui/foundation/i18n/locales/en/cloud_errors.json';
import { buildWorld, seed, signUpWriter, type World, type Writer } from './support/world';

/** The English cloud-error texts, looked up as the interface names them. */
const english = (key: string): string =>
  (englishErrors as Record<string, string>)[key.replace(/^cloud_errors\./, '')] ?? key;

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

const PAST = '2001-01-01T00:00:00Z';
const FUTURE = '2999-01-01T00:00:00Z';

function fields(extra: Partial<EventFields> = {}): EventFields {
  return {
    name: 'Spring sprint',
    description: null,
    cover_url: null,
    is_public: true,
    start_date: null,
    end_date: null,
    settings: {},
    password: null,
    ...extra,
  };
}

async function event(extra: Record<string, unknown> = {}) {
  return seed<{ id: string }>(w.service, 'events', {
    name: 'Event',
    creator_id: w.host.id,
    is_public: true,
    ...extra,
  });
}

async function stored(table: string, id: string) {
  const { data, error } = await w.service.from(table).select('*').eq('id', id).maybeSingle();
  if (error) throw new Error(error.message);
  return data as Record<string, unknown> | null;
}

async function befriend(a: Writer, b: Writer) {
  await w.service
    .from('friendships')
    .insert({ requester_id: a.id, addressee_id: b.id, status: 'accepted' });
}

/** An event of the host with a co-host, and a participant's project in it. */
async function cast(extra: Record<string, unknown> = {}) {
  const ev = await event(extra);
  const cohost = w.spares[0];
  await seed(w.service, 'event_hosts', { event_id: ev.id, user_id: cohost.id });
  const project = await seed<{ id: string }>(w.service, 'projects', {
    user_id: w.stranger.id,
    title: 'Entry',
    event_id: ev.id,
  });
  return { eventId: ev.id, cohost, projectId: project.id };
}

type Who = 'creator' | 'cohost' | 'participant' | 'other' | 'anon';

function clientFor(who: Who, cohost: Writer): SupabaseClient {
  switch (who) {
    case 'creator':
      return w.host.client;
    case 'cohost':
      return cohost.client;
    case 'participant':
      return w.stranger.client;
    case 'other':
      return w.spares[2].client;
    case 'anon':
      return w.anon;
  }
}

describe('the event password', () => {
  it('is never stored or handed out as typed, and only the server checks it', async () => {
    const created = await createEvent(w.host.client, w.host.id, fields({ password: ' gate ' }));
    expect(created.error).toBeNull();
    const id = created.data!;
    expect(await stored('events', id)).toMatchObject({ password: null, has_password: true });
    const seen = await w.stranger.client.from('events').select('*').eq('id', id).single();
    expect(seen.data).toMatchObject({ password: null, has_password: true });

    expect((await checkEventPassword(w.stranger.client, id, 'nope')).data).toBe('mismatch');
    expect((await checkEventPassword(w.stranger.client, id, '  gate ')).data).toBe('match');
    const anon = await w.anon.rpc('check_event_password', { p_event_id: id, p_password: 'gate' });
    expect(anon.error).not.toBeNull();
  });

  it('an edit with no new password keeps the old one; a new one replaces it', async () => {
    const id = (await createEvent(w.host.client, w.host.id, fields({ password: 'first' }))).data!;
    await w.host.client.from('events').update({ name: 'Renamed' }).eq('id', id);
    expect((await checkEventPassword(w.spares[1].client, id, 'first')).data).toBe('match');
    await w.host.client.from('events').update({ password: 'second' }).eq('id', id);
    expect((await checkEventPassword(w.spares[1].client, id, 'first')).data).toBe('mismatch');
    expect((await checkEventPassword(w.spares[1].client, id, 'second')).data).toBe('match');
  });

  it('a new password shuts out those who gave the old one until they give the new one', async () => {
    const id = (await createEvent(w.host.client, w.host.id, fields({ password: 'old gate' })))
      .data!;
    await seed(w.service, 'projects', { user_id: w.stranger.id, title: 'Inside', event_id: id });
    const visitor = await signUpWriter(cloud, 'passed');
    expect((await checkEventPassword(visitor.client, id, 'old gate')).data).toBe('match');
    expect((await loadGallery(visitor.client, id)).data?.map((c) => c.title)).toEqual(['Inside']);

    // A renamed event keeps its password and its passes.
    await w.host.client.from('events').update({ name: 'Renamed' }).eq('id', id);
    expect((await loadGallery(visitor.client, id)).data?.map((c) => c.title)).toEqual(['Inside']);

    await w.host.client.from('events').update({ password: 'new gate' }).eq('id', id);
    expect((await loadGallery(visitor.client, id)).data).toEqual([]);
    const join = await visitor.client
      .from('projects')
      .insert({ title: 'late', event_id: id, user_id: visitor.id });
    expect(join.error?.message).toMatch(/event_password_required/);
    const { count } = await w.service
      .from('projects')
      .select('id', { count: 'exact', head: true })
      .eq('event_id', id)
      .eq('user_id', visitor.id);
    expect(count).toBe(0);

    expect((await checkEventPassword(visitor.client, id, 'old gate')).data).toBe('mismatch');
    expect((await checkEventPassword(visitor.client, id, 'new gate')).data).toBe('match');
    expect((await loadGallery(visitor.client, id)).data?.map((c) => c.title)).toEqual(['Inside']);
  });

  it('slows a guessing writer down: after five wrong guesses nothing is checked', async () => {
    const guesser = await signUpWriter(cloud, 'guesser');
    const id = (await createEvent(w.host.client, w.host.id, fields({ password: 'swordfish' })))
      .data!;
    const other = (await createEvent(w.host.client, w.host.id, fields({ password: 'swordfish' })))
      .data!;

    const answers = [];
    for (let i = 0; i < 7; i++) {
      answers.push((await checkEventPassword(guesser.client, id, `guess-${i}`)).data);
    }
    // Five guesses are checked and counted; the rest are refused unchecked.
    expect(answers).toEqual([
      'mismatch',
      'mismatch',
      'mismatch',
      'mismatch',
      'mismatch',
      'wait',
      'wait',
    ]);
    // Even the right password waits, so a guess cannot be confirmed during the wait.
    expect((await checkEventPassword(guesser.client, id, 'swordfish')).data).toBe('wait');
    const raw = await guesser.client.rpc('check_event_password', {
      p_event_id: id,
      p_password: 'swordfish',
    });
    expect(raw.error?.message).toMatch(/^event_password_wait: .* try again in \d+ seconds/);
    // No pass was recorded: the gallery and joining stay closed.
    const join = await guesser.client
      .from('projects')
      .insert({ title: 'in', event_id: id, user_id: guesser.id });
    expect(join.error?.message).toMatch(/event_password_required/);

    // The wait is the guesser's, for this event only.
    expect((await checkEventPassword(w.spares[1].client, id, 'swordfish')).data).toBe('match');
    expect((await checkEventPassword(guesser.client, other, 'swordfish')).data).toBe('match');
  });

  it('a right password clears the wrong guesses before it', async () => {
    const writer = await signUpWriter(cloud, 'forgetful');
    const id = (await createEvent(w.host.client, w.host.id, fields({ password: 'lark' }))).data!;
    for (let round = 0; round < 2; round++) {
      for (let i = 0; i < 4; i++) {
        expect((await checkEventPassword(writer.client, id, 'wren')).data).toBe('mismatch');
      }
      expect((await checkEventPassword(writer.client, id, 'lark')).data).toBe('match');
    }
  });
});

describe('closing an event', () => {
  // who, the event's end date, the change, the status stored afterwards
  it.each([
    ['creator', FUTURE, 'finished', 'finished'],
    ['cohost', FUTURE, 'cancelled', 'cancelled'],
    ['participant', FUTURE, 'finished', 'active'],
    ['participant', PAST, 'finished', 'active'],
    ['other', PAST, 'finished', 'active'],
    ['anon', PAST, 'finished', 'active'],
  ] as [Who, string, string, string][])(
    'a direct update by the %s (end %s) to %s leaves it %s',
    async (who, endDate, status, expected) => {
      const { eventId, cohost } = await cast({ end_date: endDate });
      await clientFor(who, cohost).from('events').update({ status }).eq('id', eventId);
      expect((await stored('events', eventId))?.status).toBe(expected);
    },
  );

  it.each(['creator', 'cohost', 'participant', 'other', 'anon'] as Who[])(
    'a closed event is never reopened by the %s',
    async (who) => {
      const { eventId, cohost } = await cast({ status: 'finished' });
      await clientFor(who, cohost).from('events').update({ status: 'active' }).eq('id', eventId);
      expect((await stored('events', eventId))?.status).toBe('finished');
    },
  );

  // the event, who asks, the answer, the status stored afterwards
  it.each([
    ['past its end', { end_date: PAST }, 'participant', true, 'finished'],
    ['past its end, asked by a visitor', { end_date: PAST }, 'other', true, 'finished'],
    ['still running', { end_date: FUTURE }, 'participant', false, 'active'],
    ['with no end date', {}, 'creator', false, 'active'],
    [
      'cancelled after its end',
      { end_date: PAST, status: 'cancelled' },
      'creator',
      false,
      'cancelled',
    ],
  ] as [string, Record<string, unknown>, Who, boolean, string][])(
    'the server closes an event %s: %s → %s, %s',
    async (_label, extra, who, closed, expected) => {
      const { eventId, cohost } = await cast(extra);
      const answer = await endExpiredEvent(clientFor(who, cohost), eventId);
      expect(answer).toEqual({ data: closed, error: null });
      expect((await stored('events', eventId))?.status).toBe(expected);
    },
  );

  it('closing is refused for a writer who cannot see the event, and for anonymous callers', async () => {
    const { eventId } = await cast({ end_date: PAST, is_public: false });
    expect((await endExpiredEvent(w.spares[2].client, eventId)).error).not.toBeNull();
    expect((await endExpiredEvent(w.anon, eventId)).error).not.toBeNull();
    expect((await stored('events', eventId))?.status).toBe('active');
  });

  it('an organiser ends a running event; a second end reaches nothing', async () => {
    const { eventId, cohost } = await cast();
    expect(await setEventStatus(cohost.client, eventId, 'finished')).toEqual({
      data: true,
      error: null,
    });
    const again = await setEventStatus(w.stranger.client, eventId, 'cancelled');
    expect(again.error).not.toBeNull();
    expect((await stored('events', eventId))?.status).toBe('finished');
  });
});

describe('the gallery', () => {
  it('shows card fields only; other participants’ writing stays unreadable', async () => {
    const { eventId, projectId } = await cast();
    await w.service.from('projects').update({ notes: 'private plans' }).eq('id', projectId);
    await seed(w.service, 'chapters', { project_id: projectId, title: 'Secret', content: 'x' });
    await seed(w.service, 'wiki_characters', { project_id: projectId, name: 'Hidden' });
    await seed(w.service, 'blueprint_canvas', { project_id: projectId });
    const rival = await signUpWriter(cloud, 'rival');
    await seed(w.service, 'projects', { user_id: rival.id, title: 'Rival', event_id: eventId });

    const gallery = await loadGallery(rival.client, eventId);
    expect(gallery.data?.map((card) => card.title).sort()).toEqual(['Entry', 'Rival']);
    const raw = await rival.client.rpc('event_gallery', { p_event_id: eventId });
    expect(Object.keys((raw.data as object[])[0] ?? {}).sort()).toEqual(
      [
        'cover_position',
        'cover_url',
        'created_at',
        'description',
        'event_id',
        'genre',
        'id',
        'owner_avatar_url',
        'owner_username',
        'title',
        'updated_at',
        'user_id',
      ].sort(),
    );
    expect(JSON.stringify(raw.data)).not.toContain('private plans');

    for (const table of ['projects', 'chapters', 'wiki_characters', 'blueprint_canvas']) {
      const column = table === 'projects' ? 'id' : 'project_id';
      const read = await rival.client.from(table).select('*').eq(column, projectId);
      expect([table, read.data]).toEqual([table, []]);
    }
    // The organisers still read the project itself, as observers.
    const host = await w.host.client.from('chapters').select('title').eq('project_id', projectId);
    expect(host.data).toEqual([{ title: 'Secret' }]);
  });

  it('a protected gallery stays empty until the password was given', async () => {
    const id = (await createEvent(w.host.client, w.host.id, fields({ password: 'oak' }))).data!;
    await seed(w.service, 'projects', { user_id: w.stranger.id, title: 'Inside', event_id: id });
    const visitor = await signUpWriter(cloud, 'visitor');
    expect((await loadGallery(visitor.client, id)).data).toEqual([]);
    expect((await loadGallery(w.host.client, id)).data?.map((c) => c.title)).toEqual(['Inside']);
    await checkEventPassword(visitor.client, id, 'oak');
    expect((await loadGallery(visitor.client, id)).data?.map((c) => c.title)).toEqual(['Inside']);
    const anon = await w.anon.rpc('event_gallery', { p_event_id: id });
    expect(anon.error).not.toBeNull();
  });
});

describe('co-hosts', () => {
  it('a co-host reaches a private event through their own list', async () => {
    const ev = await event({ is_public: false, name: 'Backstage' });
    const helper = await signUpWriter(cloud, 'helper');
    await befriend(w.host, helper);
    expect((await addCoHost(w.host.client, ev.id, helper.id)).error).toBeNull();

    const lists = await loadEventLists(helper.client, helper.id);
    expect(lists.data?.explore.some((e) => e.id === ev.id)).toBe(false);
    const mine = lists.data?.mine.find((e) => e.id === ev.id);
    expect(mine).toMatchObject({ name: 'Backstage', creator_id: w.host.id, hostIds: [helper.id] });
    expect((await loadEvent(helper.client, ev.id)).data?.name).toBe('Backstage');
    expect((await loadEvent(w.spares[2].client, ev.id)).data).toBeNull();
  });

  it('only friends of the inviting organiser can be made co-hosts', async () => {
    const ev = await event();
    const friend = await signUpWriter(cloud, 'friend');
    const stranger = await signUpWriter(cloud, 'unknown');
    await befriend(friend, w.host);
    const refused = await addCoHost(w.host.client, ev.id, stranger.id);
    expect(refused.error?.message).toMatch(/not_a_friend/);
    expect((await addCoHost(w.host.client, ev.id, friend.id)).error).toBeNull();
    // A participant cannot appoint anyone, friend or not.
    await befriend(w.stranger, w.spares[1]);
    expect((await addCoHost(w.stranger.client, ev.id, w.spares[1].id)).error).not.toBeNull();
    const { data } = await w.service.from('event_hosts').select('user_id').eq('event_id', ev.id);
    expect(data).toEqual([{ user_id: friend.id }]);
  });
});

describe('joining an event', () => {
  it.each([
    ['a limit of 0 lets nobody in', { max_projects_per_user: 0 }, [false]],
    ['a limit of 2 refuses the third', { max_projects_per_user: 2 }, [true, true, false]],
    ['a limit stored as text counts too', { max_projects_per_user: '1' }, [true, false]],
  ] as [string, Record<string, unknown>, boolean[]][])('%s', async (_label, settings, expected) => {
    const ev = await event({ settings });
    const joined = [];
    for (const _ of expected) {
      const { error } = await w.spares[2].client
        .from('projects')
        .insert({ title: 'try', event_id: ev.id, user_id: w.spares[2].id });
      joined.push(error === null);
    }
    expect(joined).toEqual(expected);
  });
});

describe('chapters of an event’s projects', () => {
  it('a finished event refuses new, changed and removed chapters; expelled, the project is free', async () => {
    const { eventId, projectId } = await cast();
    const chapter = await seed<{ id: string }>(w.service, 'chapters', {
      project_id: projectId,
      title: 'One',
      content: 'before',
    });
    const c = w.stranger.client;
    expect(
      (await c.from('chapters').update({ content: 'during' }).eq('id', chapter.id)).error,
    ).toBeNull();

    expect((await setEventStatus(w.host.client, eventId, 'finished')).error).toBeNull();
    const insert = await c.from('chapters').insert({ project_id: projectId, title: 'Two' });
    expect(insert.error?.message).toMatch(/event_ended/);
    const update = await c.from('chapters').update({ content: 'after' }).eq('id', chapter.id);
    expect(update.error?.message).toMatch(/event_ended/);
    await c.from('chapters').delete().eq('id', chapter.id);
    expect((await stored('chapters', chapter.id))?.content).toBe('during');

    await w.host.client.rpc('expel_project_from_event', { p_project_id: projectId });
    expect(
      (await c.from('chapters').update({ content: 'mine again' }).eq('id', chapter.id)).error,
    ).toBeNull();
    expect((await stored('chapters', chapter.id))?.content).toBe('mine again');
  });

  it('the author still deletes a project of a finished event, chapters and all', async () => {
    const { eventId, projectId } = await cast();
    const chapter = await seed<{ id: string }>(w.service, 'chapters', {
      project_id: projectId,
      title: 'One',
    });
    // Everything else a project holds goes with it too, frozen as it is.
    for (const content of CONTENTS) {
      await seed(w.service, content.table, content.row(projectId, chapter.id));
    }
    await setEventStatus(w.host.client, eventId, 'cancelled');
    const { error } = await w.stranger.client.from('projects').delete().eq('id', projectId);
    expect(error).toBeNull();
    expect(await stored('projects', projectId)).toBeNull();
    for (const content of CONTENTS) {
      expect([content.table, await rowsOf(content, projectId, chapter.id)]).toEqual([
        content.table,
        [],
      ]);
    }
  });

  // the stored chapter limit, how many chapters the author manages to add of four
  it.each([
    [2, 2],
    ['2', 2],
    [0, 4],
    [null, 4],
    ['abc', 4],
  ] as [unknown, number][])('a chapter limit of %j lets %i of four in', async (limit, expected) => {
    const { projectId } = await cast({ settings: { chapter_limit: limit } });
    let added = 0;
    for (let i = 0; i < 4; i++) {
      const { error } = await w.stranger.client
        .from('chapters')
        .insert({ project_id: projectId, title: `C${i}`, order_index: i });
      if (error === null) added += 1;
      else expect(error.message).toMatch(/event_chapter_limit/);
    }
    expect(added).toBe(expected);
    const { count } = await w.service
      .from('chapters')
      .select('id', { count: 'exact', head: true })
      .eq('project_id', projectId);
    expect(count).toBe(expected);
  });
});

// Every table of a participant's project: a row as stored, and the change a
// save of the interface would make to it.
interface Content {
  table: string;
  row: (projectId: string, chapterId: string) => Record<string, unknown>;
  change: Record<string, unknown>;
  /** Versions are only ever added, never changed or removed by a client. */
  addOnly?: boolean;
}
const entry = (table: string, column = 'name'): Content => ({
  table,
  row: (projectId) => ({ project_id: projectId, [column]: 'Before' }),
  change: { [column]: 'After' },
});
const CONTENTS: Content[] = [
  entry('wiki_characters'),
  entry('wiki_locations'),
  entry('power_systems'),
  entry('wiki_factions'),
  entry('wiki_bestiary'),
  entry('wiki_flora'),
  entry('wiki_artifacts'),
  entry('wiki_free_notes', 'title'),
  {
    table: 'blueprint_canvas',
    row: (projectId) => ({ project_id: projectId, nodes: [] }),
    change: { nodes: [{ id: 'late', type: 'note', position: { x: 0, y: 0 }, data: {} }] },
  },
  {
    table: 'comparator_characters',
    row: (projectId) => ({ project_id: projectId, name: 'Before', height: 170 }),
    change: { name: 'After' },
  },
  {
    table: 'project_settings',
    row: (projectId) => ({ project_id: projectId, header_text: 'Before' }),
    change: { header_text: 'After' },
  },
  {
    table: 'project_goals',
    row: (projectId) => ({ project_id: projectId, daily_word_goal: 100 }),
    change: { daily_word_goal: 200 },
  },
  {
    table: 'chapter_versions',
    row: (_projectId, chapterId) => ({ chapter_id: chapterId, content: 'Before' }),
    change: { content: 'After' },
    addOnly: true,
  },
];

const ENDED = 'This event has ended: it and its projects can no longer be changed.';

/** The rows of a table that belong to a project (a version by its chapter). */
async function rowsOf(content: Content, projectId: string, chapterId: string) {
  const column = content.addOnly ? 'chapter_id' : 'project_id';
  const { data, error } = await w.service
    .from(content.table)
    .select('*')
    .eq(column, content.addOnly ? chapterId : projectId);
  if (error) throw new Error(error.message);
  return data;
}

describe('an ended event’s projects', () => {
  it.each(CONTENTS.map((c) => [c.table, c] as const))(
    '%s: nothing is added, changed or removed once the event is over, by anyone',
    async (_table, content) => {
      const { eventId, projectId } = await cast();
      // A second project of the same author is where additions are tried, so
      // tables with one row per project can take one.
      const spare = await seed<{ id: string }>(w.service, 'projects', {
        user_id: w.stranger.id,
        title: 'Second entry',
        event_id: eventId,
      });
      for (const id of [projectId, spare.id]) {
        await seed(w.service, 'project_members', {
          project_id: id,
          user_id: w.editor.id,
          role: 'editor',
        });
      }
      const chapter = await seed<{ id: string }>(w.service, 'chapters', {
        project_id: projectId,
        title: 'A',
      });
      const spareChapter = await seed<{ id: string }>(w.service, 'chapters', {
        project_id: spare.id,
        title: 'B',
      });
      const row = await seed<{ id: string }>(
        w.service,
        content.table,
        content.row(projectId, chapter.id),
      );

      // While the event runs, the author adds here: what follows is the end's doing.
      const during = await w.stranger.client
        .from(content.table)
        .insert(content.row(spare.id, spareChapter.id));
      expect(during.error).toBeNull();
      await w.service
        .from(content.table)
        .delete()
        .eq(
          content.addOnly ? 'chapter_id' : 'project_id',
          content.addOnly ? spareChapter.id : spare.id,
        );

      expect((await setEventStatus(w.host.client, eventId, 'finished')).error).toBeNull();
      const before = await rowsOf(content, projectId, chapter.id);

      const callers: [string, SupabaseClient][] = [
        ['author', w.stranger.client],
        ['editor', w.editor.client],
        ['organiser', w.host.client],
        ['anon', w.anon],
      ];
      for (const [who, client] of callers) {
        const add = await client.from(content.table).insert(content.row(spare.id, spareChapter.id));
        expect([who, add.error === null]).toEqual([who, false]);
        if (!content.addOnly) {
          await client.from(content.table).update(content.change).eq('id', row.id);
          await client.from(content.table).delete().eq('id', row.id);
        }
        if (who === 'author') {
          // The writer reads why, in their language.
          expect(cloudErrorText(english, add.error)).toBe(ENDED);
          if (!content.addOnly) {
            const change = await client.from(content.table).update(content.change).eq('id', row.id);
            expect(cloudErrorText(english, change.error)).toBe(ENDED);
          }
        }
      }
      expect(await rowsOf(content, projectId, chapter.id)).toEqual(before);
      expect(await rowsOf(content, spare.id, spareChapter.id)).toEqual([]);
    },
  );

  it('an event past its end date is over even before anyone marks it finished', async () => {
    const { projectId } = await cast({ end_date: PAST });
    const add = await w.stranger.client
      .from('wiki_characters')
      .insert({ project_id: projectId, name: 'Late' });
    expect(add.error?.message).toMatch(/^event_ended/);
    const notes = await w.stranger.client
      .from('projects')
      .update({ notes: 'late' })
      .eq('id', projectId);
    expect(notes.error?.message).toMatch(/^event_ended/);
    const { data } = await w.service
      .from('wiki_characters')
      .select('id')
      .eq('project_id', projectId);
    expect(data).toEqual([]);
    expect((await stored('projects', projectId))?.notes).toBe('');
  });

  it('the project row keeps its notes, layout and details until it leaves the event', async () => {
    const { eventId, projectId } = await cast();
    await seed(w.service, 'project_members', {
      project_id: projectId,
      user_id: w.editor.id,
      role: 'editor',
    });
    await setEventStatus(w.host.client, eventId, 'cancelled');
    const before = await stored('projects', projectId);
    const attempts: [string, SupabaseClient, Record<string, unknown>][] = [
      ['author', w.stranger.client, { notes: 'late notes' }],
      ['author', w.stranger.client, { layout_settings: { notesOpen: true } }],
      ['author', w.stranger.client, { title: 'Renamed' }],
      ['author', w.stranger.client, { updated_at: new Date().toISOString() }],
      ['editor', w.editor.client, { notes: 'late notes' }],
      ['organiser', w.host.client, { notes: 'late notes' }],
      ['anon', w.anon, { notes: 'late notes' }],
    ];
    for (const [who, client, change] of attempts) {
      const { error } = await client.from('projects').update(change).eq('id', projectId);
      if (who === 'author' || who === 'editor') {
        expect([who, change, error?.message]).toEqual([
          who,
          change,
          expect.stringMatching(/^event_ended/),
        ]);
      }
    }
    expect(await stored('projects', projectId)).toEqual(before);

    // Expelled, the project is its author's again.
    const expel = await w.host.client.rpc('expel_project_from_event', { p_project_id: projectId });
    expect(expel.error).toBeNull();
    const after = await w.stranger.client
      .from('projects')
      .update({ notes: 'mine again' })
      .eq('id', projectId);
    expect(after.error).toBeNull();
    expect(await stored('projects', projectId)).toMatchObject({
      event_id: null,
      notes: 'mine again',
    });
  });
});

describe('an ended event itself', () => {
  // how the event ended, the change an organiser tries afterwards, the ending
  it.each([
    ['finished', { name: 'Later name' }, { status: 'finished' }],
    ['finished', { settings: { chapter_limit: 1 } }, { status: 'finished' }],
    ['finished', { end_date: FUTURE }, { status: 'finished' }],
    ['finished', { password: 'late gate' }, { status: 'finished' }],
    ['cancelled', { is_public: false }, { status: 'cancelled' }],
    ['past its end date', { end_date: FUTURE }, { end_date: PAST }],
    ['past its end date', { description: 'rewritten' }, { end_date: PAST }],
    ['past its end date', { status: 'finished', name: 'Closed and renamed' }, { end_date: PAST }],
  ] as [string, Record<string, unknown>, Record<string, unknown>][])(
    'an event %s refuses %j to its creator and co-host',
    async (_label, change, ended) => {
      const { eventId, cohost } = await cast(ended);
      const before = await stored('events', eventId);
      for (const client of [w.host.client, cohost.client]) {
        const { error } = await client.from('events').update(change).eq('id', eventId);
        expect(cloudErrorText(english, error)).toBe(ENDED);
      }
      expect(await stored('events', eventId)).toEqual(before);
    },
  );

  it('the end itself still lands on an event past its end date', async () => {
    const { eventId, cohost } = await cast({ end_date: PAST });
    expect(await setEventStatus(cohost.client, eventId, 'cancelled')).toEqual({
      data: true,
      error: null,
    });
    expect((await stored('events', eventId))?.status).toBe('cancelled');
  });

  it.each([
    ['finished', { status: 'finished' }],
    ['past its end date', { end_date: PAST }],
  ] as [string, Record<string, unknown>][])(
    'no co-host joins an event %s, so none reads its projects late',
    async (_label, ended) => {
      const { eventId, projectId } = await cast(ended);
      const late = await signUpWriter(cloud, 'late');
      await befriend(w.host, late);
      const added = await addCoHost(w.host.client, eventId, late.id);
      expect(cloudErrorText(english, added.error)).toBe(ENDED);
      const { data } = await w.service
        .from('event_hosts')
        .select('user_id')
        .eq('event_id', eventId);
      expect(data).toEqual([{ user_id: w.spares[0].id }]);
      const read = await late.client.from('projects').select('id').eq('id', projectId);
      expect(read.data).toEqual([]);
    },
  );
});

describe('the events view’s stores against the cloud', () => {
  it('lists public running events and the writer’s own, with their creators', async () => {
    const writer = await signUpWriter(cloud, 'lister');
    const open = await event({ name: 'Open lists' });
    await event({ name: 'Hidden lists', is_public: false });
    await event({ name: 'Over lists', status: 'finished' });
    const own = (
      await createEvent(writer.client, writer.id, fields({ name: 'Mine', is_public: false }))
    ).data!;
    const store = createListsStore(writer.client, writer.id);
    await store.getState().load();
    const state = store.getState();
    expect(state.phase).toBe('ready');
    const names = state.explore.map((e) => e.name);
    expect(names).toContain('Open lists');
    expect(names).not.toContain('Hidden lists');
    expect(names).not.toContain('Over lists');
    expect(state.mine.map((e) => e.id)).toEqual([own]);
    expect(state.creators.get(w.host.id)?.username).toBe(w.host.username);
    expect(state.explore.find((e) => e.id === open.id)?.creator_id).toBe(w.host.id);
  });

  it('the detail view closes an expired event once, shows it ended and its organisers in order', async () => {
    const { eventId, cohost } = await cast({ end_date: PAST });
    const store = createDetailStore(w.stranger.client, eventId);
    await store.getState().load();
    const state = store.getState();
    expect(state.event?.status).toBe('finished');
    expect(state.managers.map((m) => m.id)).toEqual([w.host.id, cohost.id]);
    expect((await stored('events', eventId))?.status).toBe('finished');
    await store.getState().loadGallery();
    expect(store.getState().gallery.cards.map((c) => c.title)).toEqual(['Entry']);
  });

  it('an event the writer cannot see is missing, not an error', async () => {
    const hidden = await event({ is_public: false });
    const store = createDetailStore(w.spares[2].client, hidden.id);
    await store.getState().load();
    expect(store.getState()).toMatchObject({ phase: 'missing', event: null });
  });
});
