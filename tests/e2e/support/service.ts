/**
 * The cloud as its operator sees it: a client with the service-role key, which
 * passes every row rule. Tests use it to set up what no screen offers yet and
 * to check what really got stored.
 */
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import WebSocket from 'ws';
import type { Cloud } from './app';

export function serviceClient(cloud: Cloud): SupabaseClient {
  return createClient(cloud.url, cloud.serviceRoleKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
}

/** Whether an object exists in a bucket, asked by its exact path. */
export async function storedObjectExists(
  cloud: Cloud,
  bucket: string,
  path: string,
): Promise<boolean> {
  const { data, error } = await serviceClient(cloud).storage.from(bucket).download(path);
  if (data) return true;
  // The storage service answers a missing object with HTTP 400 and "404" in its body.
  const answer = error as { status?: number; statusCode?: string } | null;
  if (answer?.statusCode === '404' || answer?.status === 404) return false;
  // Anything else is a broken cloud, not an answer about the object.
  throw new Error(`could not ask for ${bucket}/${path}: ${error?.message ?? 'no answer'}`);
}

/**
 * Makes the signed-in writer of `client` and another writer friends, as an
 * accepted request would: a project is shared only with the owner's friends.
 */
export async function makeFriends(
  cloud: Cloud,
  client: SupabaseClient,
  otherId: string,
): Promise<void> {
  const me = (await client.auth.getUser()).data.user?.id;
  if (!me) throw new Error('befriending needs a signed-in writer');
  const { error } = await serviceClient(cloud)
    .from('friendships')
    .insert({ requester_id: me, addressee_id: otherId, status: 'accepted' });
  if (error) throw new Error(`befriending failed: ${error.message}`);
}
