// A writer of the benchmarks' own, signed up and in through the real client
// against the local cloud (confirming the address through the outbox when
// the cloud asks for it).
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import type { Cloud } from '../../tests/harness/cloud';
import { followVerifyLink, waitForLink } from '../../tests/e2e/support/outbox';

export function benchClient(cloud: Cloud): SupabaseClient {
  return createClient(cloud.url, cloud.anonKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
}

/** Signs a new writer up and in; gives their client and id. */
export async function signUpBenchWriter(
  cloud: Cloud,
  email: string,
  password: string,
  username: string,
): Promise<{ writer: SupabaseClient; userId: string }> {
  const writer = benchClient(cloud);
  const signUp = await writer.auth.signUp({ email, password, options: { data: { username } } });
  if (signUp.error) throw new Error(`sign-up: ${signUp.error.message}`);
  if (!signUp.data.session)
    await followVerifyLink(await waitForLink(cloud.outboxDir, email, 'signup'));
  const signIn = await writer.auth.signInWithPassword({ email, password });
  if (signIn.error) throw new Error(`sign-in: ${signIn.error.message}`);
  return { writer, userId: signIn.data.user.id };
}
