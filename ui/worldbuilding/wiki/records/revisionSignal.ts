/**
 * Tells other views that the wiki changed. The board listens to reload its
 * library and refresh its cards when an entry of the project it shows was
 * saved or deleted. It lives for the signed-in session and is emptied on
 * sign-out, so nothing carries over to the next writer.
 */
import { create } from 'zustand';

export interface WikiRevisionState {
  /** Moves by one on every successful save or delete. */
  counter: number;
  /** The project whose wiki changed last. */
  lastProjectId: string | null;
  raise(projectId: string): void;
}

const INITIAL = { counter: 0, lastProjectId: null } as const;

export const useWikiRevision = create<WikiRevisionState>()((set) => ({
  ...INITIAL,
  raise(projectId) {
    const id = projectId.trim();
    if (id === '') return;
    set((s) => ({ counter: s.counter + 1, lastProjectId: id }));
  },
}));

/** Back to the start: counter 0, no project. */
export function resetWikiRevision(): void {
  useWikiRevision.setState({ ...INITIAL });
}
