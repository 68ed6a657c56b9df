// /rest/v1 runs on event loops that drive their own database connections without blocking.
// A request waiting on PostgreSQL must not hold up the loop's other requests, and a loop
// never opens more connections than its share, however many requests queue for one.
import { mkdtemp, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startCloud, type Cloud } from '../harness/cloud';
import { newClient } from '../harness/supabase';

const SCHEMA = `
create table public.loop_notes (id int primary key, body text not null);
alter table public.loop_notes enable row level security;
create policy loop_notes_read on public.loop_notes for select to anon using (true);
grant select on public.loop_notes to anon;
insert into public.loop_notes select g, 'note ' || g from generate_series(1, 50) g;
-- Holds a connection for as long as the caller asks, as a slow report would.
create function public.loop_hold(seconds double precision) returns text
  language sql volatile as $$ select pg_sleep(seconds)::text || 'held' $$;
grant execute on function public.loop_hold(double precision) to anon;
`;

let cloud: Cloud;
let anon: SupabaseClient;

// The query text PostgreSQL shows for a held call, counted from outside the cloud.
async function holdsRunning(): Promise<number> {
  const out = await cloud.sql(
    "select count(*) from pg_stat_activity where state = 'active' and query like '%loop_hold%' and pid <> pg_backend_pid()",
  );
  return Number(out.trim());
}

beforeAll(async () => {
  const migrations = await mkdtemp(path.join(tmpdir(), 'nerith-loop-migrations-'));
  await writeFile(path.join(migrations, '20260101000000_loop_notes.sql'), SCHEMA);
  // One loop with two connections, so the loop's limits are reached with a few requests.
  cloud = await startCloud({
    migrationsDir: migrations,
    extraArgs: ['--loops', '1', '--loop-connections', '2'],
  });
  anon = newClient(cloud);
});

afterAll(async () => {
  await cloud?.stop();
});

describe('requests on an event loop', () => {
  it('answers other requests while one waits on the database', async () => {
    let heldDone = false;
    const held = anon.rpc('loop_hold', { seconds: 3 }).then((r) => {
      heldDone = true;
      return r;
    });
    while ((await holdsRunning()) < 1) await new Promise((r) => setTimeout(r, 20));

    // Sequential reads share the loop and its one free connection with the waiting call.
    const bodies: string[] = [];
    for (let id = 1; id <= 20; id += 1) {
      const { data, error } = await anon.from('loop_notes').select('body').eq('id', id).single();
      expect(error).toBeNull();
      bodies.push((data as { body: string }).body);
    }
    expect(heldDone).toBe(false);
    expect(bodies).toEqual(Array.from({ length: 20 }, (_, i) => `note ${i + 1}`));
    const answer = await held;
    expect(answer.error).toBeNull();
    expect(answer.data).toBe('held');
  });

  it('queues requests past its connections and runs them all, never more at once', async () => {
    let most = 0;
    let sampling = true;
    const sampler = (async () => {
      while (sampling) {
        most = Math.max(most, await holdsRunning());
        await new Promise((r) => setTimeout(r, 10));
      }
    })();
    const calls = Array.from({ length: 5 }, () => anon.rpc('loop_hold', { seconds: 0.4 }));
    const reads = Array.from({ length: 30 }, (_, i) =>
      anon
        .from('loop_notes')
        .select('id')
        .eq('id', i + 1)
        .single(),
    );
    const answers = await Promise.all([...calls, ...reads]);
    sampling = false;
    await sampler;
    for (const a of answers) expect(a.error).toBeNull();
    expect(answers.slice(0, 5).map((a) => a.data)).toEqual(Array(5).fill('held'));
    expect(most).toBe(2);
  });
});
