// How the policy matrix touches each table: which row an actor reads, inserts,
// changes or removes, and how the service role tells afterwards whether the
// attempt took effect. Attempts are judged by the stored data, never by the
// absence of an error: a refused update or delete answers with zero rows.
import { randomUUID } from 'node:crypto';
import type { SupabaseClient } from '@supabase/supabase-js';
import { type Actor, type World, clientOf, seed } from './world';

type Row = Record<string, unknown>;
export type Action = 'select' | 'insert' | 'update' | 'delete';

export interface TableProbe {
  /** Column that identifies one row (`id`, or the singleton key of per-project/per-writer rows). */
  key: string;
  /** Column that carries the marker of an attempted insert or update. */
  markerColumn: string;
  /** Turns a fresh marker into the value stored in markerColumn. */
  mark(marker: string, n: number, w: World): unknown;
  /** Puts a row in place (through the service role) and returns it. */
  seed(w: World): Promise<Row>;
  /** The row an actor tries to insert (in the owner's project or in the owner's name). */
  insertRow(w: World, actorId: string | null, marker: unknown): Row;
  /** Insert is an upsert on this conflict column (rows that exist once per project or writer). */
  upsertOn?: string;
  /** Clears whatever would make the insert clash with an earlier one (a pair that may exist once). */
  beforeInsert?(w: World): Promise<void>;
  /** Removal of a successfully inserted row after the check; false when the key is shared. */
  cleanup?: boolean;
}

function num(n: number): number {
  return n;
}

async function removeWhere(service: SupabaseClient, table: string, filter: Row): Promise<void> {
  let q = service.from(table).delete();
  for (const [k, v] of Object.entries(filter)) q = q.eq(k, v as string);
  const { error } = await q;
  if (error) throw new Error(`clearing ${table} failed: ${error.message}`);
}

async function upsertSeed(
  service: SupabaseClient,
  table: string,
  row: Row,
  on: string,
): Promise<Row> {
  const { data, error } = await service
    .from(table)
    .upsert(row, { onConflict: on })
    .select('*')
    .single();
  if (error) throw new Error(`seeding ${table} failed: ${error.message}`);
  return data as Row;
}

function projectContent(
  table: string,
  markerColumn: string,
  extra: Row = {},
  withWriter = true,
): TableProbe {
  return {
    key: 'id',
    markerColumn,
    mark: (m) => m,
    seed: (w) =>
      seed(w.service, table, {
        project_id: w.projectId,
        [markerColumn]: 'seeded',
        ...(withWriter ? { user_id: w.owner.id } : {}),
        ...extra,
      }),
    insertRow: (w, actorId, marker) => ({
      id: randomUUID(),
      project_id: w.projectId,
      [markerColumn]: marker,
      ...(withWriter ? { user_id: actorId } : {}),
      ...extra,
    }),
  };
}

function projectSingleton(
  table: string,
  markerColumn: string,
  mark: TableProbe['mark'],
): TableProbe {
  return {
    key: 'project_id',
    markerColumn,
    mark,
    upsertOn: 'project_id',
    cleanup: false,
    seed: (w) =>
      upsertSeed(
        w.service,
        table,
        { project_id: w.projectId, [markerColumn]: mark('seeded', 7, w) },
        'project_id',
      ),
    insertRow: (w, _actorId, marker) => ({ project_id: w.projectId, [markerColumn]: marker }),
  };
}

function ownerSingleton(table: string, markerColumn: string, mark: TableProbe['mark']): TableProbe {
  return {
    key: 'user_id',
    markerColumn,
    mark,
    upsertOn: 'user_id',
    cleanup: false,
    seed: (w) =>
      upsertSeed(
        w.service,
        table,
        { user_id: w.owner.id, [markerColumn]: mark('seeded', 7, w) },
        'user_id',
      ),
    insertRow: (w, _actorId, marker) => ({ user_id: w.owner.id, [markerColumn]: marker }),
  };
}

