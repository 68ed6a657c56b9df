// What happens when the cloud starts: secrets kept across restarts, migrations applied once
// each in name order, and a broken migration stopping the start with its name and the
// database's words.
import { mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import path from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startCloud, type Cloud } from '../harness/cloud';

let cloud: Cloud;
let migrations: string;

beforeAll(async () => {
  migrations = await mkdtemp(path.join(tmpdir(), 'nerith-migrations-'));
  // Deliberately not repeatable: running one twice would fail the start.
  await writeFile(
    path.join(migrations, '20260101000000_first.sql'),
    'create table public.first_table (id int primary key);',
  );
  await writeFile(
    path.join(migrations, '20260101000100_second.sql'),
    'create table public.second_table (id int references public.first_table (id) deferrable);',
  );
  cloud = await startCloud({ migrationsDir: migrations });
});

afterAll(async () => {
  await cloud?.stop();
  await rm(migrations, { recursive: true, force: true });
});

describe('starting the cloud', () => {
  it('applies migrations in name order and records each with its checksum', async () => {
    const rows = await cloud.sql(
      'select name, length(checksum) from nerith_meta.applied_migrations order by applied_at, name',
    );
    expect(rows.split('\n')).toEqual([
      '20260101000000_first.sql|64',
      '20260101000100_second.sql|64',
    ]);
    // The request roles can use what migrations create; row-level security is the guard.
    expect(
      await cloud.sql(
        "select has_table_privilege('authenticated', 'public.second_table', 'SELECT')",
      ),
    ).toBe('t');
  });

  it('keeps its secrets owner-only and the same across restarts', async () => {
    const secretsPath = path.join(cloud.dataDir, 'secrets.json');
    expect((await stat(secretsPath)).mode & 0o777).toBe(0o600);
    const before = await readFile(secretsPath, 'utf8');
    await cloud.restart();
    expect(await readFile(secretsPath, 'utf8')).toBe(before);
    const config = JSON.parse(
      await readFile(path.join(cloud.dataDir, 'public-config.json'), 'utf8'),
    ) as { anonKey: string };
    expect(config.anonKey).toBe(cloud.anonKey);
    expect(cloud.log()).not.toContain(cloud.serviceRoleKey);
    // Applied migrations were not run again (they would have failed).
    expect((await fetch(`${cloud.url}/auth/v1/health`)).status).toBe(200);
  });

  it('stops at a failing migration, naming it, and keeps the ones before it', async () => {
    await writeFile(
      path.join(migrations, '20260101000200_broken.sql'),
      'create table public.broken_table (id int);\nselect 1 / 0;',
    );
    await writeFile(
      path.join(migrations, '20260101000300_after.sql'),
      'create table public.after_table (id int);',
    );
    const failure = await cloud.restart().then(
      () => 'started',
      (error: unknown) => String(error),
    );
    expect(failure).toContain('20260101000200_broken.sql');
    expect(failure).toContain('division by zero');
    // The failing file ran in its own transaction: nothing of it stayed, nothing after it ran.
    const tables = await cloud.sql(
      "select string_agg(tablename, ',' order by tablename) from pg_tables where schemaname = 'public' and tablename like '%_table'",
    );
    expect(tables).toBe('first_table,second_table');

    await writeFile(
      path.join(migrations, '20260101000200_broken.sql'),
      'create table public.broken_table (id int);',
    );
    await cloud.restart();
    expect(
      await cloud.sql(
        "select string_agg(name, ',' order by name) from nerith_meta.applied_migrations where name like '%0300%' or name like '%0200%'",
      ),
    ).toBe('20260101000200_broken.sql,20260101000300_after.sql');
  });

  it('warns about an applied migration that changed, without running it again', async () => {
    await writeFile(
      path.join(migrations, '20260101000000_first.sql'),
      'create table public.first_table (id int primary key, extra text);',
    );
    await cloud.restart();
    expect(cloud.log()).toContain('20260101000000_first.sql changed after it was applied');
    expect(
      await cloud.sql(
        "select count(*) from information_schema.columns where table_name = 'first_table'",
      ),
    ).toBe('1');
  });

  it('provides the hosted helpers and role rules the migrations rely on', async () => {
    const claims = JSON.stringify({
      sub: '11111111-2222-4333-8444-555555555555',
      role: 'authenticated',
      email: 'helper@example.test',
      session_id: 'abc',
    });
    const asUser = (query: string): Promise<string> =>
      cloud.sql(
        `begin; set local role authenticated; select set_config('request.jwt.claims', '${claims}', true); ${query}; commit;`,
      );
    const cases: Array<[string, string]> = [
      ['select auth.uid()', '11111111-2222-4333-8444-555555555555'],
      ['select auth.role()', 'authenticated'],
      ['select auth.email()', 'helper@example.test'],
      ["select auth.jwt() ->> 'session_id'", 'abc'],
      ["select array_to_string(storage.foldername('u1/covers/a.png'), '|')", 'u1|covers'],
      ["select storage.filename('u1/covers/a.png')", 'a.png'],
      ["select storage.extension('u1/covers/a.tar.gz')", 'gz'],
      ["select extensions.crypt('x', extensions.gen_salt('bf')) like '$2a$%'", 't'],
    ];
    for (const [query, expected] of cases) {
      expect((await asUser(query)).split('\n').pop(), query).toBe(expected);
    }
    // Without claims the helpers answer null rather than failing.
    expect(
      await cloud.sql(
        "begin; set local role anon; select coalesce(auth.uid()::text, 'none'); commit;",
      ),
    ).toContain('none');
    // Account rows are out of reach of the request roles, and RLS guards storage objects.
    await expect(asUser('select count(*) from auth.users')).rejects.toThrow(/permission denied/);
    expect(
      await cloud.sql(
        "select relrowsecurity from pg_class where oid = 'storage.objects'::regclass",
      ),
    ).toBe('t');
    expect(
      await cloud.sql("select rolbypassrls from pg_roles where rolname = 'service_role'"),
    ).toBe('t');
    expect(
      await cloud.sql("select count(*) from pg_publication where pubname = 'supabase_realtime'"),
    ).toBe('1');
  });
});
