// The import dialog's state: busy while a file is read or chapters are
// created, and the chapters found in the last file read.
import { create } from 'zustand';
import type { DetectedChapter } from './detect';

interface ImportState {
  isImporting: boolean;
  detectedChapters: DetectedChapter[];
  setImporting: (busy: boolean) => void;
  /** Replaces the list; every entry starts selected unless it says otherwise. */
  setDetectedChapters: (
    chapters: readonly { title: string; content: string; selected?: boolean }[],
  ) => void;
  toggleSelected: (index: number) => void;
  reset: () => void;
}

export const useDocxImport = create<ImportState>()((set) => ({
  isImporting: false,
  detectedChapters: [],
  setImporting: (isImporting) => set({ isImporting }),
  setDetectedChapters: (chapters) =>
    set({
      detectedChapters: chapters.map((c) => ({
        title: c.title,
        content: c.content,
        selected: c.selected ?? true,
      })),
    }),
  toggleSelected: (index) =>
    set((state) => ({
      detectedChapters: state.detectedChapters.map((c, i) =>
        i === index ? { ...c, selected: !c.selected } : c,
      ),
    })),
  reset: () => set({ isImporting: false, detectedChapters: [] }),
}));