function ownerRows(table: string, markerColumn: string, extra: Row = {}): TableProbe {
  return {
    key: 'id',
    markerColumn,
    mark: (m) => m,
    seed: (w) =>
      seed(w.service, table, { user_id: w.owner.id, [markerColumn]: 'seeded', ...extra }),
    insertRow: (w, _actorId, marker) => ({
      id: randomUUID(),
      user_id: w.owner.id,
      [markerColumn]: marker,
      ...extra,
    }),
  };
}

export const PROBES: Record<string, TableProbe> = {
  profiles: {
    key: 'id',
    markerColumn: 'username',
    mark: (m) => m,
    cleanup: false,
    seed: async (w) => ({ id: w.owner.id }),
    insertRow: (w, _a, marker) => ({ id: w.owner.id, username: marker }),
  },
  user_profiles: {
    key: 'user_id',
    markerColumn: 'app_menu_visibility',
    mark: (m) => ({ [m]: true }),
    upsertOn: 'user_id',
    cleanup: false,
    seed: async (w) => ({ user_id: w.owner.id }),
    insertRow: (w, _a, marker) => ({ user_id: w.owner.id, app_menu_visibility: marker }),
  },
  friendships: {
    // A request from a spare writer to the owner: the owner is the one asked.
    key: 'id',
    markerColumn: 'status',
    mark: () => 'accepted',
    seed: async (w) => {
      await removeWhere(w.service, 'friendships', {
        requester_id: w.spares[0].id,
        addressee_id: w.owner.id,
      });
      return seed(w.service, 'friendships', {
        requester_id: w.spares[0].id,
        addressee_id: w.owner.id,
        status: 'pending',
      });
    },
    beforeInsert: (w) =>
      removeWhere(w.service, 'friendships', {
        requester_id: w.owner.id,
        addressee_id: w.spares[1].id,
      }),
    insertRow: (w) => ({
      id: randomUUID(),
      requester_id: w.owner.id,
      addressee_id: w.spares[1].id,
      status: 'pending',
    }),
  },
  events: {
    key: 'id',
    markerColumn: 'description',
    mark: (m) => m,
    // Reads and updates target the event of the owner's project; removal a finished event of the host.
    seed: async (w) => ({ id: w.eventId }),
    insertRow: (w, _a, marker) => ({
      id: randomUUID(),
      name: 'New event',
      creator_id: w.host.id,
      description: marker,
    }),
  },
  event_hosts: {
    key: 'id',
    // Moving a co-host row to another person is what an update would do.
    markerColumn: 'user_id',
    mark: (_m, _n, w) => w.spares[2].id,
    seed: async (w) => {
      await removeWhere(w.service, 'event_hosts', { event_id: w.eventId, user_id: w.spares[0].id });
      return seed(w.service, 'event_hosts', { event_id: w.eventId, user_id: w.spares[0].id });
    },
    // The new co-host is a friend of the host: organisers appoint co-hosts among their friends.
    beforeInsert: async (w) => {
      await removeWhere(w.service, 'event_hosts', { event_id: w.eventId, user_id: w.spares[1].id });
      await removeWhere(w.service, 'friendships', {
        requester_id: w.host.id,
        addressee_id: w.spares[1].id,
      });
      await seed(w.service, 'friendships', {
        requester_id: w.host.id,
        addressee_id: w.spares[1].id,
        status: 'accepted',
      });
    },
    insertRow: (w) => ({ id: randomUUID(), event_id: w.eventId, user_id: w.spares[1].id }),
  },
  projects: {
    key: 'id',
    markerColumn: 'title',
    mark: (m) => m,
    seed: async (w) => ({ id: w.projectId }),
    insertRow: (w, _a, marker) => ({ id: randomUUID(), user_id: w.owner.id, title: marker }),
  },
  project_members: {
    key: 'id',
    markerColumn: 'role',
    mark: (m) => m,
    seed: async (w) => {
      await removeWhere(w.service, 'project_members', {
        project_id: w.projectId,
        user_id: w.spares[0].id,
      });
      return seed(w.service, 'project_members', {
        project_id: w.projectId,
        user_id: w.spares[0].id,
        role: 'viewer',
      });
    },
    // The one invited is the owner's friend: nobody else can be made a member.
    beforeInsert: async (w) => {
      await removeWhere(w.service, 'project_members', {
        project_id: w.projectId,
        user_id: w.spares[1].id,
      });
      for (const [a, b] of [
        [w.owner.id, w.spares[1].id],
        [w.spares[1].id, w.owner.id],
      ]) {
        await removeWhere(w.service, 'friendships', { requester_id: a, addressee_id: b });
      }
      await seed(w.service, 'friendships', {
        requester_id: w.owner.id,
        addressee_id: w.spares[1].id,
        status: 'accepted',
      });
    },
    insertRow: (w, _a, marker) => ({
      id: randomUUID(),
      project_id: w.projectId,
      user_id: w.spares[1].id,
      role: marker,
    }),
  },
  chapters: projectContent('chapters', 'title', { order_index: 3 }),
  project_settings: projectSingleton('project_settings', 'header_text', (m) => m),
  chapter_versions: {
    key: 'id',
    markerColumn: 'content',
    mark: (m) => m,
    seed: (w) =>
      seed(w.service, 'chapter_versions', { chapter_id: w.chapterId, content: 'seeded' }),
    insertRow: (w, _a, marker) => ({ id: randomUUID(), chapter_id: w.chapterId, content: marker }),
  },
  writing_sessions: {
    key: 'id',
    markerColumn: 'words_added',
    mark: (_m, n) => num(n),
    seed: (w) =>
      seed(w.service, 'writing_sessions', {
        user_id: w.owner.id,
        project_id: w.projectId,
        chapter_id: w.chapterId,
        session_date: '2026-03-01',
        words_added: 5,
      }),
    // A tally of the actor's own words in the owner's project.
    insertRow: (w, actorId, marker) => ({
      id: randomUUID(),
      user_id: actorId,
      project_id: w.projectId,
      chapter_id: w.chapterId,
      session_date: '2026-03-02',
      words_added: marker,
    }),
  },
  user_goals: ownerSingleton('user_goals', 'daily_word_goal', (_m, n) => num(n)),
  project_goals: projectSingleton('project_goals', 'daily_word_goal', (_m, n) => num(n)),
  wiki_characters: projectContent('wiki_characters', 'name'),
  wiki_locations: projectContent('wiki_locations', 'name'),
  power_systems: projectContent('power_systems', 'name', {}, false),
  wiki_factions: projectContent('wiki_factions', 'name'),
  wiki_bestiary: projectContent('wiki_bestiary', 'name'),
  wiki_flora: projectContent('wiki_flora', 'name'),
  wiki_artifacts: projectContent('wiki_artifacts', 'name'),
  wiki_free_notes: projectContent('wiki_free_notes', 'title'),
  blueprint_canvas: projectSingleton('blueprint_canvas', 'nodes', (m) => [
    { id: m, type: 'default' },
  ]),
  comparator_characters: projectContent('comparator_characters', 'name', { height: 170 }),
  pomodoro_modes: {
    ...ownerRows('pomodoro_modes', 'name'),
    // A writer keeps at most ten modes, so each seed starts from an empty set.
    seed: async (w) => {
      await removeWhere(w.service, 'pomodoro_modes', { user_id: w.owner.id });
      return seed(w.service, 'pomodoro_modes', { user_id: w.owner.id, name: 'seeded' });
    },
  },
  pomodoro_state: ownerSingleton('pomodoro_state', 'time_left', (_m, n) => num(n)),
  user_playlists: ownerRows('user_playlists', 'name'),
  playlist_tracks: {
    key: 'id',
    markerColumn: 'title',
    mark: (m) => m,
    seed: (w) =>
      seed(w.service, 'playlist_tracks', {
        playlist_id: w.playlistId,
        video_id: 'dQw4w9WgXcQ',
        title: 'seeded',
      }),
    insertRow: (w, _a, marker) => ({
      id: randomUUID(),
      playlist_id: w.playlistId,
      video_id: 'dQw4w9WgXcQ',
      title: marker,
    }),
  },
  support_tickets: ownerRows('support_tickets', 'subject', { message: 'Help' }),
};

