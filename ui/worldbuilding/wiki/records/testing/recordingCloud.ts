/**
 * A stand-in for the cloud client that records every request the records
 * code makes and answers each from a script. It exists to check the order
 * and number of requests in the retry ladders, which a real database of the
 * right (older) shape cannot be made to show; what the rules do against the
 * real service is checked by the contract tests.
 */
import type { SupabaseClient } from '@supabase/supabase-js';

export interface RecordedRequest {
  table: string;
  op: 'select' | 'upsert' | 'insert' | 'update' | 'delete';
  columns?: string;
  payload?: Record<string, unknown>;
  filters: [string, unknown][];
  order?: { column: string; ascending: boolean };
  orders?: { column: string; ascending: boolean }[];
  range?: [number, number];
  single?: boolean;
}

export interface RecordedUpload {
  bucket: string;
  path: string;
  contentType?: string;
  upsert?: boolean;
}

export type Answer = { data?: unknown; error?: unknown };

export interface RecordingCloud {
  client: SupabaseClient;
  requests: RecordedRequest[];
  uploads: RecordedUpload[];
  removed: { bucket: string; paths: string[] }[];
}

export interface Script {
  /** Answers a table request; the default is an empty success. */
  answer?(request: RecordedRequest): Answer;
  /** Answers an upload; the default is a success. */
  upload?(upload: RecordedUpload): Answer;
  user?: string | null;
  sessionUser?: string | null;
}

export const CLOUD_URL = 'http://127.0.0.1:54321';

export function recordingCloud(script: Script = {}): RecordingCloud {
  const requests: RecordedRequest[] = [];
  const uploads: RecordedUpload[] = [];
  const removed: { bucket: string; paths: string[] }[] = [];

  function builder(table: string) {
    const request: RecordedRequest = { table, op: 'select', filters: [] };
    const chain = {
      select(columns?: string) {
        if (request.op === 'select' || columns !== undefined) request.columns = columns ?? '*';
        return chain;
      },
      insert(payload: Record<string, unknown>) {
        request.op = 'insert';
        request.payload = payload;
        return chain;
      },
      upsert(payload: Record<string, unknown>) {
        request.op = 'upsert';
        request.payload = payload;
        return chain;
      },
      update(payload: Record<string, unknown>) {
        request.op = 'update';
        request.payload = payload;
        return chain;
      },
      delete() {
        request.op = 'delete';
        return chain;
      },
      eq(column: string, value: unknown) {
        request.filters.push([column, value]);
        return chain;
      },
      match(values: Record<string, unknown>) {
        for (const [column, value] of Object.entries(values)) request.filters.push([column, value]);
        return chain;
      },
      /** The first order is the one asked for; later ones only break ties. */
      order(column: string, options?: { ascending?: boolean }) {
        const order = { column, ascending: options?.ascending ?? true };
        if (request.order) request.orders?.push(order);
        else {
          request.order = order;
          request.orders = [order];
        }
        return chain;
      },
      range(from: number, to: number) {
        request.range = [from, to];
        return chain;
      },
      maybeSingle() {
        request.single = true;
        return chain;
      },
      then(resolve: (value: Answer) => unknown, reject?: (reason: unknown) => unknown) {
        requests.push(request);
        const answer = script.answer?.(request) ?? { data: request.single ? null : [] };
        return Promise.resolve({ data: answer.data ?? null, error: answer.error ?? null }).then(
          resolve,
          reject,
        );
      },
    };
    return chain;
  }

  const client = {
    from: builder,
    auth: {
      getUser: async () => ({ data: { user: script.user ? { id: script.user } : null } }),
      getSession: async () => ({
        data: { session: script.sessionUser ? { user: { id: script.sessionUser } } : null },
      }),
    },
    storage: {
      from(bucket: string) {
        return {
          async upload(path: string, _file: unknown, options?: Record<string, unknown>) {
            const upload: RecordedUpload = {
              bucket,
              path,
              contentType: options?.contentType as string | undefined,
              upsert: options?.upsert as boolean | undefined,
            };
            uploads.push(upload);
            const answer = script.upload?.(upload) ?? {};
            return { data: answer.error ? null : { path }, error: answer.error ?? null };
          },
          getPublicUrl(path: string) {
            return {
              data: { publicUrl: `${CLOUD_URL}/storage/v1/object/public/${bucket}/${path}` },
            };
          },
          async remove(paths: string[]) {
            removed.push({ bucket, paths });
            return { data: [], error: null };
          },
        };
      },
    },
  };
  return { client: client as unknown as SupabaseClient, requests, uploads, removed };
}

/** A missing-column error as the service words it. */
export const missingColumn = (column: string) => ({
  code: '42703',
  message: `column "${column}" does not exist`,
  details: null,
  hint: null,
});
