import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/react';
import { chapterExtensions } from './schema';
import { documentHtml } from './documentHtml';
import { countWords } from '../words/wordCount';
import { countDocumentWords } from '../words/documentWords';

const editors: Editor[] = [];
function editorWith(content: string): Editor {
  const editor = new Editor({ extensions: chapterExtensions(), content });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

// The test page has no clipboard events; the paste reads only the text given.
const pasteEvent = () => new Event('paste') as ClipboardEvent;

// Text the editor itself writes, reopened. Each case holds white space the
// HTML reading rules would drop, and every drop moves the word count: the
// last word of a block runs into the first of the next unless white space
// separates them.
const STORED: [string, string][] = [
  ['a space typed before Enter', '<h1>Chapter 1</h1><p>The end. </p><p>Next morning</p>'],
  ['a space at the start of a paragraph', '<h1>T</h1><p>one</p><p> two</p>'],
  ['a paragraph of spaces between two', '<h1>T</h1><p>one</p><p>   </p><p>two</p>'],
  ['a space after a line break', '<h1>T</h1><p>one<br> two</p>'],
  ['a space closing the title heading', '<h1>Chapter 1 </h1><p>It was</p>'],
  ['a space inside a list item', '<h1>T</h1><ul><li><p>milk </p></li></ul><p>eggs</p>'],
  [
    'an aligned paragraph ending with a space',
    '<h1>T</h1><p style="text-align: right;">signed </p><p>Ana</p>',
  ],
  ['spaces inside formatting at a block edge', '<h1>T</h1><p>so <em>it </em></p><p>goes</p>'],
  ['runs of spaces between words', '<h1>T</h1><p>one   two</p>'],
  [
    'a realistic chapter: drop cap, marks inside words, a break, entities, emoji',
    '<h1>Chapter 3</h1>' +
      '<p><span data-drop-cap="" class="manuscript-drop-cap">O</span>nce the <strong>rain</strong>' +
      'fall <em>un</em>stopped, we left. </p>' +
      '<p>Mr.&nbsp;Gray said:<br>"Run" 🏃 and we ran. </p>' +
      '<p>5 &lt; 6 &amp; so </p><p>— the end 🎉</p>',
  ],
];

describe('stored text read back by the editor', () => {
  it.each(STORED)('%s: reopens unchanged, with the same words', (_, stored) => {
    const editor = editorWith(stored);
    expect(editor.getHTML()).toBe(stored);
    expect(documentHtml(editor.state.doc)).toBe(stored);
    expect(countDocumentWords(editor.state.doc)).toBe(countWords(stored));
  });

  it('text typed with a space before Enter keeps its count after a reload', () => {
    const editor = editorWith('<h1>Chapter 1</h1><p></p>');
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    editor.view.dispatch(editor.state.tr.insertText('The end. '));
    editor.commands.splitBlock();
    editor.view.dispatch(editor.state.tr.insertText('Next'));
    editor.commands.setHardBreak();
    editor.view.dispatch(editor.state.tr.insertText(' day'));
    const typed = countDocumentWords(editor.state.doc);
    const saved = documentHtml(editor.state.doc);
    // "Chapter", "1The", "end.", "Next", "day": the title runs into the first word.
    expect(typed).toBe(5);
    expect(countWords(saved)).toBe(typed);

    const reopened = editorWith(saved);
    expect(countDocumentWords(reopened.state.doc)).toBe(typed);
    expect(documentHtml(reopened.state.doc)).toBe(saved);
  });

  it('white space between blocks is no text and is still dropped', () => {
    const editor = editorWith('<h1>T</h1>\n  <p>a</p>\n\n<p>b</p>');
    expect(editor.getHTML()).toBe('<h1>T</h1><p>a</p><p>b</p>');
  });
});

describe('pasted text', () => {
  it('HTML from elsewhere is read the ordinary way: its markup indentation is no text', () => {
    const editor = editorWith('<p>x</p>');
    editor.commands.setTextSelection(2);
    editor.view.pasteHTML('<p>\n    Some   pasted\n    text\n  </p><p>  more  </p>', pasteEvent());
    expect(editor.getHTML()).toBe('<p>xSome pasted text</p><p>more</p>');
  });

  it('plain text keeps its trailing spaces, and they count the same once stored', () => {
    const editor = editorWith('<h1>T</h1><p></p>');
    editor.commands.setTextSelection(editor.state.doc.content.size - 1);
    editor.view.pasteText('First line. \nSecond line ', pasteEvent());
    const saved = documentHtml(editor.state.doc);
    expect(saved).toBe('<h1>T</h1><p>First line. </p><p>Second line </p>');
    expect(countDocumentWords(editorWith(saved).state.doc)).toBe(countWords(saved));
  });
});