/** The probe of a table; an unknown name is a mistake in the test table itself. */
export function probeFor(table: string): TableProbe {
  const probe = PROBES[table];
  if (!probe) throw new Error(`no probe for table ${table}`);
  return probe;
}

/** A row to remove: fresh where the table allows it, so each removal attempt stands alone. */
export async function seedForDelete(w: World, table: string): Promise<Row> {
  if (table === 'events') {
    return seed(w.service, 'events', { name: 'Over', creator_id: w.host.id, status: 'finished' });
  }
  if (table === 'projects') {
    const p = await seed<{ id: string }>(w.service, 'projects', {
      user_id: w.owner.id,
      title: 'to remove',
      event_id: w.eventId,
    });
    await seed(w.service, 'project_members', {
      project_id: p.id,
      user_id: w.editor.id,
      role: 'editor',
    });
    await seed(w.service, 'project_members', {
      project_id: p.id,
      user_id: w.reader.id,
      role: 'viewer',
    });
    return p;
  }
  return probeFor(table).seed(w);
}

/** The stored value of the marker column of one row, through the service role (undefined: no row). */
export async function storedMarker(
  w: World,
  table: string,
  key: string,
  keyValue: unknown,
): Promise<unknown> {
  const probe = probeFor(table);
  const { data, error } = await w.service
    .from(table)
    .select(probe.markerColumn)
    .eq(key, keyValue as string)
    .maybeSingle();
  if (error) throw new Error(`reading ${table} failed: ${error.message}`);
  return data === null ? undefined : (data as unknown as Row)[probe.markerColumn];
}

