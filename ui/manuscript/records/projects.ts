// Every request the interface makes on `projects`. The dashboard, the canvas,
// the access rules, the export and the settings panel all come through here,
// so each keeps asking for exactly the columns it reads.

import type { SupabaseClient } from '@supabase/supabase-js';
import {
  failed,
  isObject,
  ok,
  readId,
  readList,
  readOne,
  readOptionalText,
  readText,
  updatedOne,
  type ClientError,
} from './answer';
import type {
  CanvasProject,
  CanvasProjectEvent,
  NewProject,
  ProjectAccessFacts,
  ProjectEdit,
  ProjectRow,
  RecordsResult,
} from './types';

const TABLE = 'projects';

function noData(answer: { error: ClientError | null }): RecordsResult<null> {
  return answer.error ? failed(answer.error) : ok(null);
}

function rowsOf(data: unknown): ProjectRow[] {
  return Array.isArray(data) ? data.filter(isObject) : [];
}

/** The instant written to `updated_at`: UTC ISO 8601 with milliseconds. */
export function editedNow(): string {
  return new Date().toISOString();
}

/** The writer's own projects with their event's name and status, newest first. */
export async function fetchOwnedProjects(
  client: SupabaseClient,
  userId: string,
): Promise<RecordsResult<ProjectRow[]>> {
  const answer = await client
    .from(TABLE)
    .select('*, events(name, status)')
    .eq('user_id', userId)
    .order('created_at', { ascending: false });
  return answer.error ? failed(answer.error) : ok(rowsOf(answer.data));
}

/**
 * Projects others share with the writer, newest first, each with its member
 * rows. Event projects are left out: they are reached through their event.
 */
export async function fetchSharedProjects(
  client: SupabaseClient,
  userId: string,
): Promise<RecordsResult<ProjectRow[]>> {
  const answer = await client
    .from(TABLE)
    .select('*, project_members!inner(*)')
    .eq('project_members.user_id', userId)
    .is('event_id', null)
    .order('created_at', { ascending: false });
  return answer.error ? failed(answer.error) : ok(rowsOf(answer.data));
}

/** Creates a project and gives back its id (null if the service returned none). */
export async function createProject(
  client: SupabaseClient,
  project: NewProject,
): Promise<RecordsResult<string | null>> {
  const values: NewProject = {
    title: project.title,
    description: project.description,
    genre: project.genre,
    cover_url: project.cover_url,
    cover_position: project.cover_position,
    user_id: project.user_id,
  };
  if (project.event_id !== undefined) values.event_id = project.event_id;
  const answer = await client.from(TABLE).insert(values).select('id').single();
  if (answer.error) return failed(answer.error);
  return ok(isObject(answer.data) ? readId(answer.data.id) : null);
}

/** Saves the card details of a project and moves it up the "last edited" order. */
export async function updateProject(
  client: SupabaseClient,
  projectId: string,
  edit: ProjectEdit,
): Promise<RecordsResult<null>> {
  const values: ProjectEdit & { updated_at: string } = {
    title: edit.title,
    description: edit.description,
    genre: edit.genre,
    cover_position: edit.cover_position,
    updated_at: editedNow(),
  };
  if (edit.cover_url !== undefined) values.cover_url = edit.cover_url;
  return updatedOne(
    await client.from(TABLE).update(values).eq('id', projectId).select('id').single(),
  );
}

