// Chapters written by several writers at once: the shared document, its
// local keeping and its cloud calls.
export { fetchWriterName } from './api';
export { sharedDocumentOf } from './binding';
export {
  createChapterSession,
  isRefusal,
  writerColor,
  type ChapterSession,
  type ChapterSessionOptions,
  type CoWriter,
} from './chapterSession';
export {
  indexedDbPendingStore,
  localClosingCopy,
  memoryPendingStore,
  type ClosingCopy,
  type PendingStore,
} from './pendingStore';
