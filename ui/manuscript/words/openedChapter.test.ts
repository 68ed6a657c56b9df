import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/react';
import { chapterExtensions } from '../editor/schema';
import { documentHtml } from '../editor/documentHtml';
import { titleFromContent, withTitleHeading } from '../editor/chapterHtml';
import { wordTotals } from '../../community/dashboard/wordTotals';
import { countWords } from './wordCount';
import { countDocumentWords } from './documentWords';
import { countEditorWords, openedChapterWords } from './openedChapter';

const editors: Editor[] = [];
function editorWith(content: string): Editor {
  const editor = new Editor({ extensions: chapterExtensions(), content });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

// Stored chapters the editor does not hold exactly as they are written:
// older layouts, imports and hand-made rows.
const STORED: [string, string, string][] = [
  ['a new chapter with no content yet', '', 'New chapter'],
  ['pages of the old layout', '<div data-type="page"><p>a</p></div>\n<p>b</p>', 'T'],
  ['a raw no-break space character', '<p>Mr.\u00a0Gray</p>', 'T'],
  ['a stored heading ending with a space', '<h1>Chapter 1 </h1><p>It was</p>', 'Chapter 1'],
  ['an entity for a plain space', '<p>a&#32;b</p>', 'T'],
  ['markup the editor has no place for', '<p>a</p><img src="x.png"><div>b c</div>', 'T'],
  ['an empty title', '<p>Once</p>', ''],
  ["text in the editor's own form", '<h1>T</h1><p>one </p><p>two<br> three</p>', 'T'],
];

// White space between blocks separates words in the HTML, but the editor
// holds no text between blocks: the HTML handed to it counts more words
// than the editor will a moment later.
const BETWEEN_BLOCKS: [string, string, number, number][] = [
  ['line breaks between blocks', '<h1>T</h1>\n<p>one two</p>\n<p>three</p>', 4, 2],
  ['a space between paragraphs', '<p>one</p> <p>two</p>', 2, 1],
  ['an indented list', '<ul>\n  <li><p>a</p></li>\n  <li><p>b</p></li>\n</ul>', 3, 1],
  ['a line break between formatted words', '<p><em>a</em>\n<em>b</em></p>', 2, 1],
];

describe('the words of a chapter as it opens', () => {
  it.each([...STORED, ...BETWEEN_BLOCKS.map(([name, content]) => [name, content, 'T'])])(
    '%s: the count the editor will have',
    (_, content, title) => {
      const editor = editorWith(withTitleHeading(content, title));
      const editorCount = countDocumentWords(editor.state.doc);
      expect(openedChapterWords(content, title)).toBe(editorCount);
      expect(countEditorWords(withTitleHeading(content, title))).toBe(editorCount);
    },
  );

  it.each(BETWEEN_BLOCKS)(
    '%s: the HTML handed to the editor counts otherwise',
    (_, content, handedOver, opened) => {
      expect(countWords(withTitleHeading(content, 'T'))).toBe(handedOver);
      expect(openedChapterWords(content, 'T')).toBe(opened);
    },
  );

  it('a chapter asked for again under another title is counted again', () => {
    const content = '<h1>T</h1>\n<p>one</p>\n<p>two</p>';
    // "Tonetwo"; then "Other", "titleonetwo".
    expect(openedChapterWords(content, 'T')).toBe(1);
    expect(openedChapterWords(content, 'Other title')).toBe(2);
    expect(openedChapterWords(content, 'T')).toBe(1);
    // No content at all: the untitled heading over an empty paragraph.
    expect(openedChapterWords(null, '')).toBe(2);
  });
});

describe('one chapter, the same count everywhere', () => {
  it('typed, saved, listed, versioned, totalled and opened again', () => {
    // A new chapter opens as its title heading over an empty paragraph.
    const editor = editorWith(withTitleHeading('', 'Chapter 1'));
    const type = (text: string) => editor.view.dispatch(editor.state.tr.insertText(text));
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    editor.commands.toggleMark('dropCap');
    type('I');
    editor.commands.unsetMark('dropCap');
    type('t was a ');
    editor.commands.toggleBold();
    type('dark');
    editor.commands.toggleBold();
    type(' and stormy night. ');
    editor.commands.splitBlock();
    type('Mr.\u00a0Gray said:');
    editor.commands.setHardBreak();
    type(' "Run" 🏃 ');
    editor.commands.splitBlock();
    editor.view.pasteText(
      'Pasted line one. \nPasted line two ',
      new Event('paste') as ClipboardEvent,
    );

    const live = countDocumentWords(editor.state.doc);
    const saved = documentHtml(editor.state.doc);
    const title = titleFromContent(saved);
    expect(title).toBe('Chapter 1');
    // The chapter list and the total count the stored text.
    expect(countWords(saved)).toBe(live);
    // A version holds the editor's HTML.
    expect(countWords(editor.getHTML())).toBe(live);
    // The dashboard adds the stored chapters of each project.
    expect(wordTotals([{ project_id: 'p', content: saved }]).get('p')).toBe(live);
    // Opened again: before the editor is ready, and once it is.
    expect(openedChapterWords(saved, title)).toBe(live);
    const reopened = editorWith(withTitleHeading(saved, title));
    expect(countDocumentWords(reopened.state.doc)).toBe(live);
    // And a version taken after the reopening counts as the first one did.
    expect(reopened.getHTML()).toBe(saved);
  });
});
