// The chapter editor: the document model, its stored HTML rules, the page
// typography, the formatting toolbar and the context menu.
export {
  ChapterEditor,
  type ChapterEditorProps,
  type SharedDocument,
  type EditorChange,
  type InputGuard,
} from './components/ChapterEditor';
export { documentHtml, lazyDocumentHtml } from './documentHtml';
export { Toolbar } from './components/Toolbar';
export { titleFromContent, unwrapPages, withTitleHeading, UNTITLED_HEADING } from './chapterHtml';
export { chapterExtensions } from './schema';
export { pageStyle, spellcheckAttributes, PAPER_CM } from './pageStyle';
export { TOOLBAR, clearFormat, type ToolbarAction, type ToolbarItem } from './toolbar';
export { previewHtml } from './preview';
