/**
 * Everything the frame starts for one signed-in writer and stops when the
 * writer changes or leaves: the profile load, the two realtime feeds and, in
 * the desktop window, the route persistence on window changes.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { applyLiveLanguage, applyProfileLanguage } from '../i18n';
import { applyLiveAppearance, applyProfileAppearance, readProfileRow } from '../appearance';
import { forgetProjectRoute, isWorkspacePath, projectIdFromPath } from '../route-memory';
import { useProjectCatalogue } from '../../community/dashboard';
import { accessFromFacts } from '../../community/access';
import { fetchProjectAccess } from '../../manuscript/records';
import type { Navigator } from './authEvents';
import { useFrame } from './store';

/**
 * Reads the writer's profile row once and applies what it carries: the
 * appearance (theme, logo, chrome, menus) and the language. A server without
 * the appearance columns still gets asked for the language alone.
 */
export async function loadProfilePreferences(
  cloud: SupabaseClient,
  userId: string,
  isCurrent: () => boolean,
): Promise<void> {
  const read = await readProfileRow(cloud, userId);
  if (!isCurrent()) return;
  if (read.kind === 'failed') return;
  if (read.kind === 'row') {
    await Promise.all([
      applyProfileAppearance(cloud, userId, read.row, isCurrent),
      applyProfileLanguage(read.row, cloud, userId, isCurrent),
    ]);
    return;
  }
  const { data, error } = await cloud
    .from('user_profiles')
    .select('app_language')
    .eq('user_id', userId)
    .maybeSingle();
  if (!isCurrent()) return;
  if (error) {
    // An older server without the column keeps the local choices untouched.
    if (error.code !== '42703') console.warn('[profile] no se pudo leer el perfil:', error.message);
    return;
  }
  await applyProfileLanguage(
    (data as Record<string, unknown> | null) ?? null,
    cloud,
    userId,
    isCurrent,
  );
}

/** A change of the writer's own profile row, made on another machine or screen. */
export function applyProfileChange(row: Record<string, unknown>): void {
  applyLiveLanguage(row);
  applyLiveAppearance(row);
}

/** True when the path is the given project's workspace or any screen below it. */
export function isInsideProject(path: string, projectId: string): boolean {
  return isWorkspacePath(path) && projectIdFromPath(path) === projectId;
}

/** The writer lost access to a project: drop it, and leave it if it is open. */
export function handleMembershipRemoved(projectId: string, nav: Navigator): void {
  useProjectCatalogue.getState().removeSharedProject(projectId);
  forgetProjectRoute(projectId);
  if (isInsideProject(nav.path(), projectId)) {
    nav.go('/', { replace: true });
    useFrame.getState().showRemovedNotice('editor.kicked_from_project');
  }
}

function projectIdOf(record: unknown): string | null {
  if (typeof record !== 'object' || record === null) return null;
  const id = (record as Record<string, unknown>).project_id;
  return typeof id === 'string' || typeof id === 'number' ? String(id) : null;
}

/**
 * A deletion seen through row rules may carry only the row's key, not its
 * project. Then the open project, if any, is checked again: losing access to it
 * is handled like a named removal.
 */
async function recheckOpenProject(
  cloud: SupabaseClient,
  userId: string,
  nav: Navigator,
  isCurrent: () => boolean,
): Promise<void> {
  const projectId = projectIdFromPath(nav.path());
  if (projectId === null) return;
  const answer = await fetchProjectAccess(cloud, projectId);
  if (!isCurrent() || projectIdFromPath(nav.path()) !== projectId || answer.error) return;
  if (accessFromFacts(answer.data, userId).level === 'none')
    handleMembershipRemoved(projectId, nav);
}

/** Subscribes the two per-writer feeds; best effort, their status is ignored. */
export function subscribeWriterFeeds(
  cloud: SupabaseClient,
  userId: string,
  nav: Navigator,
): () => void {
  let live = true;
  const profile = cloud
    .channel('user-tier-changes')
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: 'user_profiles', filter: `user_id=eq.${userId}` },
      (payload) => {
        if (live && payload.new && typeof payload.new === 'object')
          applyProfileChange(payload.new as Record<string, unknown>);
      },
    )
    .subscribe();
  const memberships = cloud
    .channel('dashboard-invitations-channel')
    .on(
      'postgres_changes',
      { event: '*', schema: 'public', table: 'project_members', filter: `user_id=eq.${userId}` },
      (payload) => {
        if (!live) return;
        if (payload.eventType === 'DELETE') {
          const projectId = projectIdOf(payload.old);
          if (projectId !== null) handleMembershipRemoved(projectId, nav);
          else void recheckOpenProject(cloud, userId, nav, () => live);
        }
        void useProjectCatalogue.getState().fetchProjects(cloud, userId);
      },
    )
    .subscribe();
  return () => {
    live = false;
    void cloud.removeChannel(profile);
    void cloud.removeChannel(memberships);
  };
}