export function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/** Runs one attempt and answers whether it took effect. */
export async function attempt(
  w: World,
  table: string,
  actor: Actor,
  action: Action,
): Promise<boolean> {
  const probe = probeFor(table);
  const client = clientOf(w, actor);
  const actorId = actor === 'anon' ? null : w[actor].id;
  const marker = `m${randomUUID().slice(0, 12)}`;
  const n = 1000 + Math.floor(Math.random() * 900000);
  const value = probe.mark(marker, n, w);

  if (action === 'select') {
    const row = await probe.seed(w);
    const { data } = await client
      .from(table)
      .select(probe.key)
      .eq(probe.key, row[probe.key] as string);
    return Array.isArray(data) && data.length === 1;
  }

  if (action === 'insert') {
    await probe.beforeInsert?.(w);
    const row = probe.insertRow(w, actorId, value);
    const keyValue = row[probe.key];
    const before = await storedMarker(w, table, probe.key, keyValue);
    const req = probe.upsertOn
      ? client.from(table).upsert(row, { onConflict: probe.upsertOn })
      : client.from(table).insert(row);
    const { error } = await req;
    const after = await storedMarker(w, table, probe.key, keyValue);
    const tookEffect =
      after !== undefined &&
      (before === undefined || !sameValue(before, after)) &&
      sameValue(after, row[probe.markerColumn]);
    if (after !== undefined && before === undefined && probe.cleanup !== false) {
      await removeWhere(w.service, table, { [probe.key]: keyValue });
    }
    if (tookEffect && error)
      throw new Error(`${table} insert by ${actor} stored a row but answered ${error.message}`);
    return tookEffect;
  }

  if (action === 'update') {
    const row = await probe.seed(w);
    const keyValue = row[probe.key];
    const before = await storedMarker(w, table, probe.key, keyValue);
    await client
      .from(table)
      .update({ [probe.markerColumn]: value })
      .eq(probe.key, keyValue as string);
    const after = await storedMarker(w, table, probe.key, keyValue);
    return !sameValue(before, after) && sameValue(after, value);
  }

  const row = await seedForDelete(w, table);
  const keyValue = row[probe.key];
  await client
    .from(table)
    .delete()
    .eq(probe.key, keyValue as string);
  const after = await storedMarker(w, table, probe.key, keyValue);
  return after === undefined;
}
