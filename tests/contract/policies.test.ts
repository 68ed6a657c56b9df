// Who may read, add, change and remove what, table by table, through the real
// client against the local cloud. Each line of the matrix is one table and one
// caller; its four columns are four separate checks judged by the stored data.
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import { type Action, attempt } from './support/table-probes';
import { type Actor, type World, buildWorld, seed, signUpWriter } from './support/world';

const Y = true;
const N = false;

// table, caller, select, insert, update, delete
// "insert" means: a row in the owner's project (naming the caller as its
// writer), or a row in the owner's own name for tables that belong to a writer.
type MatrixRow = [string, Actor, boolean, boolean, boolean, boolean];
const MATRIX: MatrixRow[] = [
  ['profiles', 'owner', Y, N, Y, N],
  ['profiles', 'editor', Y, N, N, N],
  ['profiles', 'reader', Y, N, N, N],
  ['profiles', 'host', Y, N, N, N],
  ['profiles', 'stranger', Y, N, N, N],
  ['profiles', 'anon', N, N, N, N],

  ['user_profiles', 'owner', Y, Y, Y, N],
  ['user_profiles', 'editor', N, N, N, N],
  ['user_profiles', 'reader', N, N, N, N],
  ['user_profiles', 'host', N, N, N, N],
  ['user_profiles', 'stranger', N, N, N, N],
  ['user_profiles', 'anon', N, N, N, N],

  // The seeded request was sent to the owner: the owner may accept or decline it.
  ['friendships', 'owner', Y, Y, Y, Y],
  ['friendships', 'editor', N, N, N, N],
  ['friendships', 'reader', N, N, N, N],
  ['friendships', 'host', N, N, N, N],
  ['friendships', 'stranger', N, N, N, N],
  ['friendships', 'anon', N, N, N, N],

  // The event of the owner's project, created by the host and not listed publicly.
  ['events', 'owner', Y, N, N, N],
  ['events', 'editor', Y, N, N, N],
  ['events', 'reader', Y, N, N, N],
  ['events', 'host', Y, Y, Y, Y],
  ['events', 'stranger', N, N, N, N],
  ['events', 'anon', N, N, N, N],

  ['event_hosts', 'owner', Y, N, N, N],
  ['event_hosts', 'editor', Y, N, N, N],
  ['event_hosts', 'reader', Y, N, N, N],
  ['event_hosts', 'host', Y, Y, N, Y],
  ['event_hosts', 'stranger', N, N, N, N],
  ['event_hosts', 'anon', N, N, N, N],

  // Updating a project here means its title: only the owner edits the details.
  ['projects', 'owner', Y, Y, Y, Y],
  ['projects', 'editor', Y, N, N, N],
  ['projects', 'reader', Y, N, N, N],
  ['projects', 'host', Y, N, N, N],
  ['projects', 'stranger', N, N, N, N],
  ['projects', 'anon', N, N, N, N],

  // The seeded membership is a third writer's.
  ['project_members', 'owner', Y, Y, Y, Y],
  ['project_members', 'editor', N, N, N, N],
  ['project_members', 'reader', N, N, N, N],
  ['project_members', 'host', N, N, N, N],
  ['project_members', 'stranger', N, N, N, N],
  ['project_members', 'anon', N, N, N, N],

  ['chapters', 'owner', Y, Y, Y, Y],
  ['chapters', 'editor', Y, Y, Y, Y],
  ['chapters', 'reader', Y, N, N, N],
  ['chapters', 'host', Y, N, N, N],
  ['chapters', 'stranger', N, N, N, N],
  ['chapters', 'anon', N, N, N, N],

  ['project_settings', 'owner', Y, Y, Y, Y],
  ['project_settings', 'editor', Y, Y, Y, Y],
  ['project_settings', 'reader', Y, N, N, N],
  ['project_settings', 'host', Y, N, N, N],
  ['project_settings', 'stranger', N, N, N, N],
  ['project_settings', 'anon', N, N, N, N],

  // Versions are history: added and read, never rewritten or removed by a client.
  ['chapter_versions', 'owner', Y, Y, N, N],
  ['chapter_versions', 'editor', Y, Y, N, N],
  ['chapter_versions', 'reader', Y, N, N, N],
  ['chapter_versions', 'host', Y, N, N, N],
  ['chapter_versions', 'stranger', N, N, N, N],
  ['chapter_versions', 'anon', N, N, N, N],

  // The seeded tally is the owner's; an insert is a tally of the caller's own words.
  // Tallies are private: a collaborator of the same project does not read them.
  ['writing_sessions', 'owner', Y, Y, Y, Y],
  ['writing_sessions', 'editor', N, Y, N, N],
  ['writing_sessions', 'reader', N, N, N, N],
  ['writing_sessions', 'host', N, N, N, N],
  ['writing_sessions', 'stranger', N, N, N, N],
  ['writing_sessions', 'anon', N, N, N, N],

  ['user_goals', 'owner', Y, Y, Y, Y],
  ['user_goals', 'editor', N, N, N, N],
  ['user_goals', 'reader', N, N, N, N],
  ['user_goals', 'host', N, N, N, N],
  ['user_goals', 'stranger', N, N, N, N],
  ['user_goals', 'anon', N, N, N, N],

  ['project_goals', 'owner', Y, Y, Y, Y],
  ['project_goals', 'editor', Y, Y, Y, Y],
  ['project_goals', 'reader', Y, N, N, N],
  ['project_goals', 'host', Y, N, N, N],
  ['project_goals', 'stranger', N, N, N, N],
  ['project_goals', 'anon', N, N, N, N],

  ['wiki_characters', 'owner', Y, Y, Y, Y],
  ['wiki_characters', 'editor', Y, Y, Y, Y],
  ['wiki_characters', 'reader', Y, N, N, N],
  ['wiki_characters', 'host', Y, N, N, N],
  ['wiki_characters', 'stranger', N, N, N, N],
  ['wiki_characters', 'anon', N, N, N, N],

  ['wiki_locations', 'owner', Y, Y, Y, Y],
  ['wiki_locations', 'editor', Y, Y, Y, Y],
  ['wiki_locations', 'reader', Y, N, N, N],
  ['wiki_locations', 'host', Y, N, N, N],
  ['wiki_locations', 'stranger', N, N, N, N],
  ['wiki_locations', 'anon', N, N, N, N],

  ['power_systems', 'owner', Y, Y, Y, Y],
  ['power_systems', 'editor', Y, Y, Y, Y],
  ['power_systems', 'reader', Y, N, N, N],
  ['power_systems', 'host', Y, N, N, N],
  ['power_systems', 'stranger', N, N, N, N],
  ['power_systems', 'anon', N, N, N, N],

  ['wiki_factions', 'owner', Y, Y, Y, Y],
  ['wiki_factions', 'editor', Y, Y, Y, Y],
  ['wiki_factions', 'reader', Y, N, N, N],
  ['wiki_factions', 'host', Y, N, N, N],
  ['wiki_factions', 'stranger', N, N, N, N],
  ['wiki_factions', 'anon', N, N, N, N],

  ['wiki_bestiary', 'owner', Y, Y, Y, Y],
  ['wiki_bestiary', 'editor', Y, Y, Y, Y],
  ['wiki_bestiary', 'reader', Y, N, N, N],
  ['wiki_bestiary', 'host', Y, N, N, N],
  ['wiki_bestiary', 'stranger', N, N, N, N],
  ['wiki_bestiary', 'anon', N, N, N, N],

  ['wiki_flora', 'owner', Y, Y, Y, Y],
  ['wiki_flora', 'editor', Y, Y, Y, Y],
  ['wiki_flora', 'reader', Y, N, N, N],
  ['wiki_flora', 'host', Y, N, N, N],
  ['wiki_flora', 'stranger', N, N, N, N],
  ['wiki_flora', 'anon', N, N, N, N],

  ['wiki_artifacts', 'owner', Y, Y, Y, Y],
  ['wiki_artifacts', 'editor', Y, Y, Y, Y],
  ['wiki_artifacts', 'reader', Y, N, N, N],
  ['wiki_artifacts', 'host', Y, N, N, N],
  ['wiki_artifacts', 'stranger', N, N, N, N],
  ['wiki_artifacts', 'anon', N, N, N, N],

  ['wiki_free_notes', 'owner', Y, Y, Y, Y],
  ['wiki_free_notes', 'editor', Y, Y, Y, Y],
  ['wiki_free_notes', 'reader', Y, N, N, N],
  ['wiki_free_notes', 'host', Y, N, N, N],
  ['wiki_free_notes', 'stranger', N, N, N, N],
  ['wiki_free_notes', 'anon', N, N, N, N],

  ['blueprint_canvas', 'owner', Y, Y, Y, Y],
  ['blueprint_canvas', 'editor', Y, Y, Y, Y],
  ['blueprint_canvas', 'reader', Y, N, N, N],
  ['blueprint_canvas', 'host', Y, N, N, N],
  ['blueprint_canvas', 'stranger', N, N, N, N],
  ['blueprint_canvas', 'anon', N, N, N, N],

  ['comparator_characters', 'owner', Y, Y, Y, Y],
  ['comparator_characters', 'editor', Y, Y, Y, Y],
  ['comparator_characters', 'reader', Y, N, N, N],
  ['comparator_characters', 'host', Y, N, N, N],
  ['comparator_characters', 'stranger', N, N, N, N],
  ['comparator_characters', 'anon', N, N, N, N],

  ['pomodoro_modes', 'owner', Y, Y, Y, Y],
  ['pomodoro_modes', 'editor', N, N, N, N],
  ['pomodoro_modes', 'reader', N, N, N, N],
  ['pomodoro_modes', 'host', N, N, N, N],
  ['pomodoro_modes', 'stranger', N, N, N, N],
  ['pomodoro_modes', 'anon', N, N, N, N],

  ['pomodoro_state', 'owner', Y, Y, Y, Y],
  ['pomodoro_state', 'editor', N, N, N, N],
  ['pomodoro_state', 'reader', N, N, N, N],
  ['pomodoro_state', 'host', N, N, N, N],
  ['pomodoro_state', 'stranger', N, N, N, N],
  ['pomodoro_state', 'anon', N, N, N, N],

  ['user_playlists', 'owner', Y, Y, Y, Y],
  ['user_playlists', 'editor', N, N, N, N],
  ['user_playlists', 'reader', N, N, N, N],
  ['user_playlists', 'host', N, N, N, N],
  ['user_playlists', 'stranger', N, N, N, N],
  ['user_playlists', 'anon', N, N, N, N],

  ['playlist_tracks', 'owner', Y, Y, Y, Y],
  ['playlist_tracks', 'editor', N, N, N, N],
  ['playlist_tracks', 'reader', N, N, N, N],
  ['playlist_tracks', 'host', N, N, N, N],
  ['playlist_tracks', 'stranger', N, N, N, N],
  ['playlist_tracks', 'anon', N, N, N, N],

  // Tickets are filed and never read back, not even by their sender.
  ['support_tickets', 'owner', N, Y, N, N],
  ['support_tickets', 'editor', N, N, N, N],
  ['support_tickets', 'reader', N, N, N, N],
  ['support_tickets', 'host', N, N, N, N],
  ['support_tickets', 'stranger', N, N, N, N],
  ['support_tickets', 'anon', N, N, N, N],
];

