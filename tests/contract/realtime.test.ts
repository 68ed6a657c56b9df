// Realtime through the real client: row changes under each subscriber's own policies, filters,
// large rows, membership deletes, presence, broadcast, private channels and recovery after the
// cloud or the database restarts.
import { execFile } from 'node:child_process';
import { randomUUID } from 'node:crypto';
import path from 'node:path';
import { promisify } from 'node:util';
import {
  createClient,
  type RealtimeChannel,
  type RealtimePostgresChangesPayload,
  type SupabaseClient,
} from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { repoRoot, startCloud, type Cloud } from '../harness/cloud';

const run = promisify(execFile);

interface Writer {
  id: string;
  client: SupabaseClient;
}
type Note = { id: number; user_id: string; topic: string; body: string };
type Change = RealtimePostgresChangesPayload<Record<string, unknown>>;

let cloud: Cloud;
let ana: Writer;
let ben: Writer;
const open: SupabaseClient[] = [];

function client(key: string): SupabaseClient {
  const c = createClient(cloud.url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
  open.push(c);
  return c;
}

async function signUp(label: string): Promise<Writer> {
  const c = client(cloud.anonKey);
  const email = `${label}-${randomUUID().slice(0, 8)}@example.test`;
  const password = `pw-${randomUUID()}`;
  const { data, error } = await c.auth.signUp({
    email,
    password,
    options: { data: { username: `${label}${randomUUID().slice(0, 6)}` } },
  });
  if (error || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  if (!data.session) {
    const signIn = await c.auth.signInWithPassword({ email, password });
    if (signIn.error) throw new Error(signIn.error.message);
  }
  return { id: data.user.id, client: c };
}

async function sql(text: string): Promise<string> {
  const { stdout } = await run('psql', [
    cloud.pgConninfo,
    '-v',
    'ON_ERROR_STOP=1',
    '-qAt',
    '-c',
    text,
  ]);
  return stdout.trim();
}

/** Polls until the condition holds; the test's own timeout decides when to give up. */
async function until(condition: () => boolean | Promise<boolean>): Promise<void> {
  while (!(await condition())) await new Promise((r) => setTimeout(r, 25));
}

/** Subscribes and resolves once the server confirmed the join (and, for row changes, the feed). */
function subscribed(channel: RealtimeChannel, statuses: string[] = []): Promise<RealtimeChannel> {
  return new Promise((resolve, reject) => {
    channel.subscribe((status, err) => {
      statuses.push(status);
      if (status === 'SUBSCRIBED') resolve(channel);
      if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') reject(err ?? new Error(status));
    });
  });
}

function watchNotes(
  w: Writer,
  name: string,
  filter?: string,
): { changes: Change[]; ready: Promise<RealtimeChannel> } {
  const changes: Change[] = [];
  const channel = w.client
    .channel(name)
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: 'rt_notes', ...(filter ? { filter } : {}) },
      (p) => changes.push(p as Change),
    );
  return { changes, ready: subscribed(channel) };
}

async function insertNote(userId: string, topic: string, body = 'words'): Promise<number> {
  return Number(
    await sql(
      `insert into public.rt_notes (user_id, topic, body) values ('${userId}', '${topic}', '${body}') returning id`,
    ),
  );
}

beforeAll(async () => {
  cloud = await startCloud();
  await run('psql', [
    cloud.pgConninfo,
    '-v',
    'ON_ERROR_STOP=1',
    '-q',
    '-f',
    path.join(repoRoot, 'tests/contract/fixtures/realtime-notes.sql'),
  ]);
  [ana, ben] = await Promise.all([signUp('ana'), signUp('ben')]);
}, 180_000);

afterAll(async () => {
  for (const c of open) await c.removeAllChannels();
  await cloud?.stop();
});

