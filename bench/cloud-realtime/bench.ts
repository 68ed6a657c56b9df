// For each subscriber count, inserts rows one at a time and measures, per row, the time from
// the INSERT's commit to (a) each cloud subscriber receiving the postgres_changes message and
// (b) a plain LISTEN client receiving a NOTIFY fired by a trigger on the same table. Both paths
// see the same commits, so the ratio shows what the cloud adds (capture table, per-subscriber
// policy check, JSON framing, WebSocket) over the bare database mechanism.
import { readFileSync } from 'node:fs';
import { performance } from 'node:perf_hooks';
import { createClient } from '@supabase/supabase-js';
import pg from 'pg';
import WebSocket from 'ws';
import { startCloud } from '../../tests/harness/cloud';

const COUNTS = (process.env.BENCH_SUBSCRIBERS ?? '1,50,200').split(',').map(Number);
const ROWS = Number(process.env.BENCH_ROWS ?? 200);
const GAP_MS = Number(process.env.BENCH_GAP_MS ?? 10);

function pgConfig(conninfo: string): pg.ClientConfig {
  const kv = Object.fromEntries(conninfo.split(/\s+/).map((p) => p.split('=') as [string, string]));
  const pass = readFileSync(kv.passfile!, 'utf8').trim().split(':').pop();
  return {
    host: kv.host,
    port: Number(kv.port),
    database: kv.dbname,
    user: kv.user,
    password: pass,
  };
}

function percentile(values: number[], p: number): number {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))] ?? NaN;
}

async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((r) => setTimeout(r, 5));
}

/** A bare protocol-1.0.0 subscriber: what a client library does, without its own overhead. */
async function subscriber(
  url: string,
  anonKey: string,
  token: string,
  onRow: (key: string) => void,
): Promise<WebSocket> {
  const ws = new WebSocket(
    `${url.replace('http', 'ws')}/realtime/v1/websocket?apikey=${anonKey}&vsn=1.0.0`,
  );
  await new Promise<void>((resolve, reject) => {
    ws.once('open', () => resolve());
    ws.once('error', reject);
  });
  let joined = false;
  ws.on('message', (data) => {
    const msg = JSON.parse(data.toString()) as {
      event: string;
      payload: { data?: { record?: { body: string } } };
    };
    if (msg.event === 'system') joined = true;
    if (msg.event === 'postgres_changes' && msg.payload.data?.record)
      onRow(msg.payload.data.record.body);
  });
  ws.send(
    JSON.stringify({
      topic: 'realtime:bench',
      event: 'phx_join',
      ref: '1',
      join_ref: '1',
      payload: {
        access_token: token,
        config: {
          broadcast: { ack: false, self: false },
          presence: { key: '', enabled: false },
          postgres_changes: [{ event: 'INSERT', schema: 'public', table: 'bench_rows' }],
          private: false,
        },
      },
    }),
  );
  await until(() => joined);
  return ws;
}

async function main(): Promise<void> {
  const cloud = await startCloud();
  const admin = new pg.Client(pgConfig(cloud.pgConninfo));
  const listener = new pg.Client(pgConfig(cloud.pgConninfo));
  try {
    await admin.connect();
    await listener.connect();
    await admin.query(`
      create table if not exists public.bench_rows (id bigserial primary key, user_id uuid not null, body text);
      alter table public.bench_rows enable row level security;
      create policy bench_own on public.bench_rows for select to authenticated using (user_id = auth.uid());
      grant select on public.bench_rows to authenticated;
      alter publication supabase_realtime add table public.bench_rows;
      create or replace function public.bench_notify() returns trigger language plpgsql as $$
      begin perform pg_notify('bench_raw', new.body); return null; end $$;
      create trigger bench_raw after insert on public.bench_rows for each row execute function public.bench_notify();`);

    const auth = createClient(cloud.url, cloud.anonKey, {
      auth: { persistSession: false, autoRefreshToken: false },
      realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
    });
    const signUp = await auth.auth.signUp({
      email: `bench-${Date.now()}@example.test`,
      password: `pw-${Date.now()}-x`,
    });
    const userId = signUp.data.user?.id;
    const token = signUp.data.session?.access_token;
    if (!userId || !token) throw new Error(`sign-up failed: ${signUp.error?.message}`);

    const sent = new Map<string, number>();
    let rawLatencies: number[] = [];
    listener.on('notification', (n) => {
      const t0 = sent.get(n.payload ?? '');
      if (t0 !== undefined) rawLatencies.push(performance.now() - t0);
    });
    await listener.query('listen bench_raw');

    console.log(`rows per run: ${ROWS}, one writer, all subscribers signed in as one writer`);
    console.log(
      'subscribers | cloud p50 ms | cloud p95 ms | raw p50 ms | raw p95 ms | ratio p50 | ratio p95',
    );
    for (const count of COUNTS) {
      let cloudLatencies: number[] = [];
      let received = 0;
      const sockets: WebSocket[] = [];
      for (let i = 0; i < count; i += 1) {
        sockets.push(
          await subscriber(cloud.url, cloud.anonKey, token, (key) => {
            const t0 = sent.get(key);
            if (t0 !== undefined) cloudLatencies.push(performance.now() - t0);
            received += 1;
          }),
        );
      }
      // Warm up plans and caches on both paths, then measure.
      for (const phase of ['warm', 'measure']) {
        rawLatencies = [];
        cloudLatencies = [];
        received = 0;
        const rows = phase === 'warm' ? 20 : ROWS;
        for (let i = 0; i < rows; i += 1) {
          // The clock starts before the INSERT is sent: NOTIFY can overtake the INSERT's own answer.
          // The round trip is the same for both paths, so the ratio stays fair.
          const key = `${count}-${phase}-${i}`;
          sent.set(key, performance.now());
          await admin.query('insert into public.bench_rows (user_id, body) values ($1, $2)', [
            userId,
            key,
          ]);
          await new Promise((res) => setTimeout(res, GAP_MS));
        }
        await until(() => received >= rows * count && rawLatencies.length >= rows);
      }
      const c50 = percentile(cloudLatencies, 50);
      const c95 = percentile(cloudLatencies, 95);
      const r50 = percentile(rawLatencies, 50);
      const r95 = percentile(rawLatencies, 95);
      console.log(
        [count, c50, c95, r50, r95, c50 / r50, c95 / r95]
          .map((v, i) =>
            i === 0 ? String(v).padStart(11) : v.toFixed(i >= 5 ? 2 : 3).padStart(12),
          )
          .join(' |'),
      );
      for (const ws of sockets) ws.close();
    }
    console.log('goal: ratio <= 2');
  } finally {
    await admin.end().catch(() => undefined);
    await listener.end().catch(() => undefined);
    await cloud.stop();
  }
}

await main();