const ACTIONS: Action[] = ['select', 'insert', 'update', 'delete'];
const CASES = MATRIX.flatMap(([table, actor, ...allowed]) =>
  ACTIONS.map((action, i) => ({ table, actor, action, allowed: allowed[i] })),
);

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

describe('policy matrix', () => {
  it.each(CASES)('$table: $actor $action → $allowed', async ({ table, actor, action, allowed }) => {
    expect(await attempt(w, table, actor, action)).toBe(allowed);
  });

  // Each writer reads the running total of their own words (the owner has a
  // tally of their own in this world, the editor gets one here).
  it.each([
    ['owner', Y],
    ['editor', Y],
    ['reader', N],
    ['host', N],
    ['stranger', N],
    ['anon', N],
  ] as [Actor, boolean][])(
    'project_cumulative_progress: %s reads the running total → %s',
    async (actor, allowed) => {
      await seed(w.service, 'writing_sessions', {
        user_id: w.editor.id,
        project_id: w.projectId,
        session_date: '2026-04-01',
        words_added: 11,
      });
      const client = actor === 'anon' ? w.anon : w[actor].client;
      const { data } = await client
        .from('project_cumulative_progress')
        .select('project_id, session_date, cumulative_words')
        .eq('project_id', w.projectId)
        .order('session_date', { ascending: true });
      expect(Array.isArray(data) && data.length > 0).toBe(allowed);
    },
  );
});

