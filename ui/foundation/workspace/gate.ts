/**
 * The workspace gate: a project opens once the catalogue lists it or a direct
 * probe confirms the writer may read it (owner, member, or host of its event).
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { accessFromFacts, type AccessLevel } from '../../community/access';
import { fetchProjectAccess } from '../../manuscript/records';

export type GateStatus = 'pending' | 'ok' | 'no';

/**
 * A remembered project that the catalogue does not list yet (a restore right
 * after a reload, or an invitation that has just arrived) earns this many
 * catalogue reloads before the gate gives up and returns to the dashboard.
 */
export const MAX_CATALOGUE_RELOADS = 2;

export interface CatalogueView {
  loading: boolean;
  projectsCatalogReady: boolean;
  ownedProjects: readonly { id: string }[];
  sharedProjects: readonly { id: string }[];
}

/** What the catalogue alone says: still loading, listed, or "ask the cloud". */
export function catalogueVerdict(
  catalogue: CatalogueView,
  projectId: string,
): 'pending' | 'ok' | 'probe' {
  if (catalogue.loading || !catalogue.projectsCatalogReady) return 'pending';
  const listed = (p: { id: string }) => p.id === projectId;
  return catalogue.ownedProjects.some(listed) || catalogue.sharedProjects.some(listed)
    ? 'ok'
    : 'probe';
}

/** The direct probe; any failure or a missing row refuses. */
export async function probeAccess(
  cloud: SupabaseClient,
  projectId: string,
  userId: string,
): Promise<boolean> {
  try {
    const answer = await fetchProjectAccess(cloud, projectId, { withId: true });
    if (answer.error || !answer.data) return false;
    return accessFromFacts(answer.data, userId).level !== 'none';
  } catch {
    return false;
  }
}

/** After a refusal: reload the catalogue once more, or give up. */
export function afterRefusal(options: {
  everOpened: boolean;
  rememberedProjectId: string | null;
  projectId: string;
  reloadsDone: number;
}): 'stay' | 'reload' | 'leave' {
  if (options.everOpened) return 'stay';
  if (
    options.rememberedProjectId === options.projectId &&
    options.reloadsDone < MAX_CATALOGUE_RELOADS
  ) {
    return 'reload';
  }
  return 'leave';
}

/**
 * A resolved access level of "none" (the check failed or found no right)
 * closes the workspace, even one the catalogue let in a moment before.
 */
export function leaveForAccess(level: AccessLevel): boolean {
  return level === 'none';
}
