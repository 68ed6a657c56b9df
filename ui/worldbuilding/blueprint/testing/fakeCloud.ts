/**
 * A small stand-in for the cloud behind the real client, for the board's
 * unit tests: tables as lists of rows, the filters the board uses (eq, in),
 * updates that return what they changed, storage removals recorded, and
 * hooks to fail or hold a request so the order of writes can be seen.
 */
import { createClient, type SupabaseClient } from '@supabase/supabase-js';

type Row = Record<string, unknown>;

export const CLOUD_URL = 'http://cloud.test';

export interface Request {
  method: string;
  table: string;
  filters: [string, string][];
  body: unknown;
}

export interface FakeCloud {
  client: SupabaseClient;
  tables: Map<string, Row[]>;
  /** Every storage path removed, as bucket/path. */
  removed: string[];
  /** Every request, in the order the cloud received it. */
  log: Request[];
  /**
   * Answers a coming matching request (the next, or the one after `skip`
   * others) with a network failure, or with a server error of `status`
   * (the client retries reads that failed on the network).
   */
  failNext(table: string, method?: string, skip?: number, status?: number): void;
  /** Holds the next matching request until the returned function is called. */
  holdNext(table: string, method?: string): () => void;
  row(table: string, match: Row): Row | undefined;
}

function matches(row: Row, filters: [string, string][]): boolean {
  return filters.every(([column, test]) => {
    const value = String(row[column] ?? '');
    if (test.startsWith('eq.')) return value === test.slice(3);
    if (test.startsWith('in.(')) return test.slice(4, -1).split(',').includes(value);
    return true;
  });
}

export function fakeCloud(initial: Record<string, Row[]> = {}): FakeCloud {
  const tables = new Map(
    Object.entries(initial).map(([k, rows]) => [k, rows.map((r) => ({ ...r }))]),
  );
  const removed: string[] = [];
  const log: Request[] = [];
  const failures: { table: string; method?: string; skip: number; status?: number }[] = [];
  const holds: { table: string; method?: string; gate: Promise<void> }[] = [];

  const json = (status: number, body: unknown) =>
    new Response(JSON.stringify(body), {
      status,
      headers: { 'content-type': 'application/json' },
    });

  const fetchImpl = async (input: RequestInfo | URL, init?: RequestInit): Promise<Response> => {
    const url = new URL(typeof input === 'string' || input instanceof URL ? input : input.url);
    const method = (init?.method ?? 'GET').toUpperCase();
    const body = typeof init?.body === 'string' ? (JSON.parse(init.body) as unknown) : null;
    if (url.pathname.startsWith('/storage/v1/object/')) {
      const bucket = url.pathname.slice('/storage/v1/object/'.length);
      const prefixes = (body as { prefixes?: string[] } | null)?.prefixes ?? [];
      for (const path of prefixes) removed.push(`${bucket}/${path}`);
      return json(
        200,
        prefixes.map((name) => ({ name })),
      );
    }
    const table = url.pathname.replace('/rest/v1/', '');
    const filters = [...url.searchParams].filter(([k]) => !['select', 'columns'].includes(k));
    log.push({ method, table, filters, body });
    const hold = holds.findIndex((h) => h.table === table && (!h.method || h.method === method));
    if (hold >= 0) await holds.splice(hold, 1)[0]!.gate;
    const fail = failures.findIndex((f) => f.table === table && (!f.method || f.method === method));
    if (fail >= 0 && failures[fail]!.skip > 0) failures[fail]!.skip -= 1;
    else if (fail >= 0) {
      const { status } = failures.splice(fail, 1)[0]!;
      if (status) return json(status, { message: 'the server failed', code: 'XX000' });
      throw new TypeError('fetch failed');
    }
    const rows = tables.get(table) ?? [];
    const single = new Headers(init?.headers).get('accept')?.includes('vnd.pgrst.object');
    const answer = (list: Row[]) => json(200, single ? (list[0] ?? null) : list);
    if (method === 'GET') return answer(rows.filter((r) => matches(r, filters)));
    if (method === 'PATCH') {
      const hit = rows.filter((r) => matches(r, filters));
      for (const r of hit) Object.assign(r, body);
      return answer(hit.map((r) => ({ ...r })));
    }
    if (method === 'POST') {
      const row = {
        id: `row-${rows.length + 1}`,
        updated_at: new Date().toISOString(),
        ...(body as Row),
      };
      tables.set(table, [...rows, row]);
      return answer([row]);
    }
    return json(405, { message: 'not here' });
  };

  return {
    client: createClient(CLOUD_URL, 'test-key', {
      global: { fetch: fetchImpl },
      auth: { persistSession: false, autoRefreshToken: false },
    }),
    tables,
    removed,
    log,
    failNext(table, method, skip = 0, status) {
      failures.push({ table, method, skip, status });
    },
    holdNext(table, method) {
      let release = () => {};
      const gate = new Promise<void>((resolve) => {
        release = resolve;
      });
      holds.push({ table, method, gate });
      return release;
    },
    row(table, match) {
      return (tables.get(table) ?? []).find((r) =>
        Object.entries(match).every(([k, v]) => r[k] === v),
      );
    },
  };
}