describe('columns that name the writer', () => {
  // Each row names someone other than the caller; the service must refuse and store nothing.
  const cases: [string, Actor, (w: World) => Record<string, unknown>][] = [
    ['projects', 'editor', (x) => ({ id: randomUUID(), user_id: x.owner.id, title: 'planted' })],
    [
      'chapters',
      'editor',
      (x) => ({ id: randomUUID(), project_id: x.projectId, user_id: x.owner.id, title: 'planted' }),
    ],
    [
      'comparator_characters',
      'editor',
      (x) => ({
        id: randomUUID(),
        project_id: x.projectId,
        user_id: x.owner.id,
        name: 'planted',
        height: 150,
      }),
    ],
    [
      'writing_sessions',
      'editor',
      (x) => ({
        id: randomUUID(),
        project_id: x.projectId,
        user_id: x.owner.id,
        session_date: '2026-02-02',
        words_added: 3,
      }),
    ],
    ['events', 'owner', (x) => ({ id: randomUUID(), name: 'planted', creator_id: x.host.id })],
    [
      'friendships',
      'stranger',
      (x) => ({ id: randomUUID(), requester_id: x.owner.id, addressee_id: x.spares[2].id }),
    ],
    [
      'support_tickets',
      'stranger',
      (x) => ({ id: randomUUID(), user_id: x.owner.id, subject: 's', message: 'm' }),
    ],
    [
      'pomodoro_modes',
      'stranger',
      (x) => ({ id: randomUUID(), user_id: x.owner.id, name: 'planted' }),
    ],
  ];

  it.each(cases)(
    "%s: %s cannot insert a row in another writer's name",
    async (table, actor, build) => {
      const row = build(w);
      const { error } = await w[actor as Exclude<Actor, 'anon'>].client.from(table).insert(row);
      expect(error).not.toBeNull();
      const { data } = await w.service
        .from(table)
        .select('id')
        .eq('id', row.id as string);
      expect(data).toEqual([]);
    },
  );

  it("a wiki entry saved in another writer's name is stored in the saver's own", async () => {
    const id = randomUUID();
    const planted = await w.editor.client
      .from('wiki_characters')
      .insert({ id, project_id: w.projectId, user_id: w.owner.id, name: 'Aelin' });
    expect(planted.error).toBeNull();
    const stored = async () =>
      (await w.service.from('wiki_characters').select('name, user_id').eq('id', id).single()).data;
    expect(await stored()).toEqual({ name: 'Aelin', user_id: w.editor.id });

    // The owner saves it next and becomes its last writer; handing it to the
    // reader is made in the owner's name too.
    const handed = await w.owner.client
      .from('wiki_characters')
      .update({ name: 'Aelin II', user_id: w.reader.id })
      .eq('id', id);
    expect(handed.error).toBeNull();
    expect(await stored()).toEqual({ name: 'Aelin II', user_id: w.owner.id });
  });

  it('a chapter keeps the writer who created it', async () => {
    const { data: created, error } = await w.editor.client
      .from('chapters')
      .insert({
        project_id: w.projectId,
        title: 'By the editor',
        content: '',
        order_index: 9,
        user_id: w.editor.id,
      })
      .select('id, user_id')
      .single();
    expect(error).toBeNull();
    expect(created?.user_id).toBe(w.editor.id);
    const moved = await w.owner.client
      .from('chapters')
      .update({ user_id: w.owner.id })
      .eq('id', created!.id);
    expect(moved.error).not.toBeNull();
  });
});

