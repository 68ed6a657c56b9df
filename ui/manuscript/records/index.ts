// The projects, chapters and manuscript settings records: every read and
// write of those tables, the rules on their values, and the stores shared
// between screens. Other features import from here only.

export type {
  CanvasProject,
  CanvasProjectEvent,
  ChapterContentOfProject,
  ChapterRecord,
  ChapterStatus,
  ChapterSummary,
  ExportChapter,
  ManuscriptSettings,
  NewChapter,
  NewProject,
  PageSize,
  ProjectAccessFacts,
  ProjectEdit,
  ProjectRow,
  ProjectSettingsRow,
  RecordsError,
  RecordsResult,
  ViewMode,
} from './types';
export { CHAPTER_STATUSES } from './types';

export {
  createProject,
  deleteProject,
  editedNow,
  fetchOwnedProjects,
  fetchProjectAccess,
  fetchProjectForCanvas,
  fetchProjectOwnerAndTitle,
  fetchProjectTitle,
  fetchSharedProjects,
  markProjectEdited,
  saveProjectLayout,
  saveProjectNotes,
  toAccessFacts,
  toCanvasProject,
  updateProject,
} from './projects';

export {
  appendedPositions,
  clampChapterTitle,
  MAX_CHAPTER_TITLE_LENGTH,
  createChapter,
  createChapters,
  deleteChapter,
  fetchChapterContents,
  fetchChapterSummaries,
  fetchChaptersForExport,
  fetchHighestChapterIndex,
  fetchProjectChapters,
  isChapterStatus,
  renameChapter,
  saveChapterContent,
  saveChapterNotes,
  setChapterPosition,
  setChapterStatus,
  toChapterRecord,
  toChapterRecords,
} from './chapters';

export {
  BASE_DEFAULTS,
  EDITOR_DEFAULTS,
  FONT_CHOICES,
  isSpellcheckOn,
  layoutPageSize,
  fetchProjectSettings,
  loadProjectSettings,
  readStoredNumber,
  resolveFontFamily,
  sanitizeSettings,
  saveProjectSettings,
  saveProjectSettingsChanges,
  settingsFromRow,
  settingsToRow,
} from './settings';
export type { FontChoice } from './settings';

export { planReorder, reorderChapters } from './reorder';
export type { DropPlace, Positioned, ReorderOutcome, ReorderRequest } from './reorder';

export { createProjectEditedMarker, MARK_EDITED_DELAY_MS } from './markEdited';
export type { ProjectEditedMarker } from './markEdited';

export {
  importTickOf,
  resetManuscriptRecordCaches,
  snapshotChaptersOf,
  useChapterImportTick,
  useManuscriptSettingsCache,
  useOpenProjectChapters,
} from './caches';
export type { SnapshotChapter } from './caches';

export { cacheLoadedSettings, saveSettingsChange } from './settingsCache';
