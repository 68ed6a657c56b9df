/** The signed-in writer's accepted friends, for pickers of other features. */
import type { SupabaseClient } from '../../foundation/cloud';
import { fetchFriendshipRows, fetchProfiles } from './api';
import { peerIdOf } from './relationship';

export interface AcceptedFriend {
  id: string;
  /** The stored user name; empty when the profile has none. */
  username: string;
  /** What to show: the trimmed user name, or empty for the caller's own fallback. */
  displayName: string;
  avatarUrl: string | null;
}

/** Reads the accepted friendships and their profiles; throws when the friendships cannot be read. */
export async function listAcceptedFriends(cloud: SupabaseClient): Promise<AcceptedFriend[]> {
  const { data } = await cloud.auth.getSession();
  const me = data.session?.user.id;
  if (!me) return [];
  const rows = await fetchFriendshipRows(cloud, me);
  if (rows.error) throw new Error(rows.error.message);
  const ids = [
    ...new Set(rows.data.filter((r) => r.status === 'accepted').map((r) => peerIdOf(r, me))),
  ];
  const profiles = await fetchProfiles(cloud, ids);
  if (profiles.error)
    console.warn('[social] no se pudieron leer los perfiles de amigos:', profiles.error.message);
  const byId = new Map((profiles.data ?? []).map((p) => [p.id, p]));
  return ids.map((id) => {
    const p = byId.get(id);
    return {
      id,
      username: p?.username ?? '',
      displayName: p?.username.trim() ?? '',
      avatarUrl: p?.avatar_url ?? null,
    };
  });
}
