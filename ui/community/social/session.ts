/**
 * Everything social that runs while a writer is signed in: their presence on
 * the shared channel, their own notice channel, and their privacy preferences
 * following changes made on another device.
 */
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';
import { syncProfile } from '../../foundation/auth';
import { playChime } from '../../foundation/sound';
import { useNotificationPreferences } from '../settings/preferences';
import { fetchProfiles } from './api';
import { usePrivacy } from './privacy';
import { PRIVACY_SELECT, isMissingColumn } from './privacyRules';
import { changedKeys, latestAnnouncements, type Announcement } from './presenceRules';
import { useSocial } from './store';

export const PRESENCE_CHANNEL = 'social_presence';
export const noticeChannelOf = (userId: string) => `social-notices:${userId}`;

export type NoticeKind = 'incoming_request' | 'friendships_refresh';

/**
 * The kind of a notice row for `userId`, or null for a row addressed to
 * someone else or of a kind this build does not know.
 */
export function noticeKindOf(record: unknown, userId: string): NoticeKind | null {
  if (typeof record !== 'object' || record === null) return null;
  const { kind, recipient_id: recipient } = record as Record<string, unknown>;
  if (recipient !== userId) return null;
  return kind === 'incoming_request' || kind === 'friendships_refresh' ? kind : null;
}

/**
 * A notice only says "look again": the friendships are read from the server,
 * so a notice can never put anything on screen by itself.
 */
export function handleNotice(cloud: SupabaseClient, userId: string, kind: NoticeKind): void {
  const social = useSocial.getState();
  if (social.userId !== userId) return;
  void social.fetchFriendships(cloud, userId, { silent: true });
  if (kind === 'incoming_request') {
    social.raiseBadge();
    if (useNotificationPreferences.getState().notificationSoundsEnabled) playChime();
  }
}

/** The writer's name and picture for their own announcement. */
async function ownAnnouncement(cloud: SupabaseClient, userId: string): Promise<Announcement> {
  const { data } = await cloud.auth.getSession();
  const metaName = data.session?.user.user_metadata?.username;
  const stored = await fetchProfiles(cloud, [userId]);
  const profile = stored.data?.[0];
  return {
    username: profile?.username.trim() || (typeof metaName === 'string' ? metaName.trim() : ''),
    avatar_url: profile?.avatar_url ?? '',
  };
}

async function loadPreferences(cloud: SupabaseClient, userId: string, isCurrent: () => boolean) {
  try {
    const { data, error } = await cloud
      .from('user_profiles')
      .select(`accept_friend_requests, ${PRIVACY_SELECT}`)
      .eq('user_id', userId)
      .maybeSingle();
    if (!isCurrent()) return;
    if (error) {
      // An older server without these columns keeps the local values.
      if (!isMissingColumn(error))
        console.warn('[social] no se pudieron leer las preferencias:', error.message);
      return;
    }
    if (data) usePrivacy.getState().applyRow(data as Record<string, unknown>);
  } catch (error) {
    console.warn('[social] no se pudieron leer las preferencias:', error);
  }
}

/** Starts the writer's social session; the answer stops it. */
export function startSocialSession(cloud: SupabaseClient, userId: string): () => void {
  let live = true;
  const isCurrent = () => live;
  useSocial.getState().beginSession(userId);
  void loadPreferences(cloud, userId, isCurrent);
  void useSocial.getState().fetchFriendships(cloud, userId);

  // Presence: who is online comes from the channel; names and pictures from
  // the stored profiles, read again whenever someone announces a change.
  let seen = new Map<string, Announcement>();
  const presence: RealtimeChannel = cloud.channel(PRESENCE_CHANNEL, {
    config: { private: true, presence: { key: userId } },
  });
  const onPresence = () => {
    if (!live) return;
    const now = latestAnnouncements(
      presence.presenceState() as Record<string, Record<string, unknown>[]>,
    );
    useSocial.getState().setOnline(new Set(now.keys()));
    const changed = changedKeys(now, seen);
    seen = now;
    if (changed.length === 0) return;
    void fetchProfiles(cloud, changed).then((answer) => {
      if (!live) return;
      if (answer.error)
        console.warn('[presence] no se pudieron leer los perfiles:', answer.error.message);
      else useSocial.getState().setPresenceProfiles(answer.data);
    });
  };
  const announce = async () => {
    const me = await ownAnnouncement(cloud, userId);
    if (!live) return;
    const result = await presence.track({
      userId,
      username: me.username,
      avatar_url: me.avatar_url,
    });
    if (result !== 'ok') console.warn('[presence] no se pudo anunciar la presencia:', result);
  };
  presence
    .on('presence', { event: 'sync' }, onPresence)
    .on('presence', { event: 'join' }, onPresence)
    .on('presence', { event: 'leave' }, onPresence)
    .subscribe((status) => {
      if (status === 'SUBSCRIBED' && live) void announce().then(onPresence);
      else if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT')
        console.warn('[presence] canal no disponible:', status);
    });

  const notices = cloud
    .channel(noticeChannelOf(userId), { config: { private: true } })
    .on(
      'postgres_changes',
      {
        event: 'INSERT',
        schema: 'public',
        table: 'social_notices',
        filter: `recipient_id=eq.${userId}`,
      },
      (payload) => {
        const kind = noticeKindOf(payload.new, userId);
        if (live && kind) handleNotice(cloud, userId, kind);
      },
    )
    .subscribe((status) => {
      if (status === 'CHANNEL_ERROR' || status === 'TIMED_OUT')
        console.warn('[social] canal de avisos no disponible:', status);
    });

  const preferences = cloud
    .channel('social-preferences')
    .on(
      'postgres_changes',
      { event: 'UPDATE', schema: 'public', table: 'user_profiles', filter: `user_id=eq.${userId}` },
      (payload) => {
        if (live && payload.new && typeof payload.new === 'object')
          usePrivacy.getState().applyRow(payload.new as Record<string, unknown>);
      },
    )
    .subscribe();

  // A new name or picture reaches the public profile first, then friends hear
  // of it through a fresh announcement and read it from there.
  const { data: auth } = cloud.auth.onAuthStateChange((event, session) => {
    if (event !== 'USER_UPDATED' || !session || session.user.id !== userId) return;
    // Cloud calls wait until the client has finished handling its own event.
    const user = session.user;
    setTimeout(() => {
      if (live) void syncProfile(cloud, user).then(() => (live ? announce() : undefined));
    }, 0);
  });

  return () => {
    live = false;
    auth.subscription.unsubscribe();
    void cloud.removeChannel(presence);
    void cloud.removeChannel(notices);
    void cloud.removeChannel(preferences);
    useSocial.getState().endSession();
  };
}
