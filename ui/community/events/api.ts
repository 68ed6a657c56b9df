/**
 * The events feature's cloud calls. Each answers with data or an error
 * carrying the service's message and code; callers decide what to show.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import { COVERS_BUCKET } from '../dashboard/api';
import { eventCoverFileName } from './coverName';
import {
  EVENT_COLUMNS,
  toEventRecord,
  toGalleryCard,
  toPersonChip,
  type EventRecord,
  type EventStatus,
  type GalleryCard,
  type PersonChip,
} from './records';

export interface CloudFailure {
  message: string;
  code: string;
}

export type Answer<T> = { data: T; error: null } | { data: null; error: CloudFailure };

type RawError = { message?: unknown; code?: unknown } | null | undefined;

function failure(error: RawError): { data: null; error: CloudFailure } {
  return {
    data: null,
    error: {
      message: typeof error?.message === 'string' ? error.message : '',
      code: typeof error?.code === 'string' ? error.code : '',
    },
  };
}

function ok<T>(data: T): { data: T; error: null } {
  return { data, error: null };
}

/** A write the service accepted but that reached no row must not pass for a success. */
const nothingSaved = () =>
  failure({
    code: CLOUD_ERROR_CODES.nothingSaved,
    message: 'Nothing was changed: the event no longer exists or may not be changed.',
  });

const LIST_SELECT = `${EVENT_COLUMNS}, projects(id), event_hosts(user_id)`;
const DETAIL_SELECT = `${EVENT_COLUMNS}, event_hosts(user_id)`;

function rows(data: unknown): Record<string, unknown>[] {
  return Array.isArray(data) ? (data as Record<string, unknown>[]) : [];
}

export interface EventLists {
  explore: EventRecord[];
  mine: EventRecord[];
}

/**
 * The public, running events and the writer's own. "Own" takes in the events
 * the writer co-hosts too: a private event they help run is listed nowhere
 * else. The requests run together.
 */
export async function loadEventLists(
  cloud: SupabaseClient,
  userId: string,
): Promise<Answer<EventLists>> {
  const [explore, created, hosting] = await Promise.all([
    cloud.from('events').select(LIST_SELECT).eq('is_public', true).eq('status', 'active'),
    cloud.from('events').select(LIST_SELECT).eq('creator_id', userId),
    cloud.from('event_hosts').select('event_id').eq('user_id', userId),
  ]);
  if (explore.error) return failure(explore.error);
  if (created.error) return failure(created.error);
  if (hosting.error) return failure(hosting.error);
  const mine = rows(created.data).map(toEventRecord);
  const hostedIds = rows(hosting.data)
    .map((row) => String(row.event_id))
    .filter((id) => !mine.some((event) => event.id === id));
  if (hostedIds.length > 0) {
    const hosted = await cloud.from('events').select(LIST_SELECT).in('id', hostedIds);
    if (hosted.error) return failure(hosted.error);
    mine.push(...rows(hosted.data).map(toEventRecord));
  }
  return ok({ explore: rows(explore.data).map(toEventRecord), mine });
}

/** User names and avatars of the given writers; an empty list asks nothing. */
export async function loadPeople(
  cloud: SupabaseClient,
  ids: readonly string[],
): Promise<Answer<PersonChip[]>> {
  const distinct = [...new Set(ids)].filter((id) => id !== '');
  if (distinct.length === 0) return ok([]);
  const { data, error } = await cloud
    .from('profiles')
    .select('id, username, avatar_url')
    .in('id', distinct);
  if (error) return failure(error);
  return ok(rows(data).map(toPersonChip));
}

/** One event, or null when it does not exist or the writer may not see it. */
export async function loadEvent(
  cloud: SupabaseClient,
  eventId: string,
): Promise<Answer<EventRecord | null>> {
  const { data, error } = await cloud
    .from('events')
    .select(DETAIL_SELECT)
    .eq('id', eventId)
    .maybeSingle();
  if (error) return failure(error);
  return ok(data ? toEventRecord(data as Record<string, unknown>) : null);
}

/** The gallery's cards, newest first; empty for a writer who may not see them. */
export async function loadGallery(
  cloud: SupabaseClient,
  eventId: string,
): Promise<Answer<GalleryCard[]>> {
  const { data, error } = await cloud.rpc('event_gallery', { p_event_id: eventId });
  if (error) return failure(error);
  return ok(rows(data).map(toGalleryCard));
}

export type PasswordAnswer = 'match' | 'mismatch' | 'wait';

