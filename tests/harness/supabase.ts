// A fresh, unmodified supabase-js client for a test cloud: no stored session, no timers.
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import WebSocket from 'ws';

import type { Cloud } from './cloud';

export function newClient(cloud: Pick<Cloud, 'url' | 'anonKey'>, key?: string): SupabaseClient {
  return createClient(cloud.url, key ?? cloud.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    // Node 20 has no global WebSocket; realtime-js accepts the ws package instead.
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
}

let counter = 0;
/** An e-mail address no other test uses. */
export function uniqueEmail(prefix = 'writer'): string {
  counter += 1;
  return `${prefix}-${process.pid}-${Date.now().toString(36)}-${counter}@example.test`;
}
