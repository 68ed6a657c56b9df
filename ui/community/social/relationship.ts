/**
 * Friendship rows as the interface reads them: who the other party is, and
 * what the writer's relationship with someone is, from the rows that join them.
 */

export type FriendshipStatus = 'pending' | 'accepted';

export interface Peer {
  id: string;
  username?: string;
  avatar_url?: string | null;
}

export interface FriendshipRow {
  id: string;
  requester_id: string;
  addressee_id: string;
  status: FriendshipStatus;
}

export interface Friendship extends FriendshipRow {
  peer: Peer;
}

export type Relationship = 'none' | 'outgoing' | 'incoming' | 'friends';

const idText = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';

/** A row from the cloud, or null when it lacks its ids or has a status we do not know. */
export function toFriendshipRow(raw: unknown): FriendshipRow | null {
  if (typeof raw !== 'object' || raw === null) return null;
  const r = raw as Record<string, unknown>;
  const row = {
    id: idText(r.id),
    requester_id: idText(r.requester_id),
    addressee_id: idText(r.addressee_id),
    status: r.status,
  };
  if (!row.id || !row.requester_id || !row.addressee_id) return null;
  if (row.status !== 'pending' && row.status !== 'accepted') return null;
  return row as FriendshipRow;
}

/** The other party of a row, seen from `me`. */
export function peerIdOf(row: FriendshipRow, me: string): string {
  return row.requester_id === me ? row.addressee_id : row.requester_id;
}

/** The relationship from the first row that joins the two writers. */
export function relationshipWith(
  rows: readonly FriendshipRow[],
  me: string,
  other: string,
): Relationship {
  const row = rows.find(
    (r) =>
      (r.requester_id === me && r.addressee_id === other) ||
      (r.addressee_id === me && r.requester_id === other),
  );
  if (!row) return 'none';
  if (row.status === 'accepted') return 'friends';
  return row.addressee_id === me ? 'incoming' : 'outgoing';
}

/** The label key of a search result's button for each relationship. */
export const RELATIONSHIP_BUTTON_KEYS: Record<Relationship, string> = {
  none: 'settings.social.add',
  outgoing: 'settings.social.btn_pending_sent',
  incoming: 'settings.social.btn_incoming',
  friends: 'settings.social.btn_friends',
};

/** Requests waiting for the writer's answer; their own outgoing ones are not listed. */
export function incomingRequests<T extends FriendshipRow>(rows: readonly T[], me: string): T[] {
  return rows.filter((r) => r.status === 'pending' && r.addressee_id === me);
}

export function acceptedFriendships<T extends FriendshipRow>(rows: readonly T[]): T[] {
  return rows.filter((r) => r.status === 'accepted');
}

/** The initial shown instead of a missing picture: first letter in capitals, "?" without a name. */
export function initialOf(name: string | null | undefined): string {
  const trimmed = (name ?? '').trim();
  const first = [...trimmed][0];
  return first === undefined ? '?' : first.toUpperCase();
}