describe('editors inside a project', () => {
  it.each([
    ['notes', 'editor notes', Y],
    ['layout_settings', { panels: { notes: { x: 10, y: 20 } } }, Y],
    ['updated_at', '2026-05-05T10:00:00.000Z', Y],
    ['title', 'Renamed by editor', N],
    ['cover_url', 'https://example.test/c.png', N],
    ['description', 'rewritten', N],
  ] as [string, unknown, boolean][])(
    'editor changes projects.%s → %s',
    async (column, value, allowed) => {
      const before = await w.service.from('projects').select(column).eq('id', w.projectId).single();
      await w.editor.client
        .from('projects')
        .update({ [column]: value })
        .eq('id', w.projectId);
      const after = await w.service.from('projects').select(column).eq('id', w.projectId).single();
      const stored = (after.data as unknown as Record<string, unknown>)[column];
      const expected = column === 'updated_at' ? new Date(value as string).getTime() : value;
      const got = column === 'updated_at' ? new Date(stored as string).getTime() : stored;
      if (allowed) expect(got).toEqual(expected);
      else expect(after.data).toEqual(before.data);
    },
  );

  it('a reader is refused a write with an error, not a silent success', async () => {
    const { error } = await w.reader.client.from('chapters').insert({
      project_id: w.projectId,
      title: 'nope',
      content: '',
      order_index: 1,
      user_id: w.reader.id,
    });
    expect(error).not.toBeNull();
  });

  it('an editor cannot invite, promote or remove members', async () => {
    const invite = await w.editor.client
      .from('project_members')
      .insert({ project_id: w.projectId, user_id: w.stranger.id, role: 'editor' });
    expect(invite.error).not.toBeNull();
    await w.editor.client
      .from('project_members')
      .update({ role: 'editor' })
      .eq('user_id', w.reader.id);
    await w.editor.client.from('project_members').delete().eq('user_id', w.reader.id);
    const { data } = await w.service
      .from('project_members')
      .select('user_id, role')
      .eq('project_id', w.projectId)
      .in('user_id', [w.reader.id, w.stranger.id]);
    expect(data).toEqual([{ user_id: w.reader.id, role: 'viewer' }]);
  });

  it.each([
    ['viewer', false],
    ['Reader', false],
    ['lector', false],
    ['editor', true],
    ['admin', true],
  ] as [string, boolean][])(
    'a member with role "%s" may write chapters → %s',
    async (role, canWrite) => {
      const member = w.spares[2];
      await w.service
        .from('project_members')
        .delete()
        .eq('project_id', w.projectId)
        .eq('user_id', member.id);
      await seed(w.service, 'project_members', {
        project_id: w.projectId,
        user_id: member.id,
        role,
      });
      const id = randomUUID();
      await member.client.from('chapters').insert({
        id,
        project_id: w.projectId,
        title: `by ${role}`,
        content: '',
        order_index: 5,
        user_id: member.id,
      });
      const { data } = await w.service.from('chapters').select('id').eq('id', id);
      expect(data?.length === 1).toBe(canWrite);
      const read = await member.client.from('chapters').select('id').eq('id', w.chapterId);
      expect(read.data).toHaveLength(1);
      await w.service
        .from('project_members')
        .delete()
        .eq('project_id', w.projectId)
        .eq('user_id', member.id);
    },
  );
});

