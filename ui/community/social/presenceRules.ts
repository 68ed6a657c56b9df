/**
 * Reading the presence channel's state: who is there, and which of them
 * announced a new name or picture since the last look (their stored profile
 * is then read again; what a client announces is never shown as such).
 */

export interface Announcement {
  username: string;
  avatar_url: string;
}

type PresenceState = Record<string, readonly Record<string, unknown>[]>;

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');

/**
 * For each key: scanning its announcements from the newest, the first
 * non-empty name and the first non-empty picture.
 */
export function latestAnnouncements(state: PresenceState): Map<string, Announcement> {
  const result = new Map<string, Announcement>();
  for (const [key, metas] of Object.entries(state)) {
    let username = '';
    let avatar = '';
    for (const meta of [...metas].reverse()) {
      if (!username) username = text(meta.username);
      if (!avatar) avatar = text(meta.avatar_url);
    }
    result.set(key, { username, avatar_url: avatar });
  }
  return result;
}

/** Keys that are new or whose announcement changed since `seen`. */
export function changedKeys(
  now: ReadonlyMap<string, Announcement>,
  seen: ReadonlyMap<string, Announcement>,
): string[] {
  const changed: string[] = [];
  for (const [key, a] of now) {
    const before = seen.get(key);
    if (!before || before.username !== a.username || before.avatar_url !== a.avatar_url)
      changed.push(key);
  }
  return changed;
}
