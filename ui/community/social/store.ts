/**
 * The social store: search results, the writer's friendships with their
 * peers, who is online, and the badge of an unanswered request. It lives for
 * the signed-in session and is emptied on sign-out.
 */
import { create } from 'zustand';
import type { SupabaseClient } from '../../foundation/cloud';
import {
  deleteFriendship,
  acceptFriendship,
  fetchFriendshipRows,
  fetchProfiles,
  insertFriendRequest,
  readFriendship,
  searchProfiles,
  type SearchResult,
  type StoredProfile,
} from './api';
import { incomingRequests, peerIdOf, type Friendship } from './relationship';

/** Marks the search row while its request is being sent. */
export const SENDING = '__send__';

/** Server texts that say the addressee does not take requests, in either language. */
const BLOCKED_MARKERS = [
  'friend_requests_disabled',
  'no acepta solicitudes',
  'does not accept friend requests',
];

export function isBlockedRequestError(message: string): boolean {
  const lower = message.toLowerCase();
  return BLOCKED_MARKERS.some((marker) => lower.includes(marker));
}

export interface PresenceProfile {
  username: string;
  avatar_url: string | null;
}

interface SocialState {
  /** The signed-in writer the store belongs to; null until the session starts. */
  userId: string | null;
  searchResults: SearchResult[];
  searchLoading: boolean;
  searchError: string | null;
  friendships: Friendship[];
  friendshipsLoading: boolean;
  friendshipsError: string | null;
  actionFriendshipId: string | null;
  /** The last failed action's text (or '' for the generic text), and when it failed. */
  actionError: { message: string; at: number } | null;
  /** The user name shown in the request-unavailable dialog, while it is open. */
  blockedName: string | null;
  onlineUsers: ReadonlySet<string>;
  presenceProfiles: ReadonlyMap<string, PresenceProfile>;
  socialIncomingBadge: boolean;
  /** A load already raised the badge in this presence session. */
  badgeRaisedByLoad: boolean;

  beginSession(userId: string): void;
  endSession(): void;
  runSearch(cloud: SupabaseClient, query: string, isCurrent: () => boolean): Promise<void>;
  clearSearch(): void;
  fetchFriendships(
    cloud: SupabaseClient,
    userId: string,
    opts?: { silent?: boolean },
  ): Promise<void>;
  sendRequest(cloud: SupabaseClient, result: SearchResult): Promise<void>;
  answerRequest(cloud: SupabaseClient, id: string, accept: boolean): Promise<void>;
  removeFriend(cloud: SupabaseClient, id: string): Promise<void>;
  setOnline(keys: ReadonlySet<string>): void;
  setPresenceProfiles(profiles: readonly StoredProfile[]): void;
  raiseBadge(): void;
  clearBadge(): void;
  closeBlocked(): void;
  reset(): void;
}

const EMPTY = {
  userId: null,
  searchResults: [],
  searchLoading: false,
  searchError: null,
  friendships: [],
  friendshipsLoading: false,
  friendshipsError: null,
  actionFriendshipId: null,
  actionError: null,
  blockedName: null,
  onlineUsers: new Set<string>(),
  presenceProfiles: new Map<string, PresenceProfile>(),
  socialIncomingBadge: false,
  badgeRaisedByLoad: false,
};

