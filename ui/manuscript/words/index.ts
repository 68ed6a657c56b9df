export { countWords } from './wordCount';
export {
  countDocumentWords,
  joinStretches,
  stretchOfHtml,
  type WordStretch,
} from './documentWords';
export { countEditorWords, openedChapterWords } from './openedChapter';
