/**
 * The world wiki: what other features may use. The tab's screen is imported
 * from its own file by the workspace, so the board and the tests can use the
 * records without pulling in the screens.
 */
export {
  readLocationCoverCache,
  storeLocationCoverCache,
  rememberLocationCover,
  forgetLocationCover,
  LOCATION_COVER_CACHE_KEY,
} from './locationCoverCache';
export { loadWikiLibrarySummary } from './records/librarySummary';
export {
  useWikiRevision,
  resetWikiRevision,
  type WikiRevisionState,
} from './records/revisionSignal';
export { plainTextPreview, PREVIEW_LENGTH } from './records/preview';
export { wikiErrorText } from './records/errorText';
export {
  WIKI_CATEGORY_IDS,
  type WikiCategoryId,
  type WikiLibraryCategoryId,
  type WikiLibraryEntry,
  type WikiLibraryKind,
  type WikiLibrarySection,
} from './records/types';