export const useSocial = create<SocialState>((set, get) => {
  const fail = (message: string) => set({ actionError: { message, at: Date.now() } });
  const stillMine = (userId: string) => get().userId === userId;

  /** Runs one friendship action: marks its row, then reloads what the server holds. */
  async function act(
    cloud: SupabaseClient,
    id: string,
    run: (me: string) => Promise<{ error: { message: string } | null }>,
  ): Promise<void> {
    const me = get().userId;
    if (!me) return fail('');
    set({ actionFriendshipId: id });
    try {
      const { error } = await run(me);
      if (!stillMine(me)) return;
      if (error) fail(error.message);
      await get().fetchFriendships(cloud, me, { silent: true });
    } finally {
      if (get().actionFriendshipId === id) set({ actionFriendshipId: null });
    }
  }

  return {
    ...EMPTY,

    beginSession(userId) {
      if (get().userId !== userId) set({ ...EMPTY, userId });
      else set({ badgeRaisedByLoad: false });
    },

    endSession() {
      set({
        onlineUsers: new Set(),
        presenceProfiles: new Map(),
        socialIncomingBadge: false,
        badgeRaisedByLoad: false,
      });
    },

    async runSearch(cloud, query, isCurrent) {
      const me = get().userId;
      if (!me) return;
      set({ searchLoading: true, searchError: null });
      const answer = await searchProfiles(cloud, query, me);
      if (!isCurrent() || !stillMine(me)) return;
      if (answer.error) {
        set({ searchResults: [], searchLoading: false, searchError: answer.error.message });
        return;
      }
      set({ searchResults: answer.data, searchLoading: false });
    },

    clearSearch: () => set({ searchResults: [], searchLoading: false, searchError: null }),

    async fetchFriendships(cloud, userId, opts = {}) {
      if (!opts.silent) set({ friendshipsLoading: true });
      const rows = await fetchFriendshipRows(cloud, userId);
      if (!stillMine(userId)) return;
      if (rows.error) {
        set({ friendships: [], friendshipsLoading: false, friendshipsError: rows.error.message });
        return;
      }
      const peerIds = [...new Set(rows.data.map((r) => peerIdOf(r, userId)))];
      const profiles = await fetchProfiles(cloud, peerIds);
      if (!stillMine(userId)) return;
      if (profiles.error)
        console.warn(
          '[social] no se pudieron leer los perfiles de amigos:',
          profiles.error.message,
        );
      const byId = new Map((profiles.data ?? []).map((p) => [p.id, p]));
      const friendships: Friendship[] = rows.data.map((row) => {
        const peerId = peerIdOf(row, userId);
        const profile = byId.get(peerId);
        return {
          ...row,
          peer: profile
            ? { id: peerId, username: profile.username, avatar_url: profile.avatar_url }
            : { id: peerId },
        };
      });
      const raise =
        !opts.silent &&
        !get().badgeRaisedByLoad &&
        incomingRequests(friendships, userId).length > 0;
      set({
        friendships,
        friendshipsLoading: false,
        friendshipsError: null,
        ...(raise ? { socialIncomingBadge: true, badgeRaisedByLoad: true } : {}),
      });
    },

    async sendRequest(cloud, result) {
      if (!result.accept_friend_requests) {
        set({ blockedName: result.username.trim() || '—' });
        return;
      }
      const { data } = await cloud.auth.getSession();
      const me = data.session?.user.id ?? null;
      if (!me || !stillMine(me)) return fail('no_session');
      if (me === result.id) return fail('self');
      if (get().actionFriendshipId !== null) return;
      set({ actionFriendshipId: SENDING });
      try {
        const answer = await insertFriendRequest(cloud, me, result.id);
        if (!stillMine(me)) return;
        if (answer.error) {
          if (isBlockedRequestError(answer.error.message))
            set({ blockedName: result.username.trim() || '—' });
          else fail(answer.error.message);
          return;
        }
        // The addressee's notice is left by the server with the row itself.
        await get().fetchFriendships(cloud, me, { silent: true });
      } finally {
        if (get().actionFriendshipId === SENDING) set({ actionFriendshipId: null });
      }
    },

    answerRequest(cloud, id, accept) {
      return act(cloud, id, async () => {
        const row = await readFriendship(cloud, id);
        if (row.error) return row;
        if (!row.data) return { error: { message: 'not_found' } };
        return accept ? acceptFriendship(cloud, id) : deleteFriendship(cloud, id);
      });
    },

    removeFriend(cloud, id) {
      return act(cloud, id, async () => {
        const row = await readFriendship(cloud, id);
        if (row.error) return row;
        if (!row.data) return { error: { message: 'not_found' } };
        return deleteFriendship(cloud, id);
      });
    },

    setOnline: (keys) => set({ onlineUsers: new Set(keys) }),

    setPresenceProfiles(profiles) {
      const next = new Map(get().presenceProfiles);
      for (const p of profiles) next.set(p.id, { username: p.username, avatar_url: p.avatar_url });
      set({ presenceProfiles: next });
    },

    raiseBadge: () => set({ socialIncomingBadge: true }),
    clearBadge: () => set({ socialIncomingBadge: false }),
    closeBlocked: () => set({ blockedName: null }),
    reset: () => set({ ...EMPTY, onlineUsers: new Set(), presenceProfiles: new Map() }),
  };
});

/** A peer's name and picture, the presence profile first (it follows renames live). */
export function displayedPeer(
  peer: { id: string; username?: string; avatar_url?: string | null },
  presence: ReadonlyMap<string, PresenceProfile>,
): { name: string; avatar: string | null } {
  const live = presence.get(peer.id);
  const name = live?.username.trim() || peer.username?.trim() || '';
  const avatar = live?.avatar_url || peer.avatar_url || null;
  return { name, avatar };
}
