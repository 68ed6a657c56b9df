import { describe, expect, it } from 'vitest';
import { normaliseEventSettings } from '../access';
import type { EventRecord, GalleryCard, PersonChip } from './records';
import {
  canOpenEntry,
  cardDate,
  coHostCandidates,
  eventState,
  needsClosing,
  openGate,
  relativeTime,
  searchEvents,
  sortGallery,
} from './rules';

const ME = 'me';
const NOW = Date.parse('2026-06-10T12:00:00Z');
const PAST = '2026-06-01T00:00:00Z';
const SOON = '2026-06-13T12:00:00Z';

function event(extra: Partial<EventRecord> = {}): EventRecord {
  return {
    id: 'e1',
    name: 'Sprint',
    description: null,
    cover_url: null,
    creator_id: 'creator',
    status: 'active',
    is_public: true,
    hasPassword: false,
    start_date: null,
    end_date: null,
    settings: normaliseEventSettings({}),
    projectIds: [],
    hostIds: [],
    ...extra,
  };
}

describe('openGate', () => {
  it.each([
    ['the creator, with a password', { creator_id: ME, hasPassword: true }, 'open'],
    ['a co-host, with a password', { hostIds: ['x', ME], hasPassword: true }, 'open'],
    ['anyone, without a password', {}, 'open'],
    ['a writer with a project in it', { hasPassword: true, projectIds: ['p'] }, 'open'],
    ['a visitor of a protected event', { hasPassword: true }, 'password'],
  ] as [string, Partial<EventRecord>, string][])('%s → %s', (_label, extra, gate) => {
    expect(openGate(event(extra), ME)).toBe(gate);
  });
});

describe('eventState', () => {
  const cap = (n: unknown) => normaliseEventSettings({ max_projects_per_user: n });
  it.each([
    ['running, no dates', {}, 0, { kind: 'running', endsAt: null, limitReached: false }],
    [
      'running until soon',
      { end_date: SOON },
      0,
      { kind: 'running', endsAt: SOON, limitReached: false },
    ],
    [
      'cap 0 forbids every project',
      { settings: cap(0) },
      0,
      { kind: 'running', endsAt: null, limitReached: true },
    ],
    [
      'cap 2 with one own project',
      { settings: cap(2) },
      1,
      { kind: 'running', endsAt: null, limitReached: false },
    ],
    [
      'cap 2 with two own projects',
      { settings: cap(2) },
      2,
      { kind: 'running', endsAt: null, limitReached: true },
    ],
    ['not started yet', { start_date: SOON }, 0, { kind: 'waiting', startsAt: SOON }],
    [
      'started already',
      { start_date: PAST },
      0,
      { kind: 'running', endsAt: null, limitReached: false },
    ],
    ['past its end, still active', { end_date: PAST }, 0, { kind: 'ended', cancelled: false }],
    ['finished', { status: 'finished' }, 0, { kind: 'ended', cancelled: false }],
    ['cancelled', { status: 'cancelled', start_date: SOON }, 0, { kind: 'ended', cancelled: true }],
  ] as [string, Partial<EventRecord>, number, unknown][])('%s', (_label, extra, own, state) => {
    expect(eventState(event(extra), own, NOW)).toEqual(state);
  });

  it.each([
    [{ end_date: PAST }, true],
    [{ end_date: SOON }, false],
    [{}, false],
    [{ end_date: PAST, status: 'cancelled' }, false],
  ] as [Partial<EventRecord>, boolean][])('needsClosing %j → %s', (extra, expected) => {
    expect(needsClosing(event(extra), NOW)).toBe(expected);
  });
});

describe('cardDate', () => {
  it.each([
    [
      { end_date: SOON, start_date: PAST },
      { key: 'ends', date: SOON },
    ],
    [{ start_date: PAST }, null],
    [
      { status: 'finished', start_date: PAST, end_date: SOON },
      { key: 'starts', date: PAST },
    ],
    [{ status: 'cancelled' }, null],
  ] as [Partial<EventRecord>, unknown][])('%j → %j', (extra, expected) => {
    expect(cardDate(event(extra))).toEqual(expected);
  });
});

describe('searchEvents', () => {
  const list = [event({ name: 'Spring Sprint' }), event({ name: 'Autumn marathon' })];
  it.each([
    ['', ['Spring Sprint', 'Autumn marathon']],
    ['  SPRINT ', ['Spring Sprint']],
    ['a', ['Autumn marathon']],
    ['nothing', []],
  ])('%j', (query, names) => {
    expect(searchEvents(list, query).map((e) => e.name)).toEqual(names);
  });
});

describe('sortGallery', () => {
  const card = (id: string, user_id: string, created_at: string, updated_at: string | null) =>
    ({ id, user_id, created_at, updated_at }) as GalleryCard;
  it('puts the writer’s own projects first, then the latest edit (or creation) first', () => {
    const cards = [
      card('old-other', 'x', '2026-01-01T00:00:00Z', null),
      card('new-other', 'y', '2026-01-01T00:00:00Z', '2026-05-01T00:00:00Z'),
      card('mine-old', ME, '2026-01-02T00:00:00Z', null),
      card('created-late', 'z', '2026-04-01T00:00:00Z', null),
      card('mine-new', ME, '2026-01-01T00:00:00Z', '2026-03-01T00:00:00Z'),
    ];
    expect(sortGallery(cards, ME).map((c) => c.id)).toEqual([
      'mine-new',
      'mine-old',
      'new-other',
      'created-late',
      'old-other',
    ]);
  });
});

describe('coHostCandidates', () => {
  const person = (id: string, username: string | null): PersonChip => ({
    id,
    username,
    avatarUrl: null,
  });
  it('leaves out the writer, the creator and co-hosts, and sorts by name or id in any case', () => {
    const friends = [
      person('f3', 'zoe'),
      person(ME, 'me'),
      person('creator', 'boss'),
      person('host', 'helper'),
      person('b-id', null),
      person('f1', 'Ana'),
      person('f2', 'carla'),
    ];
    const picked = coHostCandidates(friends, ME, { creator_id: 'creator', hostIds: ['host'] });
    expect(picked.map((p) => p.id)).toEqual(['f1', 'b-id', 'f2', 'f3']);
  });
});

describe('relativeTime', () => {
  it.each([
    [SOON, 'en', 'in 3 days'],
    [SOON, 'es', 'dentro de 3 días'],
    ['2026-06-10T14:00:00Z', 'en', 'in 2 hours'],
    [PAST, 'en', '9 days ago'],
    ['not a date', 'en', ''],
  ])('%s in %s → %s', (target, locale, text) => {
    expect(relativeTime(target, NOW, locale)).toBe(text);
  });
});

describe('canOpenEntry', () => {
  const ev = { creator_id: 'creator', hostIds: ['host'] };
  it.each([
    ['its author', 'author', true],
    ['the creator', 'creator', true],
    ['a co-host', 'host', true],
    ['another participant', 'other', false],
  ])('%s → %s', (_label, who, allowed) => {
    expect(canOpenEntry({ user_id: 'author' }, ev, who)).toBe(allowed);
  });
});
