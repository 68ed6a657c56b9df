// Find and replace across a project's chapters ("Replace variables").
export { ReplaceDialog, type ReplaceDialogProps } from './components/ReplaceDialog';
export {
  applyReplacement,
  chaptersInScope,
  countInDocument,
  parseChapter,
  replaceInChapter,
} from './replaceText';
export type {
  ChapterReplacement,
  ReplaceOutcome,
  ReplaceRequest,
  ReplaceScope,
  ReplaceWrite,
} from './replaceText';
