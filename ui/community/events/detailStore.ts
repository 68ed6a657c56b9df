/**
 * One event's detail view: the event, its organisers, its gallery, and what
 * organisers do to it. The view renders this state and calls its actions.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { createStore } from 'zustand/vanilla';
import {
  addCoHost,
  deleteEvent,
  endExpiredEvent,
  expelProject,
  loadEvent,
  loadGallery,
  loadPeople,
  removeCoHost,
  setEventStatus,
  type Answer,
  type CloudFailure,
} from './api';
import type { EventRecord, GalleryCard, PersonChip } from './records';
import { needsClosing } from './rules';

export interface DetailState {
  phase: 'loading' | 'ready' | 'missing' | 'error';
  error: CloudFailure | null;
  event: EventRecord | null;
  /** The creator first, then the co-hosts in their stored order. */
  managers: PersonChip[];
  gallery: {
    phase: 'loading' | 'ready' | 'error';
    cards: GalleryCard[];
    error: CloudFailure | null;
  };
  /** An organiser action is running; their buttons wait. */
  busy: boolean;
  /** The project being expelled, whose card shows a spinner. */
  expelling: string | null;
  load(): Promise<void>;
  loadGallery(): Promise<void>;
  setStatus(status: 'finished' | 'cancelled'): Promise<Answer<true>>;
  remove(): Promise<Answer<true>>;
  expel(projectId: string): Promise<Answer<true>>;
  addCoHost(userId: string): Promise<Answer<true>>;
  removeCoHost(userId: string): Promise<Answer<true>>;
}

export function createDetailStore(
  cloud: SupabaseClient,
  eventId: string,
  now: () => number = Date.now,
) {
  // The server is asked to close an expired event once per view, whatever reloads follow.
  let closingAsked = false;
  let loadSerial = 0;
  let gallerySerial = 0;

  return createStore<DetailState>()((set, get) => {
    const busyWhile = async <T>(run: () => Promise<T>): Promise<T> => {
      set({ busy: true });
      try {
        return await run();
      } finally {
        set({ busy: false });
      }
    };

    return {
      phase: 'loading',
      error: null,
      event: null,
      managers: [],
      gallery: { phase: 'loading', cards: [], error: null },
      busy: false,
      expelling: null,

      load: async () => {
        const serial = ++loadSerial;
        if (get().event === null) set({ phase: 'loading', error: null });
        const answer = await loadEvent(cloud, eventId);
        if (serial !== loadSerial) return;
        if (answer.error) return set({ phase: 'error', error: answer.error });
        let event = answer.data;
        if (event === null) return set({ phase: 'missing', event: null });
        if (!closingAsked && needsClosing(event, now())) {
          closingAsked = true;
          // Its failure changes nothing on screen: the view shows the event ended by its date anyway.
          const closed = await endExpiredEvent(cloud, eventId);
          if (serial !== loadSerial) return;
          if (closed.data) event = { ...event, status: 'finished' };
        }
        const ids = [event.creator_id, ...event.hostIds];
        const people = await loadPeople(cloud, ids);
        if (serial !== loadSerial) return;
        if (people.error)
          console.warn('[events] no se pudieron cargar los organizadores:', people.error.message);
        const byId = new Map((people.data ?? []).map((p) => [p.id, p]));
        const managers = ids.map((id) => byId.get(id) ?? { id, username: null, avatarUrl: null });
        set({ phase: 'ready', error: null, event, managers });
      },

      loadGallery: async () => {
        const serial = ++gallerySerial;
        set((s) => ({ gallery: { ...s.gallery, phase: 'loading', error: null } }));
        const answer = await loadGallery(cloud, eventId);
        if (serial !== gallerySerial) return;
        set({
          gallery: answer.error
            ? { phase: 'error', cards: [], error: answer.error }
            : { phase: 'ready', cards: answer.data, error: null },
        });
      },

      setStatus: (status) =>
        busyWhile(async () => {
          const answer = await setEventStatus(cloud, eventId, status);
          if (!answer.error) await get().load();
          return answer;
        }),

      remove: () => busyWhile(() => deleteEvent(cloud, eventId)),

      expel: async (projectId) => {
        set({ expelling: projectId });
        try {
          const answer = await expelProject(cloud, projectId);
          if (!answer.error) {
            set((s) => ({
              gallery: { ...s.gallery, cards: s.gallery.cards.filter((c) => c.id !== projectId) },
            }));
          }
          return answer;
        } finally {
          set({ expelling: null });
        }
      },

      addCoHost: async (userId) => {
        const answer = await addCoHost(cloud, eventId, userId);
        if (!answer.error) await get().load();
        return answer;
      },

      removeCoHost: async (userId) => {
        const answer = await removeCoHost(cloud, eventId, userId);
        if (!answer.error) await get().load();
        return answer;
      },
    };
  });
}
