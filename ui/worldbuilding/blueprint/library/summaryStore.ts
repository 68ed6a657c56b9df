/**
 * The latest wiki library summary the board's library loaded, shared with
 * the cards' entity swap menu. Emptied when the writer signs out.
 */
import { create } from 'zustand';
import type { WikiLibrarySection } from '../../wiki';

interface LibrarySummaryState {
  projectId: string | null;
  sections: WikiLibrarySection[];
  publish(projectId: string | null, sections: WikiLibrarySection[]): void;
  reset(): void;
}

export const useLibrarySummary = create<LibrarySummaryState>((set) => ({
  projectId: null,
  sections: [],
  publish: (projectId, sections) => set({ projectId, sections }),
  reset: () => set({ projectId: null, sections: [] }),
}));
