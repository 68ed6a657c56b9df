import { describe, expect, it } from 'vitest';
import { changedKeys, latestAnnouncements } from './presenceRules';

describe('presence announcements', () => {
  it('take the newest non-empty name and picture of each key, separately', () => {
    const now = latestAnnouncements({
      ana: [
        { username: 'Ana', avatar_url: 'old.png' },
        { username: 'Ana Two', avatar_url: '' },
        { username: ' ', avatar_url: null },
      ],
      bo: [],
    });
    expect(now.get('ana')).toEqual({ username: 'Ana Two', avatar_url: 'old.png' });
    expect(now.get('bo')).toEqual({ username: '', avatar_url: '' });
  });

  it('name the keys that arrived or changed, not those that stayed the same', () => {
    const seen = new Map([
      ['ana', { username: 'Ana', avatar_url: '' }],
      ['bo', { username: 'Bo', avatar_url: 'b.png' }],
    ]);
    const now = new Map([
      ['ana', { username: 'Ana', avatar_url: '' }],
      ['bo', { username: 'Bo', avatar_url: 'b2.png' }],
      ['cy', { username: '', avatar_url: '' }],
    ]);
    expect(changedKeys(now, seen)).toEqual(['bo', 'cy']);
  });
});
