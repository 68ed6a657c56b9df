/** The cloud calls of friends and profiles. */
import type { SupabaseClient } from '../../foundation/cloud';
import { SEARCH_RESULT_LIMIT } from './debounce';
import { toFriendshipRow, type FriendshipRow } from './relationship';

export interface CloudFailure {
  message: string;
  code?: string;
}

export type Answer<T> = { data: T; error: null } | { data: null; error: CloudFailure };

export interface StoredProfile {
  id: string;
  username: string;
  avatar_url: string | null;
}

export interface SearchResult extends StoredProfile {
  /** False only when the writer said no to requests; anything else means yes. */
  accept_friend_requests: boolean;
}

const idText = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
const optional = (value: unknown): string | null =>
  typeof value === 'string' && value.trim() !== '' ? value : null;

function failure(error: unknown): CloudFailure {
  if (typeof error === 'object' && error !== null) {
    const e = error as { message?: unknown; code?: unknown };
    return {
      message: typeof e.message === 'string' ? e.message : '',
      code: typeof e.code === 'string' ? e.code : undefined,
    };
  }
  return { message: typeof error === 'string' ? error : '' };
}

async function settle<T>(
  call: () => PromiseLike<{ data: unknown; error: unknown }>,
  shape: (data: unknown) => T,
): Promise<Answer<T>> {
  try {
    const { data, error } = await call();
    if (error) return { data: null, error: failure(error) };
    return { data: shape(data), error: null };
  } catch (error) {
    return { data: null, error: failure(error) };
  }
}

export function toStoredProfile(raw: unknown): StoredProfile | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const id = idText(r.id);
  if (!id) return null;
  return {
    id,
    username: typeof r.username === 'string' ? r.username : '',
    avatar_url: optional(r.avatar_url),
  };
}

const rowsOf = (data: unknown): unknown[] => (Array.isArray(data) ? data : []);

/** The first results of a search by user name or whole e-mail address. */
export function searchProfiles(
  cloud: SupabaseClient,
  query: string,
  userId: string,
): Promise<Answer<SearchResult[]>> {
  return settle(
    () => cloud.rpc('search_social_profiles', { p_query: query, p_current_user_id: userId }),
    (data) =>
      rowsOf(data)
        .map((raw) => {
          const profile = toStoredProfile(raw);
          if (!profile) return null;
          const accepts = (raw as Record<string, unknown>).accept_friend_requests !== false;
          return { ...profile, accept_friend_requests: accepts };
        })
        .filter((r): r is SearchResult => r !== null)
        .slice(0, SEARCH_RESULT_LIMIT),
  );
}

export function fetchFriendshipRows(
  cloud: SupabaseClient,
  userId: string,
): Promise<Answer<FriendshipRow[]>> {
  return settle(
    () =>
      cloud
        .from('friendships')
        .select('id, requester_id, addressee_id, status')
        .or(`requester_id.eq.${userId},addressee_id.eq.${userId}`),
    (data) =>
      rowsOf(data)
        .map(toFriendshipRow)
        .filter((r): r is FriendshipRow => r !== null),
  );
}

export function fetchProfiles(
  cloud: SupabaseClient,
  ids: readonly string[],
): Promise<Answer<StoredProfile[]>> {
  if (ids.length === 0) return Promise.resolve({ data: [], error: null });
  return settle(
    () =>
      cloud
        .from('profiles')
        .select('id, username, avatar_url')
        .in('id', [...ids]),
    (data) =>
      rowsOf(data)
        .map(toStoredProfile)
        .filter((p): p is StoredProfile => p !== null),
  );
}

export function insertFriendRequest(
  cloud: SupabaseClient,
  requesterId: string,
  addresseeId: string,
): Promise<Answer<true>> {
  return settle(
    () =>
      cloud
        .from('friendships')
        .insert({ requester_id: requesterId, addressee_id: addresseeId, status: 'pending' }),
    () => true as const,
  );
}

export function readFriendship(
  cloud: SupabaseClient,
  id: string,
): Promise<Answer<{ requester_id: string; addressee_id: string } | null>> {
  return settle(
    () => cloud.from('friendships').select('requester_id, addressee_id').eq('id', id).maybeSingle(),
    (data) => {
      if (typeof data !== 'object' || data === null) return null;
      const r = data as Record<string, unknown>;
      return { requester_id: idText(r.requester_id), addressee_id: idText(r.addressee_id) };
    },
  );
}

/**
 * Row changes the rules refuse come back as "no row changed", not as errors;
 * those are failures too, so a refused answer never reads as done.
 */
function changedOne(data: unknown): boolean {
  return Array.isArray(data) && data.length > 0;
}

export async function acceptFriendship(cloud: SupabaseClient, id: string): Promise<Answer<true>> {
  const answer = await settle(
    () => cloud.from('friendships').update({ status: 'accepted' }).eq('id', id).select('id'),
    changedOne,
  );
  if (answer.error) return answer;
  return answer.data ? { data: true, error: null } : { data: null, error: { message: '' } };
}

export async function deleteFriendship(cloud: SupabaseClient, id: string): Promise<Answer<true>> {
  const answer = await settle(
    () => cloud.from('friendships').delete().eq('id', id).select('id'),
    changedOne,
  );
  if (answer.error) return answer;
  return answer.data ? { data: true, error: null } : { data: null, error: { message: '' } };
}
