import { cleanup, render, screen } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it } from 'vitest';
import { createTextService } from '../../../foundation/i18n';
import { normaliseEventSettings } from '../../access';
import type { EventRecord } from '../records';
import { EventCard } from './EventCard';

afterEach(cleanup);

// Midday, so the day is the same in every time zone the tests run in.
const END = '2026-07-01T12:00:00Z';

function event(extra: Partial<EventRecord>): EventRecord {
  return {
    id: 'e1',
    name: 'Night Sprint',
    description: null,
    cover_url: null,
    creator_id: 'c1',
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

function card(language: 'en' | 'es', record: EventRecord, creator: string | null = null) {
  render(
    <I18nextProvider i18n={createTextService(language)}>
      <EventCard
        event={record}
        creator={creator ? { id: 'c1', username: creator, avatarUrl: null } : null}
      />
    </I18nextProvider>,
  );
  return screen.getByRole('button');
}

describe('EventCard', () => {
  // Each language says the end date in its own words; the English card has no Spanish in it.
  it.each([
    ['en', /^Ends on Jul 1, 2026/, 'Active', 'Private'],
    ['es', /^Termina el 1 jul 2026/, 'Activo', 'Privado'],
  ] as const)(
    'in %s shows the end date, the status and the lock',
    (language, ends, status, lock) => {
      const el = card(language, event({ end_date: END, hasPassword: true }), 'ana');
      expect(el.querySelector('.project-card-dates')?.textContent).toMatch(ends);
      expect(el.textContent).not.toMatch(language === 'en' ? /Termina/ : /Ends on/);
      expect(el.querySelector('.event-status-pill')?.textContent).toBe(status);
      expect(el.querySelector('.event-private-pill')?.textContent).toBe(lock);
      expect(el.querySelector('.event-creator-name')?.textContent).toBe('ana');
    },
  );

  it('a closed event shows when it started; an unknown creator is the initial of "Creator"', () => {
    const el = card(
      'en',
      event({ status: 'cancelled', start_date: '2026-06-01T12:00:00Z', end_date: END }),
    );
    expect(el.querySelector('.project-card-dates')?.textContent).toMatch(/^Starts: Jun 1, 2026/);
    expect(el.querySelector('.event-status-pill')?.textContent).toBe('Cancelled');
    expect(el.querySelector('.event-private-pill')).toBeNull();
    expect(el.querySelector('.event-creator-chip')?.textContent).toBe('C');
    expect(el.querySelector('.project-card-description')?.textContent).toBe('No description.');
  });
});
