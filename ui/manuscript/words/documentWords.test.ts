import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/react';
import { chapterExtensions } from '../editor/schema';
import { documentHtml } from '../editor/documentHtml';
import { countWords } from './wordCount';
import { countDocumentWords, joinStretches, stretchOfHtml } from './documentWords';

const editors: Editor[] = [];
function editorWith(content: string): Editor {
  const editor = new Editor({ extensions: chapterExtensions(), content });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

// Documents where counting block by block could go wrong: words joined
// across blocks, blocks that hold nothing, blocks that are only white space,
// containers nested in containers, entities, line breaks and marks.
const TRICKY: [string, string][] = [
  ['one empty paragraph', '<p></p>'],
  ['title and paragraph join their edge words', '<h1>Chapter 1</h1><p>It was</p>'],
  ['empty blocks between words do not separate them', '<p>one</p><p></p><p></p><p>two</p>'],
  ['a block of spaces separates', '<p>one</p><p>   </p><p>two</p>'],
  ['leading and trailing spaces inside blocks', '<p>one </p><p> two</p><p>three</p>'],
  ['no-break spaces stay entities and join', '<p>a\u00a0b</p><p>c\u00a0\u00a0d</p>'],
  ['a line break joins the words around it', '<p>end<br>start</p><p>next</p>'],
  [
    'marks and a drop cap inside a word',
    '<p><span data-drop-cap="">O</span>n<strong>c</strong>e</p>',
  ],
  [
    'nested lists join with the blocks around them',
    '<p>before</p><ul><li><p>a</p><ul><li><p>b c</p></li></ul></li><li><p>d</p></li></ul><p>after</p>',
  ],
  ['a quote inside a list item', '<ol><li><blockquote><p>q r</p></blockquote></li></ol><p>s</p>'],
  ['a rule between words', '<p>left</p><hr><p>right</p>'],
  ['code keeps its characters', '<pre><code>if (a &lt; b) {\n  go()\n}</code></pre><p>x</p>'],
  ['escaped angle brackets in text', '<p>5 &lt; 6 &gt; 4</p><p>&amp; so</p>'],
  ['a link with an odd address', '<p><a href="https://e.test/?q=a>b">link text</a> tail</p>'],
  ['aligned blocks', '<h2 style="text-align: justify">j k</h2><p style="text-align: right">l</p>'],
  ['only white space everywhere', '<p> </p><p>\u2003</p>'],
];

describe('counting the open document block by block', () => {
  it.each(TRICKY)('%s: the same count as the stored HTML', (_, content) => {
    const editor = editorWith(content);
    expect(documentHtml(editor.state.doc)).toBe(editor.getHTML());
    expect(countDocumentWords(editor.state.doc)).toBe(countWords(editor.getHTML()));
  });

  it('stays equal to the stored HTML while blocks are typed, split, joined and removed', () => {
    const editor = editorWith('<h1>Title</h1><p>alpha beta</p><ul><li><p>gamma</p></li></ul>');
    const check = () => {
      expect(documentHtml(editor.state.doc)).toBe(editor.getHTML());
      expect(countDocumentWords(editor.state.doc)).toBe(countWords(editor.getHTML()));
    };
    check();
    editor.commands.setTextSelection(13); // after "beta"
    editor.commands.insertContent(' delta');
    check();
    editor.commands.splitBlock();
    check();
    editor.commands.insertContent('epsilon');
    check();
    editor.commands.joinBackward();
    check();
    editor.commands.setTextSelection({ from: 8, to: 14 });
    editor.commands.deleteSelection();
    check();
    editor.commands.selectAll();
    editor.commands.deleteSelection();
    check();
  });

  it('after a keystroke only the changed block is counted again', () => {
    const paragraphs = Array.from({ length: 50 }, (_, i) => `<p>word${i} more words</p>`);
    const editor = editorWith(`<h1>T</h1>${paragraphs.join('')}`);
    const before = editor.state.doc;
    countDocumentWords(before);
    editor.commands.setTextSelection(6);
    editor.commands.insertContent('x ');
    const after = editor.state.doc;
    let shared = 0;
    before.forEach((block, _offset, index) => {
      if (after.child(index) === block) shared += 1;
    });
    // The engine shares every untouched block between the two versions,
    // which is what the per-node memory relies on.
    expect(shared).toBe(before.childCount - 1);
    expect(countDocumentWords(after)).toBe(countWords(editor.getHTML()));
  });
});

describe('joining stretches of text', () => {
  it.each([
    ['word to word', 'ab', 'cd'],
    ['space between', 'ab ', 'cd'],
    ['empty on the left', '', 'cd'],
    ['empty on the right', 'ab', ''],
    ['spaces only', '  ', ' '],
    ['tags only', '<p></p>', '<br>'],
    ['several words each side', 'a b c', 'd e'],
  ])('%s', (_, left, right) => {
    const joined = joinStretches(stretchOfHtml(left), stretchOfHtml(right));
    expect(joined.count).toBe(countWords(left + right));
  });
});