/** Marks the server's refusal to check while a writer's wait after wrong guesses runs. */
const PASSWORD_WAIT = /^event_password_wait\b/;

/** Asks the server whether the typed password opens the event; blanks around it do not count. */
export async function checkEventPassword(
  cloud: SupabaseClient,
  eventId: string,
  password: string,
): Promise<Answer<PasswordAnswer>> {
  const { data, error } = await cloud.rpc('check_event_password', {
    p_event_id: eventId,
    p_password: password.trim(),
  });
  if (error) {
    if (typeof error.message === 'string' && PASSWORD_WAIT.test(error.message)) return ok('wait');
    return failure(error);
  }
  return ok(data === true ? 'match' : 'mismatch');
}

/** The columns the event dialog writes. */
export interface EventFields {
  name: string;
  description: string | null;
  cover_url: string | null;
  is_public: boolean;
  start_date: string | null;
  end_date: string | null;
  settings: Record<string, boolean | number | null>;
  /** A new password, or null to keep (on edit) or have none (on create). */
  password: string | null;
}

export async function createEvent(
  cloud: SupabaseClient,
  userId: string,
  fields: EventFields,
): Promise<Answer<string>> {
  const { data, error } = await cloud
    .from('events')
    .insert({ ...fields, creator_id: userId })
    .select('id')
    .single();
  if (error) return failure(error);
  return ok(String((data as { id: unknown }).id));
}

/** Saves the dialog's fields; the password only when a new one was typed. */
export async function updateEvent(
  cloud: SupabaseClient,
  eventId: string,
  fields: EventFields,
): Promise<Answer<true>> {
  const { password, ...rest } = fields;
  const change = password === null ? rest : { ...rest, password };
  const { data, error } = await cloud.from('events').update(change).eq('id', eventId).select('id');
  if (error) return failure(error);
  return rows(data).length > 0 ? ok(true) : nothingSaved();
}

/** An organiser ends or cancels a running event. */
export async function setEventStatus(
  cloud: SupabaseClient,
  eventId: string,
  status: Exclude<EventStatus, 'active'>,
): Promise<Answer<true>> {
  const { data, error } = await cloud
    .from('events')
    .update({ status })
    .eq('id', eventId)
    .select('id');
  if (error) return failure(error);
  return rows(data).length > 0 ? ok(true) : nothingSaved();
}

/** Asks the server to close the event if its end date has passed; true when this call closed it. */
export async function endExpiredEvent(
  cloud: SupabaseClient,
  eventId: string,
): Promise<Answer<boolean>> {
  const { data, error } = await cloud.rpc('end_expired_event', { p_event_id: eventId });
  if (error) return failure(error);
  return ok(data === true);
}

export async function deleteEvent(cloud: SupabaseClient, eventId: string): Promise<Answer<true>> {
  const { data, error } = await cloud.from('events').delete().eq('id', eventId).select('id');
  if (error) return failure(error);
  return rows(data).length > 0 ? ok(true) : nothingSaved();
}

export async function addCoHost(
  cloud: SupabaseClient,
  eventId: string,
  userId: string,
): Promise<Answer<true>> {
  const { error } = await cloud.from('event_hosts').insert({ event_id: eventId, user_id: userId });
  return error ? failure(error) : ok(true);
}

export async function removeCoHost(
  cloud: SupabaseClient,
  eventId: string,
  userId: string,
): Promise<Answer<true>> {
  const { data, error } = await cloud
    .from('event_hosts')
    .delete()
    .eq('event_id', eventId)
    .eq('user_id', userId)
    .select('id');
  if (error) return failure(error);
  return rows(data).length > 0 ? ok(true) : nothingSaved();
}

export async function expelProject(
  cloud: SupabaseClient,
  projectId: string,
): Promise<Answer<true>> {
  const { error } = await cloud.rpc('expel_project_from_event', { p_project_id: projectId });
  return error ? failure(error) : ok(true);
}

/** Stores an event cover and answers with its public address. */
export async function uploadEventCover(
  cloud: SupabaseClient,
  file: File,
  nowMs: number,
): Promise<Answer<string>> {
  const name = eventCoverFileName(file.name, nowMs);
  const bucket = cloud.storage.from(COVERS_BUCKET);
  const { error } = await bucket.upload(name, file, {
    contentType: file.type || undefined,
    upsert: false,
  });
  if (error) return failure({ message: error.message, code: '' });
  return ok(bucket.getPublicUrl(name).data.publicUrl);
}
