import { describe, expect, it } from 'vitest';
import {
  incomingRequests,
  initialOf,
  peerIdOf,
  relationshipWith,
  toFriendshipRow,
  type FriendshipRow,
} from './relationship';

const row = (
  id: string,
  requester_id: string,
  addressee_id: string,
  status: FriendshipRow['status'],
): FriendshipRow => ({ id, requester_id, addressee_id, status });

describe('relationship with another writer', () => {
  const rows = [
    row('1', 'me', 'ana', 'pending'),
    row('2', 'bo', 'me', 'pending'),
    row('3', 'me', 'cy', 'accepted'),
    row('4', 'di', 'me', 'accepted'),
    // Rows between two other writers never count for me.
    row('5', 'ana', 'eve', 'accepted'),
  ];
  it.each([
    ['ana', 'outgoing'],
    ['bo', 'incoming'],
    ['cy', 'friends'],
    ['di', 'friends'],
    ['eve', 'none'],
    ['me', 'none'],
  ])('with %s is %s', (other, expected) => {
    expect(relationshipWith(rows, 'me', other)).toBe(expected);
  });

  it('the first row that joins the two decides', () => {
    const twice = [row('1', 'ana', 'me', 'pending'), row('2', 'me', 'ana', 'accepted')];
    expect(relationshipWith(twice, 'me', 'ana')).toBe('incoming');
  });

  it('lists only requests waiting for my answer', () => {
    expect(incomingRequests(rows, 'me').map((r) => r.id)).toEqual(['2']);
  });

  it('names the other party from either side', () => {
    expect(peerIdOf(rows[0]!, 'me')).toBe('ana');
    expect(peerIdOf(rows[1]!, 'me')).toBe('bo');
  });
});

describe('rows from the cloud', () => {
  it.each([
    [{ id: 1, requester_id: 'a', addressee_id: 'b', status: 'pending' }, '1'],
    [{ id: 'x', requester_id: 'a', addressee_id: 'b', status: 'declined' }, null],
    [{ id: 'x', requester_id: '', addressee_id: 'b', status: 'accepted' }, null],
    [null, null],
  ])('%j is kept as %s', (raw, id) => {
    expect(toFriendshipRow(raw)?.id ?? null).toBe(id);
  });
});

describe('initial of a name', () => {
  it.each([
    ['ana', 'A'],
    ['  élan ', 'É'],
    ['', '?'],
    [null, '?'],
    ['😀x', '😀'],
  ])('%j gives %s', (name, initial) => {
    expect(initialOf(name)).toBe(initial);
  });
});
