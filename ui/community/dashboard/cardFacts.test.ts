import { describe, expect, it } from 'vitest';
import { eventBadgeOf, formatCardDate, formatWordCount, roleKeyOf } from './cardFacts';

describe('card facts', () => {
  it.each([
    ['2026-03-04T17:05:00Z', 'en-US', /^Mar 4, 2026, \d{1,2}:05\s?[AP]M$/],
    ['2026-03-04T17:05:00Z', 'es-ES', /^4 mar 2026, \d{1,2}:05$/],
    ['not a date', 'en-US', /^not a date$/],
    ['', 'en-US', /^$/],
  ])('date %j in %s', (value, locale, shown) => {
    expect(formatCardDate(value, locale)).toMatch(shown);
  });

  it.each([
    [12480, 'en-US', '12,480'],
    [12480, 'es-ES', '12.480'],
    [0, 'es-ES', '0'],
  ])('%d words in %s read %s', (count, locale, shown) => {
    expect(formatWordCount(count, locale)).toBe(shown);
  });

  it.each([
    [undefined, null],
    [
      { name: 'NaNo', status: 'active' },
      { name: 'NaNo', tone: 'active', statusKey: 'dashboard.event_status_active' },
    ],
    [
      { name: '', status: 'finished' },
      { name: null, tone: 'finished', statusKey: 'dashboard.event_status_finished' },
    ],
    [
      { name: 'X', status: 'canceled' },
      { name: 'X', tone: 'cancelled', statusKey: 'dashboard.event_status_cancelled' },
    ],
    [
      { name: 'X', status: 'paused' },
      { name: 'X', tone: 'other', statusKey: 'dashboard.event_status_other' },
    ],
  ])('event %j gives badge %j', (events, badge) => {
    expect(eventBadgeOf(events ? { events } : {})).toEqual(badge);
  });

  it.each([
    ['editor', 'dashboard.role_editor'],
    ['EDITOR', 'dashboard.role_editor'],
    [' Editor ', 'dashboard.role_editor'],
    ['reader', 'dashboard.role_reader'],
    ['viewer', 'dashboard.role_reader'],
    ['', 'dashboard.role_reader'],
  ])('role %j shows %s', (role, key) => {
    expect(roleKeyOf(role)).toBe(key);
  });
});