export async function deleteProject(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<null>> {
  return noData(await client.from(TABLE).delete().eq('id', projectId));
}

function toCanvasEvent(value: unknown): CanvasProjectEvent | null {
  const event = readOne(value);
  if (!event) return null;
  return {
    name: readText(event.name),
    status: readOptionalText(event.status),
    settings: event.settings ?? null,
    start_date: readOptionalText(event.start_date),
    end_date: readOptionalText(event.end_date),
  };
}

/** A `projects` row read for the canvas as the record the canvas works with. */
export function toCanvasProject(row: unknown): CanvasProject | null {
  if (!isObject(row)) return null;
  const id = readId(row.id);
  if (id === null) return null;
  return {
    id,
    user_id: readId(row.user_id) ?? '',
    title: readText(row.title),
    notes: readText(row.notes),
    layout_settings: isObject(row.layout_settings) ? row.layout_settings : null,
    event_id: readId(row.event_id),
    event: toCanvasEvent(row.events),
  };
}

/** The project the canvas opens, with its event's settings, name, status and dates. */
export async function fetchProjectForCanvas(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<CanvasProject | null>> {
  const answer = await client
    .from(TABLE)
    .select('*, events(settings, name, status, start_date, end_date)')
    .eq('id', projectId)
    .maybeSingle();
  return answer.error ? failed(answer.error) : ok(toCanvasProject(answer.data));
}

const ACCESS_COLUMNS =
  'user_id, project_members(user_id, role), events(creator_id, event_hosts(user_id))';

/** The owner, members and event hosts of a project, as the access rules read them. */
export function toAccessFacts(row: unknown): ProjectAccessFacts | null {
  if (!isObject(row)) return null;
  const facts: ProjectAccessFacts = {
    user_id: readId(row.user_id) ?? '',
    members: readList(row.project_members).flatMap((member) => {
      const userId = readId(member.user_id);
      return userId === null ? [] : [{ user_id: userId, role: readText(member.role) }];
    }),
    event: null,
  };
  const id = readId(row.id);
  if (id !== null) facts.id = id;
  const event = readOne(row.events);
  if (event) {
    facts.event = {
      creator_id: readId(event.creator_id),
      host_ids: readList(event.event_hosts).flatMap((host) => {
        const userId = readId(host.user_id);
        return userId === null ? [] : [userId];
      }),
    };
  }
  return facts;
}

/**
 * Reads what decides the writer's access to a project. The workspace gate
 * also wants the id back (`withId`), everyone else only the facts.
 */
export async function fetchProjectAccess(
  client: SupabaseClient,
  projectId: string,
  options: { withId?: boolean } = {},
): Promise<RecordsResult<ProjectAccessFacts | null>> {
  const columns = options.withId ? `id, ${ACCESS_COLUMNS}` : ACCESS_COLUMNS;
  const answer = await client.from(TABLE).select(columns).eq('id', projectId).maybeSingle();
  return answer.error ? failed(answer.error) : ok(toAccessFacts(answer.data));
}

/** Touches `updated_at` so the project rises in the dashboard's "last edited" order. */
export async function markProjectEdited(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<null>> {
  return updatedOne(
    await client
      .from(TABLE)
      .update({ updated_at: editedNow() })
      .eq('id', projectId)
      .select('id')
      .single(),
  );
}

export async function saveProjectNotes(
  client: SupabaseClient,
  projectId: string,
  notes: string,
): Promise<RecordsResult<null>> {
  return updatedOne(
    await client.from(TABLE).update({ notes }).eq('id', projectId).select('id').single(),
  );
}

/** Stores the whole canvas panel layout object. */
export async function saveProjectLayout(
  client: SupabaseClient,
  projectId: string,
  layout: Record<string, unknown>,
): Promise<RecordsResult<null>> {
  return updatedOne(
    await client
      .from(TABLE)
      .update({ layout_settings: layout })
      .eq('id', projectId)
      .select('id')
      .single(),
  );
}

/** The project's title (empty text when it has none), or null when there is no such project. */
export async function fetchProjectTitle(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<string | null>> {
  const answer = await client.from(TABLE).select('title').eq('id', projectId).maybeSingle();
  if (answer.error) return failed(answer.error);
  return ok(isObject(answer.data) ? readText(answer.data.title) : null);
}

/** Owner and title, or null when there is no such project. */
export async function fetchProjectOwnerAndTitle(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<{ user_id: string; title: string } | null>> {
  const answer = await client
    .from(TABLE)
    .select('user_id, title')
    .eq('id', projectId)
    .maybeSingle();
  if (answer.error) return failed(answer.error);
  if (!isObject(answer.data)) return ok(null);
  return ok({ user_id: readId(answer.data.user_id) ?? '', title: readText(answer.data.title) });
}
