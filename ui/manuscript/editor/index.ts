// The chapter editor: the document model, its stored HTML rules, the page
// typography and the formatting toolbar.
export { ChapterEditor, type ChapterEditorProps } from './components/ChapterEditor';
export { Toolbar } from './components/Toolbar';
export { titleFromContent, unwrapPages, withTitleHeading, UNTITLED_HEADING } from './chapterHtml';
export { chapterExtensions } from './schema';
export { pageStyle, spellcheckAttributes, PAPER_CM } from './pageStyle';
export { TOOLBAR, clearFormat, type ToolbarAction, type ToolbarItem } from './toolbar';
export { previewHtml } from './preview';