describe('row changes', () => {
  it('reach the row owner and not another writer, whole and in order', async () => {
    const a = watchNotes(ana, 'notes-a');
    const b = watchNotes(ben, 'notes-b');
    await Promise.all([a.ready, b.ready]);

    const anaNote = await insertNote(ana.id, 'x');
    await sql(`update public.rt_notes set body = 'edited' where id = ${anaNote}`);
    const benNote = await insertNote(ben.id, 'y');
    // Ben's own insert came after Ana's changes, so by the time it arrives hers would have too.
    await until(() => b.changes.length >= 1 && a.changes.length >= 2);
    expect(b.changes.map((c) => (c.new as Note).id)).toEqual([benNote]);

    const [ins, upd] = a.changes;
    if (!ins || !upd) throw new Error('an insert and an update were expected');
    expect(ins.eventType).toBe('INSERT');
    expect(ins.schema).toBe('public');
    expect(ins.table).toBe('rt_notes');
    expect(ins.commit_timestamp).toMatch(/^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
    expect(ins.new).toMatchObject({ id: anaNote, user_id: ana.id, topic: 'x', body: 'words' });
    expect(upd.eventType).toBe('UPDATE');
    expect(upd.new).toMatchObject({ id: anaNote, body: 'edited' });
    expect(upd.old).toMatchObject({ id: anaNote, body: 'words' });
  });

  it('honour the binding filter', async () => {
    const w = watchNotes(ana, 'notes-filtered', 'topic=eq.wanted');
    await w.ready;
    await insertNote(ana.id, 'unwanted');
    const wanted = await insertNote(ana.id, 'wanted');
    await until(() => w.changes.length >= 1);
    expect(w.changes.map((c) => (c.new as Note).id)).toEqual([wanted]);
  });

  it('deliver a 100 KB row whole', async () => {
    const w = watchNotes(ana, 'notes-big');
    await w.ready;
    const body = 'ä'.repeat(50_000) + 'end'; // 100 KB of UTF-8, well past NOTIFY's 8000 bytes
    const id = await insertNote(ana.id, 'big', body);
    await until(() => w.changes.length >= 1);
    expect((w.changes[0]!.new as Note).id).toBe(id);
    expect((w.changes[0]!.new as Note).body).toBe(body);
  });

  it('carry the project of a deleted membership to that member only', async () => {
    const [owner, member, stranger] = await Promise.all([
      signUp('owner'),
      signUp('member'),
      signUp('stranger'),
    ]);
    const service = client(cloud.serviceRoleKey);
    const project = await service
      .from('projects')
      .insert({ user_id: owner.id, title: 'Shared' })
      .select('id')
      .single();
    const other = await service
      .from('projects')
      .insert({ user_id: owner.id, title: 'Other' })
      .select('id')
      .single();
    expect(project.error).toBeNull();
    const membership = await service
      .from('project_members')
      .insert({ project_id: project.data!.id, user_id: member.id, role: 'editor' })
      .select('id')
      .single();
    expect(membership.error).toBeNull();

    const watch = (
      w: Writer,
      filter?: string,
    ): { changes: Change[]; ready: Promise<RealtimeChannel> } => {
      const changes: Change[] = [];
      const ch = w.client
        .channel(`dashboard-invitations-channel-${w.id}`)
        .on(
          'postgres_changes',
          { event: '*', schema: 'public', table: 'project_members', ...(filter ? { filter } : {}) },
          (p) => changes.push(p as Change),
        );
      return { changes, ready: subscribed(ch) };
    };
    const m = watch(member, `user_id=eq.${member.id}`);
    const s = watch(stranger);
    await Promise.all([m.ready, s.ready]);

    const removed = await owner.client
      .from('project_members')
      .delete()
      .eq('id', membership.data!.id);
    expect(removed.error).toBeNull();
    const strangerRow = await service
      .from('project_members')
      .insert({ project_id: other.data!.id, user_id: stranger.id, role: 'viewer' })
      .select('id')
      .single();
    expect(strangerRow.error).toBeNull();

    await until(() => m.changes.length >= 1 && s.changes.length >= 1);
    expect(m.changes[0]!.eventType).toBe('DELETE');
    expect(m.changes[0]!.old).toMatchObject({ project_id: project.data!.id, user_id: member.id });
    // The stranger could never see the member's row, so only their own insert reached them.
    expect(s.changes.map((c) => c.eventType)).toEqual(['INSERT']);
    expect((s.changes[0]!.new as { user_id: string }).user_id).toBe(stranger.id);
  });
});

describe('channels', () => {
  it('show presence joins and leaves to a second client', async () => {
    const seen: { joins: string[]; leaves: string[] } = { joins: [], leaves: [] };
    const watcher = ben.client
      .channel('social_presence', { config: { presence: { key: ben.id } } })
      .on('presence', { event: 'join' }, ({ key }) => seen.joins.push(key))
      .on('presence', { event: 'leave' }, ({ key }) => seen.leaves.push(key));
    await subscribed(watcher);

    const joiner = ana.client
      .channel('social_presence', { config: { presence: { key: ana.id } } })
      .on('presence', { event: 'sync' }, () => undefined);
    await subscribed(joiner);
    expect(await joiner.track({ userId: ana.id, username: 'ana' })).toBe('ok');
    await until(() => seen.joins.includes(ana.id));
    const state = watcher.presenceState<{ userId: string; username: string }>();
    expect(state[ana.id]?.[0]).toMatchObject({ userId: ana.id, username: 'ana' });

    await ana.client.removeChannel(joiner);
    await until(() => seen.leaves.includes(ana.id));
    expect(watcher.presenceState()[ana.id]).toBeUndefined();
    await ben.client.removeChannel(watcher);
  });

  it('carry a broadcast to the other client, with ack and self echo', async () => {
    const got: unknown[] = [];
    const echoes: unknown[] = [];
    const receiver = ben.client
      .channel('social')
      .on('broadcast', { event: 'social' }, ({ payload }) => got.push(payload));
    const sender = ana.client
      .channel('social', { config: { broadcast: { ack: true, self: true } } })
      .on('broadcast', { event: 'social' }, ({ payload }) => echoes.push(payload));
    await Promise.all([subscribed(receiver), subscribed(sender)]);

    const notice = { notifyUserId: ben.id, kind: 'incoming_request', fromUserId: ana.id };
    expect(await sender.send({ type: 'broadcast', event: 'social', payload: notice })).toBe('ok');
    await until(() => got.length >= 1 && echoes.length >= 1);
    expect(got).toEqual([notice]);
    expect(echoes).toEqual([notice]);
    await ana.client.removeChannel(sender);
    await ben.client.removeChannel(receiver);
  });

  it('let only signed-in writers join a private channel', async () => {
    const anon = client(cloud.anonKey);
    await expect(subscribed(anon.channel('room-1', { config: { private: true } }))).rejects.toThrow(
      /Unauthorized/,
    );
    const joined = await subscribed(ana.client.channel('room-1', { config: { private: true } }));
    expect(joined.state).toBe('joined');
    await ana.client.removeChannel(joined);
  });
});

describe('recovery', () => {
  it('resubscribes after the cloud restarts and delivers changes again', async () => {
    const w = ben.client.channel('notes-restart');
    const changes: Change[] = [];
    const statuses: string[] = [];
    w.on('postgres_changes', { event: 'INSERT', schema: 'public', table: 'rt_notes' }, (p) =>
      changes.push(p as Change),
    );
    await subscribed(w, statuses);

    await cloud.restart();
    // The client reconnects by itself and joins again; a second SUBSCRIBED says it did.
    await until(() => statuses.filter((s) => s === 'SUBSCRIBED').length >= 2);
    const id = await insertNote(ben.id, 'after-restart');
    await until(() => changes.length >= 1);
    expect((changes[0]!.new as Note).id).toBe(id);
    await ben.client.removeChannel(w);
  });

  it('keeps subscriptions through a database restart', async () => {
    const w = watchNotes(ana, 'notes-db-restart');
    await w.ready;
    await cloud.restartDatabase();
    const id = await insertNote(ana.id, 'after-db-restart');
    await until(() => w.changes.length >= 1);
    expect((w.changes[0]!.new as Note).id).toBe(id);
  });
});
