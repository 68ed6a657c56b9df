// /rest/v1 through the real client against a running local cloud: every query shape the
// app uses, the answers' statuses and error codes, row-level security between two writers
// and the anonymous caller, and hostile input in each place a request carries text.
import { execFile } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import type { SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { repoRoot, startCloud } from '../harness/cloud';
import { type Writer, anonClient, serviceClient, signUpWriter } from './support/world';

const run = promisify(execFile);

let cloud: Awaited<ReturnType<typeof startCloud>>;
let alice: Writer;
let bob: Writer;
let anon: SupabaseClient;
let service: SupabaseClient;
let alpha: string; // alice's project in an event, with chapters, settings and bob as member
let beta: string;
let gamma: string;
let eventId: number;

type Row = Record<string, unknown>;

async function loadFixture(): Promise<void> {
  const file = path.join(repoRoot, 'tests/contract/fixtures/rest_schema.sql');
  await run('psql', [cloud.pgConninfo, '-X', '-q', '-v', 'ON_ERROR_STOP=1', '-f', file]);
  await run('psql', [cloud.pgConninfo, '-X', '-q', '-c', "notify pgrst, 'reload schema'"]);
  // The cloud re-reads its schema when told; wait (boundedly) until it knows the new tables.
  for (let i = 0; i < 100; i += 1) {
    const { error } = await anonClient(cloud).from('rest_events').select('id').limit(1);
    if (!error) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error('the cloud never picked up the test schema');
}

async function must<T>(p: PromiseLike<{ data: T; error: unknown }>): Promise<T> {
  const { data, error } = await p;
  if (error) throw new Error(JSON.stringify(error));
  return data;
}

beforeAll(async () => {
  cloud = await startCloud();
  await loadFixture();
  [alice, bob] = await Promise.all([signUpWriter(cloud, 'alice'), signUpWriter(cloud, 'bob')]);
  anon = anonClient(cloud);
  service = serviceClient(cloud);
  const event = await must(
    service
      .from('rest_events')
      .insert({ name: 'Nanowrimo', creator_id: bob.id })
      .select('id')
      .single(),
  );
  eventId = (event as { id: number }).id;
  const projects = (await must(
    alice.client
      .from('rest_projects')
      .insert(
        [
          { title: 'Alpha', notes: 'first', event_id: eventId, word_goal: 500 },
          { title: 'Beta', word_goal: 100 },
          {
            title: 'Gamma',
            notes: 'g, with (punctuation)',
            layout: { zoom: 2, panel: { side: 'left' } },
          },
        ],
        { defaultToNull: false },
      )
      .select('id, title'),
  )) as { id: string; title: string }[];
  const idOf = (t: string): string => projects.find((p) => p.title === t)?.id ?? '';
  [alpha, beta, gamma] = [idOf('Alpha'), idOf('Beta'), idOf('Gamma')];
  await must(
    alice.client.from('rest_chapters').insert(
      [
        { project_id: alpha, title: 'Two', order_index: 2, content: 'b' },
        { project_id: alpha, title: 'One', order_index: 1, content: 'a' },
        { project_id: alpha, title: 'Three', order_index: 3 },
        { project_id: beta, title: 'Solo', order_index: 0 },
      ],
      { defaultToNull: false },
    ),
  );
  await must(alice.client.from('rest_settings').insert({ project_id: alpha, font_size: 12 }));
  await must(
    alice.client
      .from('rest_members')
      .insert({ project_id: alpha, user_id: bob.id, role: 'viewer' }),
  );
  await must(service.from('rest_event_hosts').insert({ event_id: eventId, user_id: bob.id }));
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

describe('reading', () => {
  const titles = (rows: unknown): string[] => (rows as { title: string }[]).map((r) => r.title);

  it('filters, orders and limits as asked', async () => {
    type Case = [
      string,
      (q: ReturnType<ReturnType<SupabaseClient['from']>['select']>) => unknown,
      string[],
    ];
    const cases: Case[] = [
      ['eq', (q) => q.eq('title', 'Beta'), ['Beta']],
      [
        'neq + order desc',
        (q) => q.neq('title', 'Beta').order('title', { ascending: false }),
        ['Gamma', 'Alpha'],
      ],
      [
        'in with a quoted value',
        (q) => q.in('notes', ['first', 'g, with (punctuation)']).order('title'),
        ['Alpha', 'Gamma'],
      ],
      ['is null', (q) => q.is('notes', null), ['Beta']],
      ['not is null', (q) => q.not('notes', 'is', null).order('title'), ['Alpha', 'Gamma']],
      ['gte', (q) => q.gte('word_goal', 200), ['Alpha']],
      ['lt', (q) => q.lt('word_goal', 200), ['Beta']],
      ['like', (q) => q.like('title', '%amm%'), ['Gamma']],
      ['ilike', (q) => q.ilike('title', 'ALP%'), ['Alpha']],
      ['or', (q) => q.or('title.eq.Beta,word_goal.gt.400').order('title'), ['Alpha', 'Beta']],
      [
        'or with and',
        (q) => q.or('and(title.eq.Gamma,notes.not.is.null),title.eq.Alpha').order('title'),
        ['Alpha', 'Gamma'],
      ],
      ['not in', (q) => q.not('title', 'in', '(Alpha,Beta)'), ['Gamma']],
      ['match', (q) => q.match({ title: 'Alpha', word_goal: 500 }), ['Alpha']],
      ['json path', (q) => q.eq('layout->panel->>side', 'left'), ['Gamma']],
      [
        'nulls first',
        (q) => q.order('notes', { ascending: true, nullsFirst: true }).limit(1),
        ['Beta'],
      ],
      ['range', (q) => q.order('title').range(1, 2), ['Beta', 'Gamma']],
    ];
    for (const [name, build, expected] of cases) {
      const { data, error } = (await build(alice.client.from('rest_projects').select('title'))) as {
        data: unknown;
        error: unknown;
      };
      expect(error, name).toBeNull();
      expect(titles(data), name).toEqual(expected);
    }
  });

  it('embeds to-one as an object, to-many as an array, nested and ordered', async () => {
    const data = await must(
      alice.client
        .from('rest_projects')
        .select(
          'title, rest_events(name, status), rest_chapters(title, order_index), rest_settings(paper, font_size)',
        )
        .order('title')
        .limit(2)
        .order('order_index', { referencedTable: 'rest_chapters', ascending: false })
        .limit(2, { referencedTable: 'rest_chapters' }),
    );
    expect(data).toEqual([
      {
        title: 'Alpha',
        rest_events: { name: 'Nanowrimo', status: 'open' },
        rest_chapters: [
          { title: 'Three', order_index: 3 },
          { title: 'Two', order_index: 2 },
        ],
        rest_settings: { paper: 'a4', font_size: 12 },
      },
      {
        title: 'Beta',
        rest_events: null,
        rest_chapters: [{ title: 'Solo', order_index: 0 }],
        rest_settings: null,
      },
    ]);
  });

  it('the access probe a member runs: owner, members and event hosts in one read', async () => {
    const probe = await must(
      bob.client
        .from('rest_projects')
        .select(
          'id, user_id, rest_members(user_id, role), rest_events(creator_id, rest_event_hosts(user_id))',
        )
        .eq('id', alpha)
        .maybeSingle(),
    );
    expect(probe).toEqual({
      id: alpha,
      user_id: alice.id,
      rest_members: [{ user_id: bob.id, role: 'viewer' }],
      rest_events: { creator_id: bob.id, rest_event_hosts: [{ user_id: bob.id }] },
    });
  });

  it('!inner keeps only parents with a matching child', async () => {
    const data = await must(
      alice.client
        .from('rest_projects')
        .select('title, rest_chapters!inner(title)')
        .eq('rest_chapters.title', 'Solo'),
    );
    expect(data).toEqual([{ title: 'Beta', rest_chapters: [{ title: 'Solo' }] }]);
    const members = await must(
      alice.client.from('rest_projects').select('title, rest_members!inner(*)'),
    );
    expect(titles(members)).toEqual(['Alpha']);
  });

  it('aliases, casts and spreads', async () => {
    const data = await must(
      alice.client
        .from('rest_projects')
        .select('name:title, goal:word_goal::text, ...rest_events(event_name:name)')
        .eq('id', alpha)
        .single(),
    );
    expect(data).toEqual({ name: 'Alpha', goal: '500', event_name: 'Nanowrimo' });
  });

  it('single, maybeSingle and their refusals', async () => {
    const one = await alice.client.from('rest_projects').select('title').eq('id', alpha).single();
    expect(one.data).toEqual({ title: 'Alpha' });
    const none = await alice.client
      .from('rest_projects')
      .select('title')
      .eq('title', 'Nope')
      .single();
    expect(none.status).toBe(406);
    expect(none.error?.code).toBe('PGRST116');
    expect(none.error?.details).toContain('Results contain 0 rows');
    const many = await alice.client.from('rest_projects').select('title').single();
    expect(many.error?.code).toBe('PGRST116');
    const maybeNone = await alice.client
      .from('rest_projects')
      .select('title')
      .eq('title', 'Nope')
      .maybeSingle();
    expect(maybeNone.error).toBeNull();
    expect(maybeNone.data).toBeNull();
    const maybeMany = await alice.client.from('rest_projects').select('title').maybeSingle();
    expect(maybeMany.error?.code).toBe('PGRST116');
  });

  it('counts exactly, pages with 206 and refuses offsets past the end', async () => {
    const head = await alice.client
      .from('rest_projects')
      .select('*', { count: 'exact', head: true });
    expect(head.error).toBeNull();
    expect(head.count).toBe(3);
    expect(head.data).toBeNull();
    const page = await alice.client
      .from('rest_projects')
      .select('title', { count: 'planned' })
      .order('title')
      .range(0, 1);
    expect(page.status).toBe(206);
    expect(page.count).toBe(3);
    expect(titles(page.data)).toEqual(['Alpha', 'Beta']);
    const past = await alice.client
      .from('rest_projects')
      .select('title', { count: 'exact' })
      .range(10, 12);
    expect(past.status).toBe(416);
    expect(past.error?.code).toBe('PGRST103');
  });
});

describe('writing', () => {
  it('insert returns the row asked for, and column defaults fill the rest', async () => {
    const row = (await must(
      alice.client
        .from('rest_chapters')
        .insert({ project_id: gamma, title: 'G1' })
        .select()
        .single(),
    )) as Row;
    expect(row).toMatchObject({
      project_id: gamma,
      title: 'G1',
      user_id: alice.id,
      order_index: 0,
      content: null,
    });
    expect(typeof row.id).toBe('number');
  });

  it('bulk insert: absent keys are null by default, their defaults with defaultToNull false', async () => {
    const rows = [{ project_id: gamma, title: 'G2', order_index: 7 }, { project_id: gamma }];
    const asNull = await alice.client
      .from('rest_chapters')
      .insert(rows)
      .select('title, order_index');
    expect(asNull.error?.code).toBe('23502'); // order_index is NOT NULL and was sent as null
    const defaults = await must(
      alice.client
        .from('rest_chapters')
        .insert(rows, { defaultToNull: false })
        .select('title, order_index'),
    );
    expect(defaults).toEqual([
      { title: 'G2', order_index: 7 },
      { title: '', order_index: 0 },
    ]);
  });

  it('upsert merges on the named key, or leaves the existing row alone', async () => {
    await must(
      alice.client
        .from('rest_goals')
        .upsert({ user_id: alice.id, daily_word_goal: 300 }, { onConflict: 'user_id' }),
    );
    await must(
      alice.client
        .from('rest_goals')
        .upsert({ user_id: alice.id, daily_word_goal: 450 }, { onConflict: 'user_id' }),
    );
    await must(
      alice.client
        .from('rest_goals')
        .upsert(
          { user_id: alice.id, daily_word_goal: 999 },
          { onConflict: 'user_id', ignoreDuplicates: true },
        ),
    );
    const goal = await must(
      alice.client.from('rest_goals').select('daily_word_goal').eq('user_id', alice.id).single(),
    );
    expect(goal).toEqual({ daily_word_goal: 450 });
    const settings = await must(
      alice.client
        .from('rest_settings')
        .upsert({ project_id: alpha, paper: 'a5' }, { onConflict: 'project_id' })
        .select('paper, font_size'),
    );
    expect(settings).toEqual([{ paper: 'a5', font_size: 12 }]);
  });

  it('a plain insert needs no read rule, returning the row does', async () => {
    // rest_goals' read rule hides goals of 100000 or more.
    const hidden = await bob.client.from('rest_goals').insert({ daily_word_goal: 200000 });
    expect(hidden.error).toBeNull();
    expect(hidden.status).toBe(201);
    const shown = await bob.client
      .from('rest_goals')
      .upsert({ user_id: bob.id, daily_word_goal: 300000 })
      .select();
    expect(shown.error?.code).toBe('42501');
    expect(shown.status).toBe(403);
    await must(service.from('rest_goals').delete().eq('user_id', bob.id));
  });

  it('update and delete act on the filtered rows and can return them', async () => {
    const updated = await must(
      alice.client
        .from('rest_chapters')
        .update({ content: 'changed' })
        .eq('project_id', alpha)
        .lt('order_index', 3)
        .select('title')
        .order('title'),
    );
    expect((updated as Row[]).map((r) => r.title).sort()).toEqual(['One', 'Two']);
    const plain = await alice.client
      .from('rest_chapters')
      .update({ content: 'again' })
      .eq('title', 'One');
    expect(plain.status).toBe(204);
    const removed = await must(
      alice.client.from('rest_chapters').delete().eq('title', 'G1').select('title'),
    );
    expect(removed).toEqual([{ title: 'G1' }]);
    const left = await must(alice.client.from('rest_chapters').select('title').eq('title', 'G1'));
    expect(left).toEqual([]);
  });

  it('errors carry the codes callers act on', async () => {
    type Case = [
      string,
      () => PromiseLike<{ error: { code: string } | null; status: number }>,
      string,
      number,
    ];
    const cases: Case[] = [
      [
        'duplicate key',
        () => alice.client.from('rest_settings').insert({ project_id: alpha }),
        '23505',
        409,
      ],
      [
        'unknown column in select',
        () => alice.client.from('rest_projects').select('id, nope'),
        '42703',
        400,
      ],
      [
        'unknown column in filter',
        () => alice.client.from('rest_projects').select('id').eq('nope', 1),
        '42703',
        400,
      ],
      [
        'unknown column written',
        () => alice.client.from('rest_projects').update({ nope: 1 }).eq('id', alpha),
        'PGRST204',
        400,
      ],
      ['unknown table', () => alice.client.from('rest_nowhere').select('*'), 'PGRST205', 404],
      [
        'unknown embed',
        () => alice.client.from('rest_projects').select('id, rest_nowhere(*)'),
        'PGRST200',
        400,
      ],
      [
        'bad value',
        () => alice.client.from('rest_projects').select('id').eq('id', 'not-a-uuid'),
        '22P02',
        400,
      ],
      [
        'check constraint',
        () =>
          alice.client.from('rest_goals').update({ daily_word_goal: 0 }).eq('user_id', alice.id),
        '23514',
        400,
      ],
      [
        'row rule before the foreign key',
        () =>
          alice.client
            .from('rest_settings')
            .insert({ project_id: '00000000-0000-4000-8000-000000000000' }),
        '42501',
        403,
      ],
      [
        'malformed filter',
        () => alice.client.from('rest_projects').select('id').filter('title', 'nope', 'x'),
        'PGRST100',
        400,
      ],
    ];
    for (const [name, call, code, status] of cases) {
      const { error, status: got } = await call();
      expect(error?.code, name).toBe(code);
      expect(got, name).toBe(status);
    }
  });
});

describe('row-level security', () => {
  it('another writer sees only what is shared, and changes nothing of the owner', async () => {
    const seen = await must(bob.client.from('rest_projects').select('title').order('title'));
    expect(seen).toEqual([{ title: 'Alpha' }]); // shared with bob as a member
    const chapters = await must(bob.client.from('rest_chapters').select('title'));
    expect(chapters).toEqual([]);
    const upd = await bob.client
      .from('rest_projects')
      .update({ title: 'Taken' })
      .eq('id', alpha)
      .select();
    expect(upd.data).toEqual([]);
    const del = await bob.client.from('rest_chapters').delete().eq('project_id', alpha).select();
    expect(del.data).toEqual([]);
    const steal = await bob.client
      .from('rest_chapters')
      .insert({ project_id: alpha, title: 'x', user_id: alice.id });
    expect(steal.error?.code).toBe('42501');
    expect(steal.status).toBe(403);
    const still = await must(
      alice.client.from('rest_projects').select('title').eq('id', alpha).single(),
    );
    expect(still).toEqual({ title: 'Alpha' });
    const count = await alice.client
      .from('rest_chapters')
      .select('*', { count: 'exact', head: true })
      .eq('project_id', alpha);
    expect(count.count).toBe(3);
  });

  it('an anonymous caller reads nothing private and may not write', async () => {
    expect(await must(anon.from('rest_projects').select('*'))).toEqual([]);
    expect(await must(anon.from('rest_chapters').select('*'))).toEqual([]);
    const events = await must(anon.from('rest_events').select('name'));
    expect(events).toEqual([{ name: 'Nanowrimo' }]);
    const write = await anon.from('rest_projects').insert({ title: 'anon' });
    expect(write.error?.code).toBe('42501');
    expect(write.status).toBe(401);
    // Tables are granted to every role, as on the hosted service: the row rules decide.
    expect(await must(anon.from('rest_goals').select('*'))).toEqual([]);
    const update = await anon
      .from('rest_projects')
      .update({ title: 'anon' })
      .eq('id', alpha)
      .select();
    expect(update.data).toEqual([]);
  });
});

describe('functions', () => {
  it('scalar, void, set and table results', async () => {
    expect(await must(anon.rpc('rest_lookup', { p_username: 'known' }))).toBe('known@example.com');
    expect(await must(anon.rpc('rest_lookup', { p_username: 'who' }))).toBeNull();
    expect(await must(anon.rpc('rest_lookup', { p_username: 'known' }, { get: true }))).toBe(
      'known@example.com',
    );
    const numbers = await anon.rpc('rest_numbers', { p_n: 4 });
    expect(numbers.data).toEqual([1, 2, 3, 4]);
    expect(await must(anon.rpc('rest_pair', { p_a: 2, p_b: 3 }))).toEqual([
      { a: 2, b: 3, total: 5 },
    ]);
    expect(await must(anon.rpc('rest_pair', { p_a: 2, p_b: 3 }).select('total').single())).toEqual({
      total: 5,
    });
    expect(await must(anon.rpc('rest_echo', { nested: [1, { x: null }] }))).toEqual({
      nested: [1, { x: null }],
    });
    const voided = await bob.client.rpc('rest_set_goal', { p_goal: 42 });
    expect(voided.error).toBeNull();
    expect(voided.status).toBe(204);
    const goal = await must(
      bob.client.from('rest_goals').select('daily_word_goal').eq('user_id', bob.id).single(),
    );
    expect(goal).toEqual({ daily_word_goal: 42 });
  });

  it('set-returning functions take filters, order and a select list', async () => {
    const data = await must(
      alice.client
        .rpc('rest_my_projects', { p_limit: 10 })
        .select('title, rest_chapters(title)')
        .neq('title', 'Gamma')
        .order('title', { ascending: false }),
    );
    expect((data as Row[]).map((r) => r.title)).toEqual(['Beta', 'Alpha']);
    expect((data as Row[])[0]).toEqual({ title: 'Beta', rest_chapters: [{ title: 'Solo' }] });
  });

  it('refusals: unknown function or argument, raised errors, writes in a read', async () => {
    expect((await anon.rpc('rest_nowhere', {})).error?.code).toBe('PGRST202');
    expect((await anon.rpc('rest_lookup', { p_other: 'x' })).error?.code).toBe('PGRST202');
    const raised = await alice.client.rpc('rest_fail', { p_code: 'P0001' });
    expect(raised.error?.code).toBe('P0001');
    expect(raised.error?.message).toBe('refused: P0001');
    expect(raised.status).toBe(400);
    const readOnly = await bob.client.rpc('rest_set_goal', { p_goal: 7 }, { get: true });
    expect(readOnly.error?.code).toBe('25006');
    expect(readOnly.status).toBe(405);
  });
});

describe('hostile input', () => {
  const evil = `x"; drop table rest_projects; --`;

  it('is refused or treated as a plain value in every position', async () => {
    const c = alice.client;
    const attempts: [
      string,
      () => PromiseLike<{ error: { code: string } | null; data: unknown }>,
    ][] = [
      ['column', () => c.from('rest_projects').select(evil)],
      ['alias', () => c.from('rest_projects').select(`${evil}:title`)],
      ['cast', () => c.from('rest_projects').select(`title::${evil}`)],
      ['embed', () => c.from('rest_projects').select(`title, ${evil}(*)`)],
      ['order', () => c.from('rest_projects').select('title').order(evil)],
      ['filter column', () => c.from('rest_projects').select('title').eq(evil, 1)],
      ['filter value', () => c.from('rest_projects').select('title').eq('title', evil)],
      ['in list', () => c.from('rest_projects').select('title').in('title', [evil, 'a)b'])],
      ['or tree', () => c.from('rest_projects').select('title').or(`title.eq.${evil}`)],
      [
        'on_conflict',
        () => c.from('rest_goals').upsert({ daily_word_goal: 5 }, { onConflict: evil }),
      ],
      ['columns', () => c.from('rest_chapters').insert([{ [evil]: 1 }])],
      ['function', () => c.rpc(evil, {})],
      ['argument', () => c.rpc('rest_lookup', { [evil]: 1 })],
    ];
    for (const [name, attempt] of attempts) {
      const { error, data } = await attempt();
      if (!error) expect(data, name).toEqual([]); // taken as a value: it matched nothing
    }
    const still = await must(c.from('rest_projects').select('title').order('title'));
    expect(still).toEqual([{ title: 'Alpha' }, { title: 'Beta' }, { title: 'Gamma' }]);
  });

  it('deep or-trees and huge in-lists get a clear error, and the cloud keeps serving', async () => {
    let tree = 'title.eq.Alpha';
    for (let i = 0; i < 40; i += 1) tree = `or(${tree},title.eq.x${i})`;
    const deep = await alice.client.from('rest_projects').select('title').or(tree);
    expect(deep.error?.code).toBe('PGRST100');
    expect(deep.status).toBe(400);
    const huge = Array.from({ length: 12000 }, (_, i) => `t${i}`);
    const big = await alice.client.from('rest_projects').select('title').in('title', huge);
    expect(big.error).not.toBeNull();
    expect(big.status).toBeGreaterThanOrEqual(400);
    expect(big.status).toBeLessThan(500);
    const body = await fetch(`${cloud.url}/rest/v1/rest_projects`, {
      method: 'POST',
      headers: {
        apikey: cloud.anonKey,
        authorization: `Bearer ${cloud.anonKey}`,
        'content-type': 'application/json',
      },
      body: '{"title": ',
    });
    expect(body.status).toBe(400);
    expect(((await body.json()) as { code: string }).code).toBe('PGRST102');
    expect(await must(alice.client.from('rest_projects').select('title').eq('id', alpha))).toEqual([
      { title: 'Alpha' },
    ]);
  });
});
