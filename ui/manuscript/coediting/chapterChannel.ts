// The live channel of a chapter, shared by every session of that chapter on
// one cloud client. The client keeps one channel per topic: asking for the
// topic again answers the channel already there, which takes no new
// listeners once joined. A chapter left and opened again at once (its last
// save still running), or opened in two places, must therefore share it.
import type { RealtimeChannel, SupabaseClient } from '@supabase/supabase-js';

/** What one session hears on the chapter's channel. */
export interface ChannelListener {
  /** A stored change of the chapter (the inserted row). */
  change(row: unknown): void;
  /** Another writer's caret and name, as they sent it. */
  awareness(payload: unknown): void;
  /** The channel is joined (again, after a lost connection): time to catch up. */
  joined(): void;
}

export interface ChannelMembership {
  /** Sends this writer's caret to the others. */
  sendAwareness(data: string): void;
  leave(): void;
}

interface Entry {
  listeners: Set<ChannelListener>;
  channel: RealtimeChannel | null;
  joined: boolean;
}

const channels = new WeakMap<SupabaseClient, Map<string, Entry>>();
/** Removals under way, per client and topic: a new channel waits until the old one is gone. */
const closing = new WeakMap<SupabaseClient, Map<string, Promise<unknown>>>();

function open(cloud: SupabaseClient, chapterId: string, topic: string, entry: Entry): void {
  entry.channel = cloud
    .channel(topic, { config: { private: true, broadcast: { self: false } } })
    .on(
      'postgres_changes',
      {
        event: 'INSERT',
        schema: 'public',
        table: 'chapter_updates',
        filter: `chapter_id=eq.${chapterId}`,
      },
      (payload) => entry.listeners.forEach((l) => l.change(payload.new)),
    )
    .on('broadcast', { event: 'awareness' }, ({ payload }) =>
      entry.listeners.forEach((l) => l.awareness(payload)),
    )
    .subscribe((status) => {
      entry.joined = status === 'SUBSCRIBED';
      if (entry.joined) entry.listeners.forEach((l) => l.joined());
    });
}

export function joinChapterChannel(
  cloud: SupabaseClient,
  chapterId: string,
  listener: ChannelListener,
): ChannelMembership {
  const topic = `chapter:${chapterId}`;
  let byTopic = channels.get(cloud);
  if (!byTopic) {
    byTopic = new Map();
    channels.set(cloud, byTopic);
  }
  let entry = byTopic.get(topic);
  if (!entry) {
    const fresh: Entry = { listeners: new Set(), channel: null, joined: false };
    entry = fresh;
    byTopic.set(topic, fresh);
    const removal = closing.get(cloud)?.get(topic);
    if (removal) {
      void removal.then(() => {
        if (byTopic.get(topic) === fresh && fresh.listeners.size > 0) {
          open(cloud, chapterId, topic, fresh);
        }
      });
    } else {
      open(cloud, chapterId, topic, fresh);
    }
  }
  const joined = entry;
  joined.listeners.add(listener);
  if (joined.joined) queueMicrotask(() => listener.joined());

  return {
    sendAwareness(data) {
      if (!joined.joined || !joined.channel) return;
      void joined.channel.send({ type: 'broadcast', event: 'awareness', payload: { data } });
    },
    leave() {
      if (!joined.listeners.delete(listener) || joined.listeners.size > 0) return;
      if (byTopic.get(topic) === joined) byTopic.delete(topic);
      const channel = joined.channel;
      joined.channel = null;
      joined.joined = false;
      if (!channel) return;
      let removals = closing.get(cloud);
      if (!removals) {
        removals = new Map();
        closing.set(cloud, removals);
      }
      const done = cloud
        .removeChannel(channel)
        .catch(() => undefined)
        .finally(() => {
          if (removals.get(topic) === done) removals.delete(topic);
        });
      removals.set(topic, done);
    },
  };
}
