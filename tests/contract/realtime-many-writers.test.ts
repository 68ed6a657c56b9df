// Row changes judged for many different writers at once: members of a shared table, writers who
// are not members, a member whose policy check fails, and an anonymous socket, all listening to
// the same changes. Enough of them that the cloud splits the checks over several connections;
// every one must still receive exactly the rows its own claims may read, in order.
import { randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { type RealtimePostgresChangesPayload, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { startCloud, type Cloud } from '../harness/cloud';
import { accessToken } from '../harness/tokens';
import { signUpWriter } from './support/world';

type Change = RealtimePostgresChangesPayload<Record<string, unknown>>;
type Kind = 'member' | 'stranger' | 'broken' | 'anon';

// Past the number of distinct callers at which the cloud splits a check.
const RAW_SUBSCRIBERS = 300;

let cloud: Cloud;
let secret: string;
const clients: SupabaseClient[] = [];
const sockets: WebSocket[] = [];

beforeAll(async () => {
  cloud = await startCloud();
  secret = (
    JSON.parse(await readFile(`${cloud.dataDir}/secrets.json`, 'utf8')) as { jwt_secret: string }
  ).jwt_secret;
  await cloud.sql(`
    create table public.rt_shared (id bigserial primary key, topic text not null, body text not null default '');
    create table public.rt_shared_members (user_id uuid primary key, broken boolean not null default false);
    create table public.rt_marks (id bigserial primary key, label text not null);
    alter table public.rt_shared enable row level security;
    alter table public.rt_marks enable row level security;
    -- Members read every row. For a "broken" membership the policy itself fails (CASE keeps the
    -- division away from everyone else's rows).
    create policy rt_shared_members_read on public.rt_shared for select to authenticated
      using (exists (select 1 from public.rt_shared_members m
                      where case when m.user_id = auth.uid()
                                 then 1 / (case when m.broken then 0 else 1 end) = 1
                                 else false end));
    -- Anonymous callers read open rows only: a plan made for one role must not serve another.
    create policy rt_shared_open on public.rt_shared for select to anon using (topic = 'open');
    create policy rt_marks_read on public.rt_marks for select to anon, authenticated using (true);
    grant select on public.rt_shared, public.rt_shared_members, public.rt_marks to anon, authenticated;
    alter publication supabase_realtime add table public.rt_shared, public.rt_marks;`);
}, 180_000);

afterAll(async () => {
  for (const ws of sockets) ws.close();
  for (const c of clients) await c.removeAllChannels();
  await cloud?.stop();
});

async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((r) => setTimeout(r, 25));
}

/** What a subscriber saw, one "table type label" entry per change, in arrival order. */
function describeChange(table: string, type: string, row: Record<string, unknown>): string {
  return `${table} ${type} ${String(row.topic ?? row.label)}`;
}

/** A bare protocol client listening to both tables: anonymous without a token. */
async function rawSubscriber(sub: string | null): Promise<string[]> {
  const seen: string[] = [];
  const ws = new WebSocket(
    `${cloud.url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=1.0.0`,
  );
  sockets.push(ws);
  await new Promise<void>((resolve, reject) => {
    ws.once('open', () => resolve());
    ws.once('error', reject);
  });
  let joined = false;
  ws.on('message', (data) => {
    const msg = JSON.parse(data.toString()) as {
      event: string;
      payload: {
        status?: string;
        data?: {
          table: string;
          type: string;
          record?: Record<string, unknown>;
          old_record?: Record<string, unknown>;
        };
      };
    };
    if (msg.event === 'system' && msg.payload.status === 'ok') joined = true;
    const d = msg.payload.data;
    if (msg.event === 'postgres_changes' && d) {
      seen.push(describeChange(d.table, d.type, (d.type === 'DELETE' ? d.old_record : d.record)!));
    }
  });
  ws.send(
    JSON.stringify({
      topic: 'realtime:shared',
      event: 'phx_join',
      ref: '1',
      join_ref: '1',
      payload: {
        ...(sub ? { access_token: accessToken(secret, sub) } : {}),
        config: {
          broadcast: { ack: false, self: false },
          presence: { key: '', enabled: false },
          postgres_changes: [
            { event: '*', schema: 'public', table: 'rt_shared' },
            { event: '*', schema: 'public', table: 'rt_marks' },
          ],
          private: false,
        },
      },
    }),
  );
  await until(() => joined);
  return seen;
}

/** A writer signed up through the real client, listening the way the interface does. */
async function clientSubscriber(label: string): Promise<{ id: string; seen: string[] }> {
  const writer = await signUpWriter(cloud, label);
  const c = writer.client;
  clients.push(c);
  const seen: string[] = [];
  const record = (p: Change) =>
    seen.push(
      describeChange(
        p.table,
        p.eventType,
        (p.eventType === 'DELETE' ? p.old : p.new) as Record<string, unknown>,
      ),
    );
  await new Promise<void>((resolve, reject) => {
    c.channel(`shared-${label}`)
      .on('postgres_changes', { event: '*', schema: 'public', table: 'rt_shared' }, record)
      .on('postgres_changes', { event: '*', schema: 'public', table: 'rt_marks' }, record)
      .subscribe((status, err) => {
        if (status === 'SUBSCRIBED') resolve();
        if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT') reject(err ?? new Error(status));
      });
  });
  return { id: writer.id, seen };
}

describe('row changes for many different writers at once', () => {
  it('reach each writer exactly as far as its own claims may read', async () => {
    // Every third raw subscriber is a stranger, one member's policy fails, one socket is anonymous.
    const kinds: Kind[] = Array.from({ length: RAW_SUBSCRIBERS }, (_, i) =>
      i === 7 ? 'broken' : i === 11 ? 'anon' : i % 3 === 0 ? 'stranger' : 'member',
    );
    const ids = kinds.map(() => randomUUID());
    const member = await clientSubscriber('member');
    const stranger = await clientSubscriber('stranger');
    const memberIds = [member.id, ...ids.filter((_, i) => kinds[i] === 'member')];
    await cloud.sql(`
      insert into public.rt_shared_members (user_id)
        select unnest('{${memberIds.join(',')}}'::uuid[]);
      insert into public.rt_shared_members (user_id, broken) values ('${ids[7]}', true);`);
    const seen: string[][] = [];
    for (let i = 0; i < RAW_SUBSCRIBERS; i += 50) {
      seen.push(
        ...(await Promise.all(
          ids.slice(i, i + 50).map((id, k) => rawSubscriber(kinds[i + k] === 'anon' ? null : id)),
        )),
      );
    }

    // Rows are judged as they stand when their change is read, so each step waits until a
    // mark everyone may read has reached everyone: after it, nothing of that step is on its way.
    const all = [...seen, member.seen, stranger.seen];
    const step = async (sql: string, mark: string): Promise<void> => {
      await cloud.sql(`${sql} insert into public.rt_marks (label) values ('${mark}');`);
      await until(() => all.every((s) => s.includes(`rt_marks INSERT ${mark}`)));
    };
    // Three inserts in one transaction arrive together and are judged as one run; then an
    // update, a delete (judged with its row put back) and a single insert.
    await step(`insert into public.rt_shared (topic) values ('a'), ('open'), ('c');`, 'one');
    await step(
      `update public.rt_shared set body = 'edited' where topic = 'a';
       delete from public.rt_shared where topic = 'c';
       insert into public.rt_shared (topic) values ('open-too');`,
      'two',
    );
    const expected: Record<Kind, string[]> = {
      member: [
        'rt_shared INSERT a',
        'rt_shared INSERT open',
        'rt_shared INSERT c',
        'rt_marks INSERT one',
        'rt_shared UPDATE a',
        'rt_shared DELETE c',
        'rt_shared INSERT open-too',
        'rt_marks INSERT two',
      ],
      stranger: ['rt_marks INSERT one', 'rt_marks INSERT two'],
      broken: ['rt_marks INSERT one', 'rt_marks INSERT two'],
      // The anonymous policy reads open rows only: 'open-too' is not 'open'.
      anon: ['rt_shared INSERT open', 'rt_marks INSERT one', 'rt_marks INSERT two'],
    };

    expect(member.seen).toEqual(expected.member);
    expect(stranger.seen).toEqual(expected.stranger);
    const wrong = kinds
      .map((kind, i) => ({ i, kind, got: seen[i]!, want: expected[kind] }))
      .filter((s) => JSON.stringify(s.got) !== JSON.stringify(s.want));
    expect(wrong).toEqual([]);
  }, 180_000);
});
