/**
 * The open project's access level and event context. Both are resolved again
 * whenever the project or the writer changes; an answer that arrives for a
 * project that is no longer open is dropped.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { create } from 'zustand';
import { fetchProjectAccess } from '../../manuscript/records';
import { useProjectCatalogue } from '../dashboard/store';
import { membershipRoleChanged } from './liveRole';
import {
  accessFromFacts,
  normaliseEventSettings,
  type AccessLevel,
  type EventSettings,
} from './rules';

interface AccessState {
  projectId: string | null;
  userId: string | null;
  level: AccessLevel;
  isEventObserver: boolean;
  /** Resolves the writer's access; without a project or writer nothing is restricted. */
  resolve(cloud: SupabaseClient, projectId: string | null, userId: string | null): Promise<void>;
  /**
   * Reads the open project's access again without passing through `loading`
   * (which would let a demoted writer type for the length of the request).
   * A failed read keeps the level it had.
   */
  refresh(): Promise<void>;
  clear(): void;
}

/** The client of the last resolution, for the re-reads a membership change asks for. */
let lastCloud: SupabaseClient | null = null;

export const useProjectAccess = create<AccessState>((set, get) => ({
  projectId: null,
  userId: null,
  level: 'owner',
  isEventObserver: false,
  async resolve(cloud, projectId, userId) {
    lastCloud = cloud;
    if (!projectId || !userId) {
      set({ projectId, userId, level: 'owner', isEventObserver: false });
      return;
    }
    set({ projectId, userId, level: 'loading', isEventObserver: false });
    let next: { level: AccessLevel; isEventObserver: boolean };
    try {
      const answer = await fetchProjectAccess(cloud, projectId);
      next = answer.error
        ? { level: 'none', isEventObserver: false }
        : accessFromFacts(answer.data, userId);
    } catch {
      next = { level: 'none', isEventObserver: false };
    }
    if (get().projectId !== projectId || get().userId !== userId) return;
    set(next);
  },
  async refresh() {
    const { projectId, userId, level } = get();
    const cloud = lastCloud;
    if (!cloud || !projectId || !userId || level === 'loading') return;
    let next: { level: AccessLevel; isEventObserver: boolean } | null = null;
    try {
      const answer = await fetchProjectAccess(cloud, projectId);
      if (!answer.error) next = accessFromFacts(answer.data, userId);
    } catch {
      next = null;
    }
    if (!next || get().projectId !== projectId || get().userId !== userId) return;
    if (get().level === 'loading') return;
    set(next);
  },
  clear: () => set({ projectId: null, userId: null, level: 'owner', isEventObserver: false }),
}));

// A role changed by the owner reaches an open project at once: the membership
// feed reloads the catalogue, and a changed role of the open project reads
// the access again, so a writer made a reader stops being offered edits.
useProjectCatalogue.subscribe((state, previous) => {
  const { projectId } = useProjectAccess.getState();
  if (projectId && membershipRoleChanged(previous.sharedProjects, state.sharedProjects, projectId))
    void useProjectAccess.getState().refresh();
});

export interface EventContext {
  projectId: string;
  eventSettings: EventSettings | null;
  eventStatus: string | null;
  eventStartDate: string | null;
  eventEndDate: string | null;
}

interface EventContextState {
  context: EventContext | null;
  /** The project (and writer) whose context is being loaded or shown. */
  pendingProjectId: string | null;
  pendingUserId: string | null;
  load(cloud: SupabaseClient, projectId: string | null, userId: string | null): Promise<void>;
  /** The canvas's own project load also hands the event over. */
  publish(context: EventContext): void;
  clear(): void;
}

/** Trimmed text, or null for anything blank or not text. */
export function textOrNull(value: unknown): string | null {
  return typeof value === 'string' && value.trim() !== '' ? value.trim() : null;
}

export const useEventContext = create<EventContextState>((set, get) => ({
  context: null,
  pendingProjectId: null,
  pendingUserId: null,
  async load(cloud, projectId, userId) {
    if (!projectId || !userId) {
      set({ context: null, pendingProjectId: null, pendingUserId: null });
      return;
    }
    // Another project's restrictions must not apply while this one loads.
    if (get().context?.projectId !== projectId) set({ context: null });
    set({ pendingProjectId: projectId, pendingUserId: userId });
    const empty: EventContext = {
      projectId,
      eventSettings: null,
      eventStatus: null,
      eventStartDate: null,
      eventEndDate: null,
    };
    let next = empty;
    try {
      const { data, error } = await cloud
        .from('projects')
        .select('id, events(settings, name, status, start_date, end_date)')
        .eq('id', projectId)
        .maybeSingle();
      const row =
        !error && data && typeof data === 'object' ? (data as Record<string, unknown>) : null;
      const event = row?.events;
      const record = Array.isArray(event) ? event[0] : event;
      if (record && typeof record === 'object') {
        const e = record as Record<string, unknown>;
        next = {
          projectId,
          eventSettings: normaliseEventSettings(e.settings),
          eventStatus: textOrNull(e.status),
          eventStartDate: textOrNull(e.start_date),
          eventEndDate: textOrNull(e.end_date),
        };
      }
    } catch {
      /* a failed load leaves no restrictions */
    }
    if (get().pendingProjectId !== projectId || get().pendingUserId !== userId) return;
    set({ context: next });
  },
  publish(context) {
    if (get().pendingProjectId === context.projectId) set({ context });
  },
  clear: () => set({ context: null, pendingProjectId: null, pendingUserId: null }),
}));
