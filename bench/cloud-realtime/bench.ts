// For each subscriber count, inserts rows one at a time and measures, per row, the time from
// the INSERT to (a) each cloud subscriber receiving the postgres_changes message and (b) each
// of as many plain LISTEN clients receiving a NOTIFY with the same payload, fired by a trigger
// on the same table. Both paths see the same commits, so the ratio shows what the cloud adds
// (capture table, policy checks, JSON framing, WebSocket) over the bare database mechanism.
// Runs twice: every subscriber signed in as one writer (one policy check per change), and
// every subscriber a different member of the project (one check per subscriber and change).
import { readFileSync, readdirSync } from 'node:fs';
import path from 'node:path';
import { performance } from 'node:perf_hooks';
import pg from 'pg';
import WebSocket from 'ws';
import { randomUUID } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { startCloud, type Cloud } from '../../tests/harness/cloud';
import { cloudPid } from '../../tests/harness/faults';
import { accessToken } from '../../tests/harness/tokens';

const COUNTS = (process.env.BENCH_SUBSCRIBERS ?? '1,50,200,1000').split(',').map(Number);
const MODES = (process.env.BENCH_MODES ?? 'one,distinct').split(',');
const ROWS = Number(process.env.BENCH_ROWS ?? 100);
// The private cluster allows 200 connections; the cloud and the writer need a few of them.
const RAW_MAX = Number(process.env.BENCH_RAW_MAX ?? 150);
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

/** Resident and proportional memory of the cloud process, in MB. */
async function memoryOf(cloud: Cloud): Promise<{ rss: number; pss: number }> {
  const rollup = await readFile(`/proc/${await cloudPid(cloud)}/smaps_rollup`, 'utf8');
  const kb = (name: string) =>
    Number(new RegExp(`^${name}:\\s+(\\d+)`, 'm').exec(rollup)?.[1] ?? NaN);
  return { rss: kb('Rss') / 1024, pss: kb('Pss') / 1024 };
}

/** CPU time (user + system) a process has used so far, in ms; 0 once it is gone. */
function cpuMs(pid: number): number {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]!.split(' ');
    return (Number(fields[11]) + Number(fields[12])) * 10; // clock ticks of 10 ms
  } catch {
    return 0;
  }
}

/** The server processes of the private cluster: its postmaster's children. */
function clusterProcesses(conninfo: string): number[] {
  const passfile = /passfile=(\S+)/.exec(conninfo)?.[1] ?? '';
  const postmaster = Number(
    readFileSync(path.join(path.dirname(passfile), 'cluster/postmaster.pid'), 'utf8').split(
      '\n',
    )[0],
  );
  return readdirSync('/proc')
    .filter((e) => /^\d+$/.test(e))
    .map(Number)
    .filter((pid) => {
      try {
        return (
          Number(readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1]!.split(' ')[1]) ===
          postmaster
        );
      } catch {
        return false;
      }
    });
}

