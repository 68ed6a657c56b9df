/** The cloud calls of project memberships. */
import type { SupabaseClient } from '@supabase/supabase-js';
import type { MemberRole } from './roles';

export interface Member {
  id: string;
  project_id: string;
  user_id: string;
  role: string;
  username: string | null;
  avatar_url: string | null;
}

export interface Failure {
  message: string;
  code?: string;
}

const idText = (value: unknown): string =>
  typeof value === 'string' ? value : typeof value === 'number' ? String(value) : '';
const optional = (value: unknown): string | null =>
  typeof value === 'string' && value.trim() !== '' ? value : null;

function failureOf(error: unknown): Failure {
  const e = (typeof error === 'object' && error !== null ? error : {}) as {
    message?: unknown;
    code?: unknown;
  };
  return {
    message: typeof e.message === 'string' ? e.message : String(error ?? ''),
    code: typeof e.code === 'string' ? e.code : undefined,
  };
}

export async function fetchMembers(
  cloud: SupabaseClient,
  projectId: string,
): Promise<{ members: Member[]; error: Failure | null }> {
  try {
    const { data, error } = await cloud
      .from('project_members')
      .select('id, project_id, user_id, role')
      .eq('project_id', projectId);
    if (error) return { members: [], error: failureOf(error) };
    const rows = (Array.isArray(data) ? data : []) as Record<string, unknown>[];
    const ids = [...new Set(rows.map((r) => idText(r.user_id)).filter((id) => id !== ''))];
    const profiles = new Map<string, Record<string, unknown>>();
    if (ids.length > 0) {
      const answer = await cloud.from('profiles').select('id, username, avatar_url').in('id', ids);
      if (answer.error)
        console.warn('[collaborators] no se pudieron leer los perfiles:', answer.error.message);
      for (const p of (answer.data ?? []) as Record<string, unknown>[])
        profiles.set(idText(p.id), p);
    }
    const members = rows.map((r) => {
      const profile = profiles.get(idText(r.user_id));
      return {
        id: idText(r.id),
        project_id: idText(r.project_id),
        user_id: idText(r.user_id),
        role: typeof r.role === 'string' ? r.role : '',
        username: optional(profile?.username),
        avatar_url: optional(profile?.avatar_url),
      };
    });
    return { members, error: null };
  } catch (error) {
    return { members: [], error: failureOf(error) };
  }
}

export async function insertMember(
  cloud: SupabaseClient,
  projectId: string,
  userId: string,
  role: MemberRole,
): Promise<Failure | null> {
  try {
    const { error } = await cloud
      .from('project_members')
      .insert({ project_id: projectId, user_id: userId, role });
    return error ? failureOf(error) : null;
  } catch (error) {
    return failureOf(error);
  }
}

/** A change the rules did not let through touches no row: that is a failure, not a success. */
async function changeOne(
  run: () => PromiseLike<{ data: unknown; error: unknown }>,
): Promise<Failure | null> {
  try {
    const { data, error } = await run();
    if (error) return failureOf(error);
    return Array.isArray(data) && data.length > 0 ? null : { message: 'no row changed' };
  } catch (error) {
    return failureOf(error);
  }
}

export function updateMemberRole(
  cloud: SupabaseClient,
  id: string,
  role: MemberRole,
): Promise<Failure | null> {
  return changeOne(() => cloud.from('project_members').update({ role }).eq('id', id).select('id'));
}

export function deleteMember(cloud: SupabaseClient, id: string): Promise<Failure | null> {
  return changeOne(() => cloud.from('project_members').delete().eq('id', id).select('id'));
}
