/**
 * Writing events as the interface holds them: rows from the cloud normalised
 * on arrival, so screens never meet a missing text or an unknown status.
 */
import { normaliseEventSettings, type EventSettings } from '../access';

export type EventStatus = 'active' | 'finished' | 'cancelled';

export interface EventRecord {
  id: string;
  name: string;
  description: string | null;
  cover_url: string | null;
  creator_id: string;
  status: EventStatus;
  is_public: boolean;
  /** Whether a password protects the event; the password itself never reaches a client. */
  hasPassword: boolean;
  start_date: string | null;
  end_date: string | null;
  settings: EventSettings;
  /** The event's projects this writer may see (own, shared, or all for organisers). */
  projectIds: string[];
  hostIds: string[];
}

/** A card of the event's gallery: only what the card shows. */
export interface GalleryCard {
  id: string;
  user_id: string;
  title: string;
  description: string | null;
  genre: string | null;
  cover_url: string | null;
  cover_position: number | null;
  created_at: string;
  updated_at: string | null;
  ownerUsername: string | null;
  ownerAvatarUrl: string | null;
}

/** A writer as the event screens show them. */
export interface PersonChip {
  id: string;
  username: string | null;
  avatarUrl: string | null;
}

/** Every column a client may read; the password is not among them. */
export const EVENT_COLUMNS =
  'id, name, description, cover_url, creator_id, status, is_public, has_password, start_date, end_date, settings';

type Row = Record<string, unknown>;

function text(value: unknown): string {
  return typeof value === 'string'
    ? value
    : value === null || value === undefined
      ? ''
      : String(value);
}

function optionalText(value: unknown): string | null {
  const t = text(value).trim();
  return t === '' ? null : t;
}

/** "canceled" is how older rows spell it; anything unknown counts as running. */
export function eventStatusOf(value: unknown): EventStatus {
  const status = text(value).trim().toLowerCase();
  if (status === 'finished') return 'finished';
  if (status === 'cancelled' || status === 'canceled') return 'cancelled';
  return 'active';
}

function idsOf(value: unknown, column: string): string[] {
  if (!Array.isArray(value)) return [];
  return value.flatMap((item) => {
    const id = item && typeof item === 'object' ? (item as Row)[column] : undefined;
    return id === undefined || id === null ? [] : [String(id)];
  });
}

export function toEventRecord(row: Row): EventRecord {
  return {
    id: text(row.id),
    name: text(row.name),
    description: optionalText(row.description),
    cover_url: optionalText(row.cover_url),
    creator_id: text(row.creator_id),
    status: eventStatusOf(row.status),
    is_public: row.is_public === true,
    hasPassword: row.has_password === true,
    start_date: optionalText(row.start_date),
    end_date: optionalText(row.end_date),
    settings: normaliseEventSettings(row.settings),
    projectIds: idsOf(row.projects, 'id'),
    hostIds: idsOf(row.event_hosts, 'user_id'),
  };
}

export function toGalleryCard(row: Row): GalleryCard {
  const position = row.cover_position;
  return {
    id: text(row.id),
    user_id: text(row.user_id),
    title: text(row.title),
    description: optionalText(row.description),
    genre: optionalText(row.genre),
    cover_url: optionalText(row.cover_url),
    cover_position: typeof position === 'number' ? position : null,
    created_at: text(row.created_at),
    updated_at: optionalText(row.updated_at),
    ownerUsername: optionalText(row.owner_username),
    ownerAvatarUrl: optionalText(row.owner_avatar_url),
  };
}

export function toPersonChip(row: Row): PersonChip {
  return {
    id: text(row.id),
    username: optionalText(row.username),
    avatarUrl: optionalText(row.avatar_url),
  };
}

/** Whether the writer organises the event: its creator or one of its co-hosts. */
export function isManager(event: Pick<EventRecord, 'creator_id' | 'hostIds'>, userId: string) {
  return event.creator_id === userId || event.hostIds.includes(userId);
}
