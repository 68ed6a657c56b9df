// A stand-in for the cloud client's query builder that writes down every
// request it is asked to make, so tests can check the exact table, columns,
// filters, ordering, limit and write options, and answer each request as the
// test wishes (data, a service error, or a thrown transport failure).

import type { SupabaseClient } from '@supabase/supabase-js';

export interface RecordedFilter {
  op: 'eq' | 'in' | 'is';
  column: string;
  value: unknown;
}

export interface RecordedCall {
  table: string;
  action: 'select' | 'insert' | 'update' | 'upsert' | 'delete' | null;
  /** Columns of a read. */
  columns?: string;
  /** Columns asked back after a write. */
  returning?: string;
  values?: unknown;
  options?: unknown;
  filters: RecordedFilter[];
  order: { column: string; ascending: boolean }[];
  limit?: number;
  single?: 'single' | 'maybeSingle';
}

export interface FakeAnswer {
  data?: unknown;
  error?: { message: string; code: string } | null;
}

/** Answers a request; throwing simulates a failure of the connection. */
export type Responder = (call: RecordedCall) => FakeAnswer | Promise<FakeAnswer>;

export interface FakeClient {
  client: SupabaseClient;
  calls: RecordedCall[];
}

class FakeQuery implements PromiseLike<{ data: unknown; error: unknown }> {
  constructor(
    private readonly call: RecordedCall,
    private readonly respond: Responder,
  ) {}

  select(columns = '*'): this {
    if (this.call.action === null) {
      this.call.action = 'select';
      this.call.columns = columns;
    } else {
      this.call.returning = columns;
    }
    return this;
  }
  insert(values: unknown, options?: unknown): this {
    return this.write('insert', values, options);
  }
  update(values: unknown, options?: unknown): this {
    return this.write('update', values, options);
  }
  upsert(values: unknown, options?: unknown): this {
    return this.write('upsert', values, options);
  }
  delete(options?: unknown): this {
    return this.write('delete', undefined, options);
  }
  eq(column: string, value: unknown): this {
    this.call.filters.push({ op: 'eq', column, value });
    return this;
  }
  in(column: string, value: unknown): this {
    this.call.filters.push({ op: 'in', column, value });
    return this;
  }
  is(column: string, value: unknown): this {
    this.call.filters.push({ op: 'is', column, value });
    return this;
  }
  order(column: string, options?: { ascending?: boolean }): this {
    this.call.order.push({ column, ascending: options?.ascending ?? true });
    return this;
  }
  limit(count: number): this {
    this.call.limit = count;
    return this;
  }
  single(): this {
    this.call.single = 'single';
    return this;
  }
  maybeSingle(): this {
    this.call.single = 'maybeSingle';
    return this;
  }

  then<R1 = { data: unknown; error: unknown }, R2 = never>(
    onFulfilled?: ((value: { data: unknown; error: unknown }) => R1 | PromiseLike<R1>) | null,
    onRejected?: ((reason: unknown) => R2 | PromiseLike<R2>) | null,
  ): PromiseLike<R1 | R2> {
    const answer = Promise.resolve()
      .then(() => this.respond(this.call))
      .then((a) => ({ data: a.data ?? null, error: a.error ?? null }));
    return answer.then(onFulfilled, onRejected);
  }

  private write(action: RecordedCall['action'], values: unknown, options: unknown): this {
    this.call.action = action;
    if (values !== undefined) this.call.values = values;
    if (options !== undefined) this.call.options = options;
    return this;
  }
}

/** A client whose every request is recorded and answered by `respond` (empty success by default). */
export function fakeClient(respond: Responder = () => ({ data: null })): FakeClient {
  const calls: RecordedCall[] = [];
  const client = {
    from(table: string) {
      const call: RecordedCall = { table, action: null, filters: [], order: [] };
      calls.push(call);
      return new FakeQuery(call, respond);
    },
  };
  return { client: client as unknown as SupabaseClient, calls };
}
