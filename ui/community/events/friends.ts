/**
 * Where the co-host picker finds the writer's accepted friends. The friends
 * feature owns that list; the events view is handed a function that reads it,
 * so it can be given another source where the friends feature is not running.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { listAcceptedFriends } from '../social';
import type { Answer } from './api';
import type { PersonChip } from './records';

export type FriendLister = (cloud: SupabaseClient, userId: string) => Promise<Answer<PersonChip[]>>;

/** The friends feature's list of accepted friends, as the picker shows them. */
export const acceptedFriends: FriendLister = async (cloud) => {
  try {
    const friends = await listAcceptedFriends(cloud);
    return {
      data: friends.map((friend) => ({
        id: friend.id,
        username: friend.displayName === '' ? null : friend.displayName,
        avatarUrl: friend.avatarUrl,
      })),
      error: null,
    };
  } catch (error) {
    return {
      data: null,
      error: { message: error instanceof Error ? error.message : String(error), code: '' },
    };
  }
};
