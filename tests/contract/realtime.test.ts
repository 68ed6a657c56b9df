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

interface Frame {
  topic: string;
  event: string;
  payload: Record<string, unknown>;
  ref: string | null;
}

/** A bare protocol-1.0.0 socket, to see the server's own replies and try what clients hide. */
class Peer {
  readonly frames: Frame[] = [];
  private ref = 0;

  private constructor(
    readonly ws: WebSocket,
    private readonly token: string | undefined,
  ) {
    ws.on('message', (data, isBinary) => {
      if (!isBinary) this.frames.push(JSON.parse(data.toString()) as Frame);
    });
  }

  /** Opens a socket with the public key, signed in as `w` when given. */
  static async open(w?: Writer): Promise<Peer> {
    const token = w ? (await w.client.auth.getSession()).data.session?.access_token : undefined;
    const ws = new WebSocket(
      `${cloud.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=1.0.0`,
    );
    await new Promise<void>((resolve, reject) => {
      ws.once('open', () => resolve());
      ws.once('error', reject);
    });
    const peer = new Peer(ws, token);
    peers.push(peer);
    return peer;
  }

  async request(name: string, event: string, payload: Record<string, unknown>): Promise<Frame> {
    this.ref += 1;
    const ref = String(this.ref);
    this.ws.send(JSON.stringify({ topic: `realtime:${name}`, event, payload, ref, join_ref: '1' }));
    await until(() => this.frames.some((f) => f.ref === ref && f.event === 'phx_reply'));
    return this.frames.find((f) => f.ref === ref && f.event === 'phx_reply')!;
  }

  join(name: string, opts: { private: boolean; key?: string; ack?: boolean }): Promise<Frame> {
    return this.request(name, 'phx_join', {
      ...(this.token ? { access_token: this.token } : {}),
      config: {
        broadcast: { ack: opts.ack ?? false, self: false },
        presence: { key: opts.key ?? '', enabled: true },
        postgres_changes: [],
        private: opts.private,
      },
    });
  }

  track(name: string, meta: Record<string, unknown>): Promise<Frame> {
    return this.request(name, 'presence', { type: 'presence', event: 'track', payload: meta });
  }

  broadcast(name: string, payload: Record<string, unknown>): Promise<Frame> {
    return this.request(name, 'broadcast', { type: 'broadcast', event: 'note', payload });
  }

  /** The presence snapshot the server sent after joining `name`. */
  async presenceState(name: string): Promise<Record<string, unknown>> {
    const topic = `realtime:${name}`;
    await until(() => this.frames.some((f) => f.topic === topic && f.event === 'presence_state'));
    return this.frames.find((f) => f.topic === topic && f.event === 'presence_state')!.payload;
  }

  heard(event: string): Frame[] {
    return this.frames.filter((f) => f.event === event);
  }
}

const peers: Peer[] = [];

function statusOf(reply: Frame): string {
  return (reply.payload as { status: string }).status;
}

