// A stand-in for the cloud client that writes down every table request and
// remote-function call, and answers each as the test wishes. Only the parts
// of the query builder the social and sharing calls use are here.
import type { SupabaseClient } from '@supabase/supabase-js';

export interface CloudCall {
  kind: 'table' | 'rpc';
  /** Table or function name. */
  name: string;
  action?: 'select' | 'insert' | 'update' | 'delete';
  values?: unknown;
  args?: Record<string, unknown>;
  filters: string[];
}

export interface CloudAnswer {
  data?: unknown;
  error?: { message: string; code?: string } | null;
}

export type CloudResponder = (call: CloudCall) => CloudAnswer | Promise<CloudAnswer>;

const FILTERS = ['eq', 'in', 'or', 'order', 'limit', 'maybeSingle', 'single'] as const;

export function fakeCloud(respond: CloudResponder, userId: string | null = 'me') {
  const calls: CloudCall[] = [];
  const answer = (call: CloudCall) =>
    Promise.resolve()
      .then(() => respond(call))
      .then((a) => ({ data: a.data ?? null, error: a.error ?? null }));

  function query(call: CloudCall) {
    const builder: Record<string, unknown> = {
      then: (ok: (v: unknown) => unknown, bad: (e: unknown) => unknown) =>
        answer(call).then(ok, bad),
    };
    for (const name of FILTERS) {
      builder[name] = (...args: unknown[]) => {
        call.filters.push(`${name}:${JSON.stringify(args)}`);
        return builder;
      };
    }
    builder.select = () => {
      call.action ??= 'select';
      return builder;
    };
    for (const action of ['insert', 'update', 'delete'] as const) {
      builder[action] = (values?: unknown) => {
        call.action = action;
        call.values = values;
        return builder;
      };
    }
    return builder;
  }

  const client = {
    from(name: string) {
      const call: CloudCall = { kind: 'table', name, filters: [] };
      calls.push(call);
      return query(call);
    },
    rpc(name: string, args: Record<string, unknown>) {
      const call: CloudCall = { kind: 'rpc', name, args, filters: [] };
      calls.push(call);
      return answer(call);
    },
    auth: {
      getSession: () =>
        Promise.resolve({
          data: { session: userId ? { user: { id: userId, user_metadata: {} } } : null },
          error: null,
        }),
    },
  };
  return { cloud: client as unknown as SupabaseClient, calls };
}