async function main(): Promise<void> {
  const cloud = await startCloud();
  const admin = new pg.Client(pgConfig(cloud.pgConninfo));
  const listeners: pg.Client[] = [];
  try {
    await admin.connect();
    await admin.query(`
      create table if not exists public.bench_members (user_id uuid primary key);
      create table if not exists public.bench_rows (id bigserial primary key, user_id uuid not null, body text);
      alter table public.bench_rows enable row level security;
      -- Members of the project see its rows, as chapters are seen by a project's members.
      create policy bench_members_read on public.bench_rows for select to authenticated
        using (exists (select 1 from public.bench_members m where m.user_id = auth.uid()));
      grant select on public.bench_rows, public.bench_members to authenticated;
      alter publication supabase_realtime add table public.bench_rows;
      create or replace function public.bench_notify() returns trigger language plpgsql as $$
      begin perform pg_notify('bench_raw', new.body); return null; end $$;
      create trigger bench_raw after insert on public.bench_rows for each row execute function public.bench_notify();`);
    const secret = (
      JSON.parse(await readFile(`${cloud.dataDir}/secrets.json`, 'utf8')) as { jwt_secret: string }
    ).jwt_secret;
    const members = Array.from({ length: Math.max(...COUNTS) }, () => randomUUID());
    await admin.query('insert into public.bench_members select unnest($1::uuid[])', [members]);
    const writerId = members[0]!;

    const sent = new Map<string, number>();
    let rawLatencies: number[] = [];
    const rawPids = new Map<pg.Client, number>();
    const rawListener = async (): Promise<pg.Client> => {
      const c = new pg.Client(pgConfig(cloud.pgConninfo));
      await c.connect();
      rawPids.set(
        c,
        (await c.query<{ pid: number }>('select pg_backend_pid() as pid')).rows[0]!.pid,
      );
      c.on('notification', (n) => {
        const t0 = sent.get(n.payload ?? '');
        if (t0 !== undefined) rawLatencies.push(performance.now() - t0);
      });
      await c.query('listen bench_raw');
      return c;
    };

    console.log(`rows per run: ${ROWS}; raw listeners capped at ${RAW_MAX}`);
    console.log(
      'writers  | subscribers | cloud p50 ms | cloud p95 ms | raw p50 ms | raw p95 ms | ratio p50 | ratio p95 | cloud RSS MB | cloud PSS MB | cloud CPU ms/change | raw CPU ms/change',
    );
    const cloudProcess = await cloudPid(cloud);
    for (const mode of MODES) {
      for (const count of COUNTS) {
        let cloudLatencies: number[] = [];
        let received = 0;
        const sockets: WebSocket[] = [];
        for (let i = 0; i < count; i += 1) {
          const who = mode === 'one' ? writerId : members[i]!;
          sockets.push(
            await subscriber(cloud.url, cloud.anonKey, accessToken(secret, who), (key) => {
              const t0 = sent.get(key);
              if (t0 !== undefined) cloudLatencies.push(performance.now() - t0);
              received += 1;
            }),
          );
        }
        const rawCount = Math.min(count, RAW_MAX);
        while (listeners.length < rawCount) listeners.push(await rawListener());
        while (listeners.length > rawCount) await listeners.pop()!.end();
        // Warm up plans and caches on both paths, then measure. Beside the delays, the CPU time
        // each path spent per change: the machine may be busy with other work, and CPU time
        // shows what a path costs whatever else runs. The cloud path is the cloud process and
        // every database process but the raw listeners; the raw path is those listeners.
        let cpuCloud = 0;
        let cpuRaw = 0;
        for (const phase of ['warm', 'measure']) {
          const rawSet = new Set(listeners.map((c) => rawPids.get(c)!));
          const serverSide = () => clusterProcesses(cloud.pgConninfo).filter((p) => !rawSet.has(p));
          const cloudCpu = () =>
            cpuMs(cloudProcess) + serverSide().reduce((sum, p) => sum + cpuMs(p), 0);
          const rawCpu = () => [...rawSet].reduce((sum, p) => sum + cpuMs(p), 0);
          const before = { cloud: cloudCpu(), raw: rawCpu() };
          rawLatencies = [];
          cloudLatencies = [];
          received = 0;
          const rows = phase === 'warm' ? 10 : ROWS;
          for (let i = 0; i < rows; i += 1) {
            // The clock starts before the INSERT is sent: NOTIFY can overtake the INSERT's own
            // answer. The round trip is the same for both paths, so the ratio stays fair.
            const key = `${mode}-${count}-${phase}-${i}`;
            sent.set(key, performance.now());
            await admin.query('insert into public.bench_rows (user_id, body) values ($1, $2)', [
              writerId,
              key,
            ]);
            await new Promise((res) => setTimeout(res, GAP_MS));
          }
          await until(() => received >= rows * count && rawLatencies.length >= rows * rawCount);
          cpuCloud = (cloudCpu() - before.cloud) / rows;
          cpuRaw = (rawCpu() - before.raw) / rows;
        }
        const memory = await memoryOf(cloud);
        const c50 = percentile(cloudLatencies, 50);
        const c95 = percentile(cloudLatencies, 95);
        const r50 = percentile(rawLatencies, 50);
        const r95 = percentile(rawLatencies, 95);
        console.log(
          [
            mode === 'one' ? 'one     ' : 'distinct',
            String(count).padStart(11),
            ...[c50, c95, r50, r95].map((v) => v.toFixed(3).padStart(12)),
            ...[c50 / r50, c95 / r95].map((v) => v.toFixed(2).padStart(9)),
            memory.rss.toFixed(1).padStart(12),
            memory.pss.toFixed(1).padStart(12),
            cpuCloud.toFixed(2).padStart(20),
            cpuRaw.toFixed(2).padStart(18),
          ].join(' |'),
        );
        for (const ws of sockets) ws.close();
      }
    }
    console.log('goal: ratio <= 2');
  } finally {
    await admin.end().catch(() => undefined);
    for (const c of listeners) await c.end().catch(() => undefined);
    await cloud.stop();
  }
}

await main();
