import { describe, expect, it } from 'vitest';
import { invitableFriends, type FriendChoice } from './picker';

const f = (id: string, username: string): FriendChoice => ({ id, username, avatar_url: null });

describe('friends the owner may invite', () => {
  it('leaves out members, the owner and repeats', () => {
    const friends = [f('a', 'Ana'), f('b', 'Bo'), f('me', 'Me'), f('a', 'Ana')];
    expect(invitableFriends(friends, ['b'], 'me', 'en-US').map((x) => x.id)).toEqual(['a']);
  });

  it('sorts by name ignoring letter case but not accents, by id without a name', () => {
    const friends = [f('1', 'zoe'), f('2', 'Émile'), f('3', 'emile'), f('4', ''), f('5', 'Ana')];
    expect(invitableFriends(friends, [], 'me', 'es-ES').map((x) => x.username || x.id)).toEqual([
      '4',
      'Ana',
      'emile',
      'Émile',
      'zoe',
    ]);
  });
});
