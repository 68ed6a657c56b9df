// Saving of chapters: the autosave with retries, the flush before leaving and
// the local recovery copy of text the cloud has not confirmed yet.
export {
  AUTOSAVE_DELAY_MS,
  RECOVERY_MAX_WAIT_MS,
  RETRY_DELAYS_MS,
  createChapterSaver,
  flushAllChapterSavers,
} from './chapterSaver';
export type {
  ChapterSaveFn,
  ChapterSaver,
  ChapterText,
  ChapterSaverOptions,
  FlushOutcome,
  SaveAnswer,
  SaveState,
} from './chapterSaver';
export {
  browserStorage,
  clearOffer,
  clearRecovery,
  keepBoth,
  keepOffer,
  readOffer,
  readRecovery,
  recoveryKey,
  writeRecovery,
} from './recovery';
export type { RecoveryEntry, RecoveryStorage } from './recovery';
export {
  VERSION_INTERVAL_MS,
  VERSION_LIST_LIMIT,
  createVersionKeeper,
  insertChapterVersion,
  listChapterVersions,
} from './versions';
export type {
  ChapterVersion,
  VersionAnswer,
  VersionKeeper,
  VersionKeeperOptions,
} from './versions';
export {
  VersionHistoryDialog,
  type VersionHistoryDialogProps,
} from './components/VersionHistoryDialog';