describe('writing events', () => {
  it("participants see each other's project cards but never each other's chapters", async () => {
    const a = await signUpWriter(cloud, 'partA');
    const b = await signUpWriter(cloud, 'partB');
    const event = await seed<{ id: string }>(w.service, 'events', {
      name: 'Open challenge',
      creator_id: w.host.id,
      is_public: true,
    });
    const projectA = await seed<{ id: string }>(w.service, 'projects', {
      user_id: a.id,
      title: 'A',
      event_id: event.id,
    });
    await seed(w.service, 'projects', { user_id: b.id, title: 'B', event_id: event.id });
    await seed(w.service, 'chapters', {
      project_id: projectA.id,
      user_id: a.id,
      title: 'secret',
      content: 'x',
      order_index: 0,
    });

    // The gallery hands out cards; the projects table shows B only their own.
    const cards = await b.client.rpc('event_gallery', { p_event_id: event.id });
    expect((cards.data as { title: string }[]).map((p) => p.title).sort()).toEqual(['A', 'B']);
    const rows = await b.client.from('projects').select('title').eq('event_id', event.id);
    expect(rows.data).toEqual([{ title: 'B' }]);
    const chapters = await b.client.from('chapters').select('id').eq('project_id', projectA.id);
    expect(chapters.data).toEqual([]);
    const wiki = await b.client.from('wiki_characters').select('id').eq('project_id', projectA.id);
    expect(wiki.data).toEqual([]);
    await b.client.from('projects').update({ notes: 'vandal' }).eq('id', projectA.id);
    const notes = await w.service.from('projects').select('notes').eq('id', projectA.id).single();
    expect(notes.data?.notes).toBe('');

    const host = await w.host.client.from('chapters').select('title').eq('project_id', projectA.id);
    expect(host.data).toEqual([{ title: 'secret' }]);
  });

  it('a protected event hides its gallery until the password was given', async () => {
    const outsider = await signUpWriter(cloud, 'outsider');
    const { data: event, error } = await w.host.client
      .from('events')
      .insert({ name: 'Locked', is_public: true, password: 'open sesame', creator_id: w.host.id })
      .select('id, password, has_password')
      .single();
    expect(error).toBeNull();
    expect(event).toMatchObject({ password: null, has_password: true });
    await seed(w.service, 'projects', {
      user_id: w.stranger.id,
      title: 'inside',
      event_id: event!.id,
    });

    const listed = await outsider.client
      .from('events')
      .select('id, has_password, projects(id)')
      .eq('id', event!.id)
      .single();
    expect(listed.data).toMatchObject({ has_password: true, projects: [] });

    const joinEarly = await outsider.client
      .from('projects')
      .insert({ title: 'gatecrash', event_id: event!.id, user_id: outsider.id });
    expect(joinEarly.error).not.toBeNull();

    const ok = await outsider.client.rpc('check_event_password', {
      p_event_id: event!.id,
      p_password: '  open sesame ',
    });
    expect(ok.data).toBe(true);
    const gallery = await outsider.client.rpc('event_gallery', { p_event_id: event!.id });
    expect(gallery.data).toMatchObject([{ title: 'inside' }]);
    const join = await outsider.client
      .from('projects')
      .insert({ title: 'welcome', event_id: event!.id, user_id: outsider.id });
    expect(join.error).toBeNull();
  });

  it.each([
    ['finished event', { status: 'finished' }, false],
    ['event not started', { start_date: '2999-01-01T00:00:00Z' }, false],
    ['event past its end', { end_date: '2001-01-01T00:00:00Z' }, false],
    ['running event', {}, true],
  ] as [string, Record<string, unknown>, boolean][])(
    'a project can join a %s → %s',
    async (_label, extra, allowed) => {
      const event = await seed<{ id: string }>(w.service, 'events', {
        name: 'E',
        creator_id: w.host.id,
        is_public: true,
        ...extra,
      });
      const { error } = await w.stranger.client
        .from('projects')
        .insert({ title: 'entry', event_id: event.id, user_id: w.stranger.id });
      expect(error === null).toBe(allowed);
    },
  );

  it("the project limit per writer counts only that writer's projects", async () => {
    const event = await seed<{ id: string }>(w.service, 'events', {
      name: 'Limited',
      creator_id: w.host.id,
      is_public: true,
      settings: { max_projects_per_user: 1 },
    });
    const first = await w.stranger.client
      .from('projects')
      .insert({ title: '1', event_id: event.id, user_id: w.stranger.id });
    expect(first.error).toBeNull();
    const second = await w.stranger.client
      .from('projects')
      .insert({ title: '2', event_id: event.id, user_id: w.stranger.id });
    expect(second.error?.message).toMatch(/event_project_limit/);
    const other = await w.owner.client
      .from('projects')
      .insert({ title: '3', event_id: event.id, user_id: w.owner.id });
    expect(other.error).toBeNull();
  });

  it('an owner cannot move a project into another event afterwards', async () => {
    const event = await seed<{ id: string }>(w.service, 'events', {
      name: 'Other',
      creator_id: w.host.id,
      is_public: true,
    });
    const { error } = await w.owner.client
      .from('projects')
      .update({ event_id: event.id })
      .eq('id', w.projectId);
    expect(error).not.toBeNull();
    const { data } = await w.service
      .from('projects')
      .select('event_id')
      .eq('id', w.projectId)
      .single();
    expect(data?.event_id).toBe(w.eventId);
  });

  it.each([
    // Closing an event past its end is the server's job (end_expired_event), not a direct update.
    [
      'past its end, by a participant',
      'owner',
      '2001-01-01T00:00:00Z',
      { status: 'finished' },
      false,
    ],
    [
      'past its end, by an outsider',
      'spare',
      '2001-01-01T00:00:00Z',
      { status: 'finished' },
      false,
    ],
    [
      'still running, by a participant',
      'owner',
      '2999-01-01T00:00:00Z',
      { status: 'finished' },
      false,
    ],
    [
      'past its end, cancelled by a participant',
      'owner',
      '2001-01-01T00:00:00Z',
      { status: 'cancelled' },
      false,
    ],
    [
      'past its end, renamed with the end',
      'owner',
      '2001-01-01T00:00:00Z',
      { status: 'finished', name: 'Mine now' },
      false,
    ],
  ] as [string, string, string, Record<string, unknown>, boolean][])(
    'closing an event %s → %s',
    async (_label, who, endDate, change, allowed) => {
      const ev = await seed<{ id: string }>(w.service, 'events', {
        name: 'Deadline',
        creator_id: w.host.id,
        end_date: endDate,
      });
      await seed(w.service, 'projects', { user_id: w.owner.id, title: 'entry', event_id: ev.id });
      const caller = who === 'owner' ? w.owner : w.spares[2];
      await caller.client.from('events').update(change).eq('id', ev.id).eq('status', 'active');
      const { data } = await w.service
        .from('events')
        .select('status, name')
        .eq('id', ev.id)
        .single();
      expect(data).toEqual(
        allowed ? { status: 'finished', name: 'Deadline' } : { status: 'active', name: 'Deadline' },
      );
    },
  );

  it('finished and cancelled are final; only an ended event can be deleted', async () => {
    const { data: ev } = await w.host.client
      .from('events')
      .insert({ name: 'Short', creator_id: w.host.id })
      .select('id, status')
      .single();
    expect(ev?.status).toBe('active');
    const early = await w.host.client.from('events').delete().eq('id', ev!.id).select('id');
    expect(early.data ?? []).toEqual([]);
    const end = await w.host.client.from('events').update({ status: 'finished' }).eq('id', ev!.id);
    expect(end.error).toBeNull();
    const reopen = await w.host.client.from('events').update({ status: 'active' }).eq('id', ev!.id);
    expect(reopen.error).not.toBeNull();
    const gone = await w.host.client.from('events').delete().eq('id', ev!.id).select('id');
    expect(gone.data).toEqual([{ id: ev!.id }]);
  });
});