function reasonOf(reply: Frame): string {
  return (reply.payload as { response: { reason?: string } }).response.reason ?? '';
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
  for (const p of peers) p.ws.close();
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
      .channel('social_presence', { config: { private: true, presence: { key: ben.id } } })
      .on('presence', { event: 'join' }, ({ key }) => seen.joins.push(key))
      .on('presence', { event: 'leave' }, ({ key }) => seen.leaves.push(key));
    await subscribed(watcher);

    const joiner = ana.client
      .channel('social_presence', { config: { private: true, presence: { key: ana.id } } })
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

describe('a private channel', () => {
  it('shares no presence with a public join of its topic, in either direction', async () => {
    const watcher = ben.client
      .channel('social_presence', { config: { private: true, presence: { key: ben.id } } })
      .on('presence', { event: 'sync' }, () => undefined);
    await subscribed(watcher);
    expect(await watcher.track({ userId: ben.id })).toBe('ok');
    await until(() => ben.id in watcher.presenceState());

    // Without signing in, over a raw socket and through the client alike.
    const outsider = await Peer.open();
    expect(statusOf(await outsider.join('social_presence', { private: false, key: ana.id }))).toBe(
      'ok',
    );
    expect(await outsider.presenceState('social_presence')).toEqual({});
    // The public channel is anybody's; what it holds must stay out of the private one.
    expect(statusOf(await outsider.track('social_presence', { userId: ana.id }))).toBe('ok');
    const anonymous = client(cloud.anonKey)
      .channel('social_presence', { config: { presence: { key: ana.id } } })
      .on('presence', { event: 'sync' }, () => undefined);
    await subscribed(anonymous);
    await until(() => ana.id in anonymous.presenceState());
    expect(Object.keys(anonymous.presenceState())).toEqual([ana.id]);

    // Read back: a fresh private join sees ben alone, and ben never heard of the impostor.
    const reader = await Peer.open(ana);
    expect(statusOf(await reader.join('social_presence', { private: true, key: ana.id }))).toBe(
      'ok',
    );
    expect(Object.keys(await reader.presenceState('social_presence'))).toEqual([ben.id]);
    expect(Object.keys(watcher.presenceState())).toEqual([ben.id]);
    await ben.client.removeChannel(watcher);
  });

  it('hears no public broadcast of its topic, and its own stay inside', async () => {
    const heard: unknown[] = [];
    const receiver = ben.client
      .channel('room-talk', { config: { private: true } })
      .on('broadcast', { event: 'note' }, ({ payload }) => heard.push(payload));
    const sender = ana.client.channel('room-talk', {
      config: { private: true, broadcast: { ack: true } },
    });
    await Promise.all([subscribed(receiver), subscribed(sender)]);

    const outsider = await Peer.open();
    expect(statusOf(await outsider.join('room-talk', { private: false, ack: true }))).toBe('ok');
    expect(statusOf(await outsider.broadcast('room-talk', { from: 'outsider' }))).toBe('ok');

    // Ana's message comes after the outsider's was handled: once it arrives, the other would
    // have too.
    expect(await sender.send({ type: 'broadcast', event: 'note', payload: { from: 'ana' } })).toBe(
      'ok',
    );
    await until(() => heard.length >= 1);
    expect(heard).toEqual([{ from: 'ana' }]);
    expect(outsider.heard('broadcast')).toEqual([]);
    await ben.client.removeChannel(receiver);
    await ana.client.removeChannel(sender);
  });

  it.each<[string, string]>([
    ['a test room whose rules want it', 'room-keyed'],
    ['the presence channel', 'social_presence'],
  ])("refuses a writer present under another writer's id in %s", async (_label, name) => {
    const impostor = await Peer.open(ben);
    expect(statusOf(await impostor.join(name, { private: true, key: ana.id }))).toBe('ok');
    const refused = await impostor.track(name, { userId: ana.id });
    expect(statusOf(refused)).toBe('error');
    expect(reasonOf(refused)).toMatch(/^Unauthorized: .*track/);

    // Read back: nobody is present, and under their own id the same writer is welcome.
    const reader = await Peer.open(ana);
    expect(statusOf(await reader.join(name, { private: true, key: ana.id }))).toBe('ok');
    expect(await reader.presenceState(name)).toEqual({});
    const honest = await Peer.open(ben);
    await honest.join(name, { private: true, key: ben.id });
    expect(statusOf(await honest.track(name, { userId: ben.id }))).toBe('ok');
    await until(() => reader.heard('presence_diff').length >= 1);
    expect(Object.keys(reader.heard('presence_diff')[0]!.payload.joins as object)).toEqual([
      ben.id,
    ]);
  });

  it('refuses a broadcast its rules do not allow and delivers nothing', async () => {
    // The presence channel carries presence alone.
    const listener = await Peer.open(ana);
    await listener.join('social_presence', { private: true, key: ana.id });
    const sender = await Peer.open(ben);
    await sender.join('social_presence', { private: true, key: ben.id, ack: true });
    const refused = await sender.broadcast('social_presence', { fake: 'notice' });
    expect(statusOf(refused)).toBe('error');
    expect(reasonOf(refused)).toMatch(/^Unauthorized: .*write/);

    // The same socket's next, allowed message arriving shows the refused one would have too.
    expect(statusOf(await sender.track('social_presence', { userId: ben.id }))).toBe('ok');
    await until(() => listener.heard('presence_diff').length >= 1);
    expect(listener.heard('broadcast')).toEqual([]);

    // Through the client, the writer is told the same.
    const channel = ben.client.channel('social_presence', {
      config: { private: true, broadcast: { ack: true }, presence: { key: ben.id } },
    });
    await subscribed(channel);
    expect(await channel.send({ type: 'broadcast', event: 'note', payload: {} })).toBe('error');
    await ben.client.removeChannel(channel);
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
