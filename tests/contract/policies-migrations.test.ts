// The schema applies to an empty database (hosted stand-in first, then each
// migration once, in name order, in its own transaction), applies again on
// top of itself without error, and leaves every application table guarded by
// row-level security. Runs on a private PostgreSQL cluster of its own.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import { signUpWriter } from './support/world';

const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const PG_SH = join(ROOT, 'tools/pg.sh');
const STAND_IN = join(ROOT, 'cloud/sql');
const MIGRATIONS = join(ROOT, 'supabase/migrations');

let dir = '';
let conninfo = '';

function freePort(): Promise<number> {
  return new Promise((ok, fail) => {
    const srv = createServer();
    srv.once('error', fail);
    srv.listen(0, '127.0.0.1', () => {
      const addr = srv.address();
      const port = typeof addr === 'object' && addr ? addr.port : 0;
      srv.close(() => ok(port));
    });
  });
}

function sqlFiles(folder: string): string[] {
  return readdirSync(folder)
    .filter((f) => f.endsWith('.sql'))
    .sort()
    .map((f) => join(folder, f));
}

function applyFile(file: string): void {
  execFileSync('psql', [conninfo, '-X', '-q', '-v', 'ON_ERROR_STOP=1', '-1', '-f', file], {
    env: { ...process.env, PGOPTIONS: '-c client_min_messages=warning' },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
}

function query(sql: string): string {
  return execFileSync(
    'psql',
    [conninfo, '-X', '-q', '-t', '-A', '-v', 'ON_ERROR_STOP=1', '-c', sql],
    {
      encoding: 'utf8',
    },
  ).trim();
}

beforeAll(async () => {
  dir = mkdtempSync(join(tmpdir(), 'nerith-schema-'));
  const port = await freePort();
  execFileSync(PG_SH, ['init', dir], { stdio: 'pipe' });
  execFileSync(PG_SH, ['start', dir, String(port)], {
    stdio: 'pipe',
    env: { ...process.env, NERITH_PG_FSYNC: 'off' },
  });
  conninfo = execFileSync(PG_SH, ['url', dir, String(port)], { encoding: 'utf8' }).trim();
}, 120_000);

afterAll(() => {
  if (dir) {
    execFileSync(PG_SH, ['stop', dir], { stdio: 'pipe' });
    rmSync(dir, { recursive: true, force: true });
  }
});

describe('migrations', () => {
  it('apply to an empty database, file by file', () => {
    for (const f of [...sqlFiles(STAND_IN), ...sqlFiles(MIGRATIONS)]) {
      expect(() => applyFile(f), f).not.toThrow();
    }
  });

  it('apply again on top of themselves, as after a restart that replays them', () => {
    for (const f of [...sqlFiles(STAND_IN), ...sqlFiles(MIGRATIONS)]) {
      expect(() => applyFile(f), f).not.toThrow();
    }
  });

  it('follow the hosted file naming', () => {
    for (const f of readdirSync(MIGRATIONS)) expect(f).toMatch(/^\d{14}_[a-z0-9_]+\.sql$/);
  });

  it('leave no application table without row-level security', () => {
    const unguarded = query(
      `select coalesce(string_agg(c.relname, ','), '') from pg_class c join pg_namespace n on n.oid = c.relnamespace
       where n.nspname = 'public' and c.relkind = 'r' and not c.relrowsecurity`,
    );
    expect(unguarded).toBe('');
    const tables = Number(query(`select count(*) from pg_tables where schemaname = 'public'`));
    expect(tables).toBeGreaterThanOrEqual(28);
  });

  it("keep the password hashes out of every request role's reach", () => {
    for (const role of ['anon', 'authenticated']) {
      expect(
        query(`select has_table_privilege('${role}', 'app_private.event_secrets', 'select')`),
      ).toBe('f');
    }
    expect(
      query(
        `select count(*) from information_schema.routines where routine_schema = 'public' and routine_name = 'is_event_manager'`,
      ),
    ).toBe('0');
  });

  it('publish the rows the interface listens to, with whole old rows for memberships', () => {
    const published = query(
      `select string_agg(tablename, ',' order by tablename) from pg_publication_tables
       where pubname = 'supabase_realtime' and schemaname = 'public'`,
    );
    expect(published.split(',')).toEqual(
      expect.arrayContaining(['project_members', 'user_profiles']),
    );
    expect(
      query(`select relreplident from pg_class where oid = 'public.project_members'::regclass`),
    ).toBe('f');
  });

  it('give definer functions a fixed search path', () => {
    const loose = query(
      `select coalesce(string_agg(n.nspname || '.' || p.proname, ','), '') from pg_proc p
       join pg_namespace n on n.oid = p.pronamespace
       where n.nspname in ('public', 'app_private') and p.prosecdef
         and not exists (select 1 from unnest(coalesce(p.proconfig, '{}')) c where c like 'search_path=%')`,
    );
    expect(loose).toBe('');
  });
});

describe('the local cloud', () => {
  it('keeps the schema, the rules and the data across a restart', async () => {
    const cloud = await startCloud();
    try {
      const writer = await signUpWriter(cloud, 'restart');
      const created = await writer.client
        .from('projects')
        .insert({ title: 'Before restart', user_id: writer.id })
        .select('id')
        .single();
      expect(created.error).toBeNull();
      const applied = await cloud.sql('select count(*) from nerith_meta.applied_migrations');

      await cloud.restart();

      expect(await cloud.sql('select count(*) from nerith_meta.applied_migrations')).toBe(applied);
      const again = await writer.client
        .from('projects')
        .select('id, title')
        .eq('id', created.data!.id);
      expect(again.data).toEqual([{ id: created.data!.id, title: 'Before restart' }]);
      const other = await signUpWriter(cloud, 'after');
      const hidden = await other.client.from('projects').select('id').eq('id', created.data!.id);
      expect(hidden.data).toEqual([]);
    } finally {
      await cloud.stop();
    }
  }, 120_000);
});