describe('what goes with a deleted project or event', () => {
  it('deleting a project removes everything that belongs to it', async () => {
    const p = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.owner.id,
      title: 'doomed',
    });
    const ch = await seed<{ id: string }>(w.service, 'chapters', {
      project_id: p.id,
      user_id: w.owner.id,
      title: 'c',
      order_index: 0,
    });
    const children: [string, Record<string, unknown>][] = [
      ['chapter_versions', { chapter_id: ch.id, content: 'v' }],
      ['project_settings', { project_id: p.id }],
      ['project_goals', { project_id: p.id, daily_word_goal: 10 }],
      [
        'writing_sessions',
        { project_id: p.id, user_id: w.owner.id, session_date: '2026-01-01', words_added: 1 },
      ],
      ['project_members', { project_id: p.id, user_id: w.editor.id, role: 'editor' }],
      ['wiki_characters', { project_id: p.id, name: 'n' }],
      ['wiki_locations', { project_id: p.id, name: 'n' }],
      ['power_systems', { project_id: p.id, name: 'n' }],
      ['wiki_factions', { project_id: p.id, name: 'n' }],
      ['wiki_bestiary', { project_id: p.id, name: 'n' }],
      ['wiki_flora', { project_id: p.id, name: 'n' }],
      ['wiki_artifacts', { project_id: p.id, name: 'n' }],
      ['wiki_free_notes', { project_id: p.id, title: 'n' }],
      ['blueprint_canvas', { project_id: p.id }],
      ['comparator_characters', { project_id: p.id, name: 'n', height: 100 }],
    ];
    const ids: [string, string][] = [];
    for (const [table, row] of children)
      ids.push([table, (await seed<{ id: string }>(w.service, table, row)).id]);

    const { error } = await w.owner.client.from('projects').delete().eq('id', p.id);
    expect(error).toBeNull();
    for (const [table, id] of [['chapters', ch.id] as [string, string], ...ids]) {
      const { data } = await w.service.from(table).select('id').eq('id', id);
      expect({ table, rows: data }).toEqual({ table, rows: [] });
    }
  });

  it('deleting an event unlinks its projects and keeps them', async () => {
    const ev = await seed<{ id: string }>(w.service, 'events', {
      name: 'Gone',
      creator_id: w.host.id,
      status: 'finished',
    });
    const p = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.owner.id,
      title: 'survivor',
      event_id: ev.id,
    });
    const { error } = await w.host.client.from('events').delete().eq('id', ev.id);
    expect(error).toBeNull();
    const { data } = await w.service
      .from('projects')
      .select('id, event_id')
      .eq('id', p.id)
      .single();
    expect(data).toEqual({ id: p.id, event_id: null });
  });
});
