/**
 * The events view's lists: the explorer and the writer's own events, the
 * creators shown on their cards, and the search. One store per mounted view,
 * so nothing of one writer's lists survives into another session.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { createStore } from 'zustand/vanilla';
import { loadEventLists, loadPeople, type CloudFailure } from './api';
import type { EventRecord, PersonChip } from './records';

export interface ListsState {
  phase: 'loading' | 'ready' | 'error';
  error: CloudFailure | null;
  explore: EventRecord[];
  mine: EventRecord[];
  creators: Map<string, PersonChip>;
  query: string;
  /**
   * Loads both lists. A silent reload (after an event was created or deleted)
   * keeps what is shown when it fails and only logs the failure.
   */
  load(silent?: boolean): Promise<void>;
  setQuery(query: string): void;
}

export function createListsStore(cloud: SupabaseClient, userId: string) {
  // Only the newest load may publish; an older answer arriving late is dropped.
  let serial = 0;
  return createStore<ListsState>()((set) => ({
    phase: 'loading',
    error: null,
    explore: [],
    mine: [],
    creators: new Map(),
    query: '',
    setQuery: (query) => set({ query }),
    load: async (silent = false) => {
      const mine = ++serial;
      if (!silent) set({ phase: 'loading', error: null });
      const lists = await loadEventLists(cloud, userId);
      if (mine !== serial) return;
      if (lists.error) {
        if (silent)
          console.warn('[events] no se pudieron recargar los eventos:', lists.error.message);
        else set({ phase: 'error', error: lists.error });
        return;
      }
      const { explore, mine: own } = lists.data;
      const people = await loadPeople(
        cloud,
        [...explore, ...own].map((e) => e.creator_id),
      );
      if (mine !== serial) return;
      if (people.error) {
        console.warn('[events] no se pudieron cargar los creadores:', people.error.message);
      }
      set({
        phase: 'ready',
        error: null,
        explore,
        mine: own,
        creators: new Map((people.data ?? []).map((p) => [p.id, p])),
      });
    },
  }));
}
