import { describe, expect, it } from 'vitest';
import { accessFromFacts, isEventEnded, normaliseEventSettings } from './rules';

const ME = 'u-me';

describe('access level', () => {
  const project = (facts: Partial<Parameters<typeof accessFromFacts>[0] & object>) => ({
    user_id: 'u-owner',
    members: [],
    event: null,
    ...facts,
  });
  it.each([
    {
      name: 'owner',
      facts: project({ user_id: ME }),
      expected: { level: 'owner', isEventObserver: false },
    },
    {
      name: 'member stored as lector',
      facts: project({ members: [{ user_id: ME, role: 'lector' }] }),
      expected: { level: 'viewer', isEventObserver: false },
    },
    {
      name: 'member stored as Reader',
      facts: project({ members: [{ user_id: ME, role: ' Reader ' }] }),
      expected: { level: 'viewer', isEventObserver: false },
    },
    {
      name: 'member stored as admin',
      facts: project({ members: [{ user_id: ME, role: 'admin' }] }),
      expected: { level: 'editor', isEventObserver: false },
    },
    {
      name: 'another member only',
      facts: project({ members: [{ user_id: 'u-x', role: 'editor' }] }),
      expected: { level: 'none', isEventObserver: false },
    },
    {
      name: 'event co-host',
      facts: project({ event: { creator_id: 'u-x', host_ids: [ME] } }),
      expected: { level: 'viewer', isEventObserver: true },
    },
    {
      name: 'event creator',
      facts: project({ event: { creator_id: ME, host_ids: [] } }),
      expected: { level: 'viewer', isEventObserver: true },
    },
    { name: 'missing project', facts: null, expected: { level: 'none', isEventObserver: false } },
  ])('$name', ({ facts, expected }) => {
    expect(accessFromFacts(facts, ME)).toEqual(expected);
  });
});

describe('event settings and the ended test', () => {
  it.each([
    [{ chapter_limit: '3' }, { chapter_limit: 3 }],
    [{ chapter_limit: 'abc' }, {}],
    [{ max_words: 5000, max_projects_per_user: null }, { max_words: 5000 }],
    [{ disable_wiki: 'true' }, {}],
  ])('%j reads as %j', (raw, limits) => {
    const flags = {
      disable_wiki: false,
      disable_blueprint: false,
      disable_name_generator: false,
      disable_height_comparator: false,
      disable_pomodoro: false,
    };
    expect(normaliseEventSettings(raw)).toEqual({ ...flags, ...limits });
  });

  const NOW = Date.parse('2026-06-01T00:00:00Z');
  it.each([
    [' Finished ', null, true],
    ['canceled', null, true],
    ['active', '2026-05-31T00:00:00Z', true],
    ['active', '2026-06-02T00:00:00Z', false],
    [null, 'not a date', false],
  ])('status %j ending %j is ended: %s', (status, end, expected) => {
    expect(isEventEnded(status, end, NOW)).toBe(expected);
  });
});
