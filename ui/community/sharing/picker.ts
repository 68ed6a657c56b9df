/** Who the owner may invite: accepted friends who are not members yet, by name. */

export interface FriendChoice {
  id: string;
  username: string;
  avatar_url: string | null;
}

export function invitableFriends(
  friends: readonly FriendChoice[],
  memberIds: readonly string[],
  me: string,
  locale: string,
): FriendChoice[] {
  const members = new Set(memberIds);
  const seen = new Set<string>();
  const collator = new Intl.Collator(locale, { sensitivity: 'accent' });
  const key = (f: FriendChoice) => f.username.trim() || f.id;
  return friends
    .filter((f) => {
      if (f.id === me || members.has(f.id) || seen.has(f.id)) return false;
      seen.add(f.id);
      return true;
    })
    .sort((a, b) => collator.compare(key(a), key(b)));
}
