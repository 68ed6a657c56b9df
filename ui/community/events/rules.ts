/**
 * The events view's rules, apart from any screen: who is let straight into an
 * event, what the state block says, how the lists are searched and how the
 * gallery and the co-host picker are ordered.
 */
import { isEventEnded } from '../access';
import { isManager, type EventRecord, type GalleryCard, type PersonChip } from './records';

export type Gate = 'open' | 'password';

/**
 * Whether a card opens its event at once or asks for the password first.
 * Organisers and writers who already have a project in it (the list shows a
 * writer only the projects they may see) go straight in, as does anyone for
 * an event without a password.
 */
export function openGate(
  event: Pick<EventRecord, 'creator_id' | 'hostIds' | 'hasPassword' | 'projectIds'>,
  userId: string,
): Gate {
  if (isManager(event, userId)) return 'open';
  if (!event.hasPassword) return 'open';
  if (event.projectIds.length > 0) return 'open';
  return 'password';
}

/** The explorer's search: names containing the trimmed query, in any letter case. */
export function searchEvents<T extends Pick<EventRecord, 'name'>>(events: T[], query: string): T[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return events;
  return events.filter((event) => event.name.toLowerCase().includes(needle));
}

function instant(value: string | null): number | null {
  if (!value) return null;
  const ms = Date.parse(value);
  return Number.isNaN(ms) ? null : ms;
}

export type EventState =
  | { kind: 'waiting'; startsAt: string }
  | { kind: 'ended'; cancelled: boolean }
  | { kind: 'running'; endsAt: string | null; limitReached: boolean };

/** What the detail view's state block shows, by time and status. */
export function eventState(
  event: Pick<EventRecord, 'status' | 'start_date' | 'end_date' | 'settings'>,
  ownProjects: number,
  now: number,
): EventState {
  if (isEventEnded(event.status, event.end_date, now)) {
    return { kind: 'ended', cancelled: event.status === 'cancelled' };
  }
  const start = instant(event.start_date);
  if (start !== null && start > now) return { kind: 'waiting', startsAt: event.start_date! };
  const cap = event.settings.max_projects_per_user;
  return {
    kind: 'running',
    endsAt: instant(event.end_date) === null ? null : event.end_date,
    limitReached: cap !== undefined && cap >= 0 && ownProjects >= cap,
  };
}

/** An active event whose end date has passed: the server is asked to close it. */
export function needsClosing(event: Pick<EventRecord, 'status' | 'end_date'>, now: number) {
  const end = instant(event.end_date);
  return event.status === 'active' && end !== null && end < now;
}

export type CardDate = { key: 'ends' | 'starts'; date: string } | null;

/** The date a card's overlay shows: when a running event ends, or when another one started. */
export function cardDate(event: Pick<EventRecord, 'status' | 'start_date' | 'end_date'>): CardDate {
  if (event.status === 'active')
    return event.end_date ? { key: 'ends', date: event.end_date } : null;
  return event.start_date ? { key: 'starts', date: event.start_date } : null;
}

/** The gallery: the writer's own projects first, then the most recently edited. */
export function sortGallery(cards: readonly GalleryCard[], userId: string): GalleryCard[] {
  const edited = (card: GalleryCard) => instant(card.updated_at ?? card.created_at) ?? 0;
  return [...cards].sort((a, b) => {
    const own = Number(b.user_id === userId) - Number(a.user_id === userId);
    return own !== 0 ? own : edited(b) - edited(a);
  });
}

/** Friends who could become co-hosts: not the writer, the creator or a co-host already; by name. */
export function coHostCandidates(
  friends: readonly PersonChip[],
  userId: string,
  event: Pick<EventRecord, 'creator_id' | 'hostIds'>,
): PersonChip[] {
  const taken = new Set([userId, event.creator_id, ...event.hostIds]);
  const key = (person: PersonChip) => (person.username ?? person.id).toLowerCase();
  return friends
    .filter((friend) => !taken.has(friend.id))
    .sort((a, b) => (key(a) < key(b) ? -1 : key(a) > key(b) ? 1 : 0));
}

const UNITS: [Intl.RelativeTimeFormatUnit, number][] = [
  ['year', 365 * 24 * 3600_000],
  ['month', 30 * 24 * 3600_000],
  ['day', 24 * 3600_000],
  ['hour', 3600_000],
  ['minute', 60_000],
];

/** "in 3 days", "en 2 horas": the distance from now to a moment in the writer's language. */
export function relativeTime(target: string, now: number, locale: string): string {
  const at = instant(target);
  if (at === null) return '';
  const diff = at - now;
  const format = new Intl.RelativeTimeFormat(locale, { numeric: 'auto' });
  for (const [unit, size] of UNITS) {
    if (Math.abs(diff) >= size) return format.format(Math.round(diff / size), unit);
  }
  return format.format(Math.round(diff / 1000), 'second');
}

/**
 * Whether a gallery card opens its project for this writer: its author does,
 * and so do the organisers (read-only, as observers). Anyone else is told why not.
 */
export function canOpenEntry(
  card: Pick<GalleryCard, 'user_id'>,
  event: Pick<EventRecord, 'creator_id' | 'hostIds'>,
  userId: string,
): boolean {
  return card.user_id === userId || isManager(event, userId);
}
