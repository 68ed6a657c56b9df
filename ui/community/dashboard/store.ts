/**
 * The project catalogue: the writer's own projects and those shared with them.
 * It outlives the dashboard screen because the workspace gate, the canvas and
 * the membership feed read it too.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { create } from 'zustand';
import { fetchOwnedProjects, fetchSharedProjects } from '../../manuscript/records';
import {
  toProjectSummary,
  toSharedSummary,
  type ProjectSummary,
  type SharedProjectSummary,
} from './catalogue';

interface CatalogueState {
  ownedProjects: ProjectSummary[];
  sharedProjects: SharedProjectSummary[];
  loading: boolean;
  projectsCatalogReady: boolean;
  fetchError: string | null;
  sharedFetchError: string | null;
  /** The writer whose catalogue is loaded or loading. */
  userId: string | null;
  fetchProjects(cloud: SupabaseClient, userId: string): Promise<void>;
  removeSharedProject(projectId: string): void;
  reset(): void;
}

const EMPTY = {
  ownedProjects: [],
  sharedProjects: [],
  loading: false,
  projectsCatalogReady: false,
  fetchError: null,
  sharedFetchError: null,
  userId: null,
};

/** Each load gets a number; only the newest one may publish. */
let loadSequence = 0;

export const useProjectCatalogue = create<CatalogueState>((set, get) => ({
  ...EMPTY,
  async fetchProjects(cloud, userId) {
    const load = ++loadSequence;
    const current = () => load === loadSequence && get().userId === userId;
    // Another writer's lists must never show, not even for the length of a load.
    if (get().userId !== userId) set({ ...EMPTY, userId });
    set({ loading: true, fetchError: null, sharedFetchError: null });
    try {
      const [owned, shared] = await Promise.all([
        fetchOwnedProjects(cloud, userId),
        fetchSharedProjects(cloud, userId),
      ]);
      if (!current()) return;
      if (owned.error) {
        set({
          ownedProjects: [],
          sharedProjects: [],
          loading: false,
          projectsCatalogReady: true,
          fetchError: owned.error.message,
        });
        return;
      }
      const ownedProjects = owned.data.map(toProjectSummary);
      let sharedProjects: SharedProjectSummary[] = [];
      let sharedFetchError: string | null = null;
      if (shared.error) {
        sharedFetchError = shared.error.message;
        console.warn(
          '[dashboard] no se pudieron cargar los proyectos compartidos:',
          shared.error.message,
        );
      } else {
        const ownedIds = new Set(ownedProjects.map((p) => p.id));
        const rows = shared.data.filter((row) => !ownedIds.has(toProjectSummary(row).id));
        const ownerIds = [
          ...new Set(rows.map((row) => toProjectSummary(row).user_id).filter((id) => id !== '')),
        ];
        const owners = new Map<string, { avatar_url: unknown; username: unknown }>();
        if (ownerIds.length > 0) {
          const answer = await cloud
            .from('profiles')
            .select('id, avatar_url, username')
            .in('id', ownerIds);
          if (answer.error)
            console.warn('[dashboard] no se pudieron cargar los autores:', answer.error.message);
          for (const p of (answer.data ?? []) as Record<string, unknown>[])
            owners.set(String(p.id), { avatar_url: p.avatar_url, username: p.username });
        }
        if (!current()) return;
        sharedProjects = rows.map((row) => toSharedSummary(row, userId, owners));
      }
      set({
        ownedProjects,
        sharedProjects,
        sharedFetchError,
        loading: false,
        projectsCatalogReady: true,
        fetchError: null,
      });
    } catch (error) {
      if (!current()) return;
      const message =
        error instanceof Error && error.message
          ? error.message
          : 'Error inesperado al cargar proyectos';
      set({
        ownedProjects: [],
        sharedProjects: [],
        loading: false,
        projectsCatalogReady: true,
        fetchError: message,
      });
    }
  },
  removeSharedProject: (projectId) =>
    set((s) => ({ sharedProjects: s.sharedProjects.filter((p) => p.id !== projectId) })),
  reset() {
    loadSequence++;
    set({ ...EMPTY });
  },
}));
