// A small cast of writers and the rows that put them in their roles, built
// through the real client against a running local cloud. Seeding goes through
// the service role (which the row rules do not bind), so each test sees only
// the rules it exercises.
import { randomUUID } from 'node:crypto';
import { type SupabaseClient } from '@supabase/supabase-js';
import { newClient } from '../../harness/supabase';

export interface CloudEndpoint {
  url: string;
  anonKey: string;
  serviceRoleKey: string;
}

export interface Writer {
  id: string;
  email: string;
  username: string;
  password: string;
  client: SupabaseClient;
}

/** The roles a caller can have towards the owner's project. */
export type Actor = 'owner' | 'editor' | 'reader' | 'host' | 'stranger' | 'anon';
export const ACTORS: readonly Actor[] = ['owner', 'editor', 'reader', 'host', 'stranger', 'anon'];

export interface World {
  cloud: CloudEndpoint;
  service: SupabaseClient;
  anon: SupabaseClient;
  owner: Writer;
  editor: Writer;
  reader: Writer;
  /** Creator of the event the owner's project belongs to. */
  host: Writer;
  stranger: Writer;
  /** Extra accounts that rows may name (new members, co-hosts, friends). */
  spares: [Writer, Writer, Writer];
  eventId: string;
  projectId: string;
  chapterId: string;
  playlistId: string;
}

export function anonClient(cloud: CloudEndpoint): SupabaseClient {
  return newClient(cloud);
}

export function serviceClient(cloud: CloudEndpoint): SupabaseClient {
  return newClient(cloud, cloud.serviceRoleKey);
}

let serial = 0;

/** Unique text for names and markers within one run. */
export function unique(prefix: string): string {
  serial += 1;
  return `${prefix}${serial}${randomUUID().slice(0, 8)}`;
}

/** Signs a new writer up (with a user name) and keeps a signed-in client for them. */
export async function signUpWriter(cloud: CloudEndpoint, label: string): Promise<Writer> {
  const username = unique(label);
  const email = `${username.toLowerCase()}@example.test`;
  const password = `pw-${randomUUID()}`;
  const client = anonClient(cloud);
  const { data, error } = await client.auth.signUp({
    email,
    password,
    options: { data: { username } },
  });
  if (error) throw new Error(`sign-up of ${label} failed: ${error.message}`);
  if (!data.session) {
    const signIn = await client.auth.signInWithPassword({ email, password });
    if (signIn.error) throw new Error(`sign-in of ${label} failed: ${signIn.error.message}`);
  }
  const user = data.user;
  if (!user) throw new Error(`sign-up of ${label} returned no user`);
  return { id: user.id, email, username, password, client };
}

/** Inserts through the service role and returns the stored row. */
export async function seed<T extends Record<string, unknown>>(
  service: SupabaseClient,
  table: string,
  row: Record<string, unknown>,
): Promise<T> {
  const { data, error } = await service.from(table).insert(row).select('*').single();
  if (error) throw new Error(`seeding ${table} failed: ${error.message}`);
  return data as T;
}

/** The owner's project inside an event of the host, shared with an editor and a reader. */
export async function buildWorld(cloud: CloudEndpoint): Promise<World> {
  const service = serviceClient(cloud);
  const [owner, editor, reader, host, stranger] = [
    await signUpWriter(cloud, 'owner'),
    await signUpWriter(cloud, 'editor'),
    await signUpWriter(cloud, 'reader'),
    await signUpWriter(cloud, 'host'),
    await signUpWriter(cloud, 'stranger'),
  ];
  const spares: World['spares'] = [
    await signUpWriter(cloud, 'spare'),
    await signUpWriter(cloud, 'spare'),
    await signUpWriter(cloud, 'spare'),
  ];

  const event = await seed<{ id: string }>(service, 'events', {
    name: unique('event'),
    creator_id: host.id,
    is_public: false,
  });
  const project = await seed<{ id: string }>(service, 'projects', {
    user_id: owner.id,
    title: unique('project'),
    event_id: event.id,
  });
  await seed(service, 'project_members', {
    project_id: project.id,
    user_id: editor.id,
    role: 'editor',
  });
  await seed(service, 'project_members', {
    project_id: project.id,
    user_id: reader.id,
    role: 'viewer',
  });
  const chapter = await seed<{ id: string }>(service, 'chapters', {
    project_id: project.id,
    user_id: owner.id,
    title: 'One',
    content: '<p>first words</p>',
    order_index: 0,
  });
  const playlist = await seed<{ id: string }>(service, 'user_playlists', {
    user_id: owner.id,
    name: unique('playlist'),
  });
  return {
    cloud,
    service,
    anon: anonClient(cloud),
    owner,
    editor,
    reader,
    host,
    stranger,
    spares,
    eventId: event.id,
    projectId: project.id,
    chapterId: chapter.id,
    playlistId: playlist.id,
  };
}

/** The signed-in client of an actor, or the signed-out one for `anon`. */
export function clientOf(world: World, actor: Actor): SupabaseClient {
  return actor === 'anon' ? world.anon : world[actor].client;
}
