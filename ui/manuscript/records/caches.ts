// The three small stores that outlive a screen: the manuscript settings of
// each visited project, the chapters of the open project as the canvas last
// published them, and a counter per project that tells the canvas chapters
// were imported behind its back. They hold one writer's data, so signing out
// empties all three.

import { create } from 'zustand';
import { EDITOR_DEFAULTS } from './settings';
import type { ManuscriptSettings } from './types';

interface SettingsCacheState {
  byProjectId: Record<string, ManuscriptSettings>;
  /** The project's cached settings, or the editor defaults when none are cached. */
  getSnapshot: (projectId: string) => ManuscriptSettings;
  /** Merges a change: editor defaults, then the cached entry, then the change. */
  setSnapshot: (projectId: string, partial: Partial<ManuscriptSettings>) => void;
  clearAll: () => void;
}

// A field explicitly set to undefined would otherwise wipe the cached value
// and leave the page without, say, a font size.
function definedFields(partial: Partial<ManuscriptSettings>): Partial<ManuscriptSettings> {
  return Object.fromEntries(
    Object.entries(partial).filter(([, value]) => value !== undefined),
  ) as Partial<ManuscriptSettings>;
}

export const useManuscriptSettingsCache = create<SettingsCacheState>()((set, get) => ({
  byProjectId: {},
  getSnapshot: (projectId) => get().byProjectId[projectId] ?? { ...EDITOR_DEFAULTS },
  setSnapshot: (projectId, partial) =>
    set((state) => ({
      byProjectId: {
        ...state.byProjectId,
        [projectId]: {
          ...EDITOR_DEFAULTS,
          ...state.byProjectId[projectId],
          ...definedFields(partial),
        },
      },
    })),
  clearAll: () => set({ byProjectId: {} }),
}));

/** One chapter as the open project's snapshot carries it. */
export interface SnapshotChapter {
  id: string;
  content: string;
  updated_at?: string;
}

interface ChaptersSnapshotState {
  projectId: string | null;
  chapters: SnapshotChapter[];
  setChaptersForProject: (projectId: string, chapters: SnapshotChapter[]) => void;
  clear: () => void;
}

export const useOpenProjectChapters = create<ChaptersSnapshotState>()((set) => ({
  projectId: null,
  chapters: [],
  setChaptersForProject: (projectId, chapters) => set({ projectId, chapters }),
  clear: () => set({ projectId: null, chapters: [] }),
}));

const NO_CHAPTERS: readonly SnapshotChapter[] = Object.freeze([]);

/**
 * The snapshot's chapters when it belongs to the given project, else none:
 * a snapshot left by another project must never be counted as this one's.
 */
export function snapshotChaptersOf(
  state: Pick<ChaptersSnapshotState, 'projectId' | 'chapters'>,
  projectId: string | null | undefined,
): readonly SnapshotChapter[] {
  return projectId && state.projectId === projectId ? state.chapters : NO_CHAPTERS;
}

interface ImportTickState {
  tickByProjectId: Record<string, number>;
  bump: (projectId: string) => void;
  reset: () => void;
}

export const useChapterImportTick = create<ImportTickState>()((set) => ({
  tickByProjectId: {},
  bump: (projectId) =>
    set((state) => ({
      tickByProjectId: {
        ...state.tickByProjectId,
        [projectId]: (state.tickByProjectId[projectId] ?? 0) + 1,
      },
    })),
  reset: () => set({ tickByProjectId: {} }),
}));

/** The import counter of a project; 0 when nothing was imported this session. */
export function importTickOf(
  state: Pick<ImportTickState, 'tickByProjectId'>,
  projectId: string,
): number {
  return state.tickByProjectId[projectId] ?? 0;
}

/** Empties all three stores; part of the sign-out reset. */
export function resetManuscriptRecordCaches(): void {
  useManuscriptSettingsCache.getState().clearAll();
  useOpenProjectChapters.getState().clear();
  useChapterImportTick.getState().reset();
}
