import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/react';
import { chapterExtensions } from './schema';
import { isAllowedLinkAddress } from './extensions/links';

const editors: Editor[] = [];
function editorWith(content: string): Editor {
  const editor = new Editor({ extensions: chapterExtensions(), content });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

// The engine closes every style declaration with a semicolon; readers of the
// stored HTML parse the style, so the closing mark changes nothing for them.
describe('stored HTML through the chapter schema', () => {
  it.each([
    [
      'a title heading and paragraphs keep their form',
      '<h1>T</h1><p>a</p><p>b</p>',
      '<h1>T</h1><p>a</p><p>b</p>',
    ],
    [
      'b, i and del read as bold, italic and strike',
      '<p><b>x</b><i>y</i><del>z</del></p>',
      '<p><strong>x</strong><em>y</em><s>z</s></p>',
    ],
    [
      'a heavy font weight reads as bold',
      '<p><span style="font-weight: 600">x</span></p>',
      '<p><strong>x</strong></p>',
    ],
    ['underline and inline code', '<p><u>x</u><code>y</code></p>', '<p><u>x</u><code>y</code></p>'],
    [
      'a drop cap from any span carrying the attribute',
      '<p><span data-drop-cap="yes" class="other">O</span>nce</p>',
      '<p><span data-drop-cap="" class="manuscript-drop-cap">O</span>nce</p>',
    ],
    ['centred text', '<p style="text-align: center">x</p>', '<p style="text-align: center;">x</p>'],
    [
      'justified text also resets white-space',
      '<h2 style="text-align:justify">x</h2>',
      '<h2 style="text-align: justify; white-space: normal;">x</h2>',
    ],
    ['an unknown alignment is ignored', '<p style="text-align: start">x</p>', '<p>x</p>'],
    [
      'scripts and event attributes are dropped',
      '<p onclick="alert(1)">a</p><script>alert(2)</script><img src=x onerror="alert(3)">',
      '<p>a</p>',
    ],
    [
      'a web link is written with its safe attributes',
      '<p><a href="https://example.com">site</a></p>',
      '<p><a target="_blank" rel="noopener noreferrer nofollow" href="https://example.com">site</a></p>',
    ],
    [
      'a script address keeps its text without the link',
      '<p><a href="javascript:alert(1)">click</a></p>',
      '<p>click</p>',
    ],
    [
      'lists, quotes, code and rules',
      '<ul><li><p>a</p></li></ul><blockquote><p>q</p></blockquote><pre><code>c</code></pre><hr>',
      '<ul><li><p>a</p></li></ul><blockquote><p>q</p></blockquote><pre><code>c</code></pre><hr>',
    ],
  ])('%s', (_, input, expected) => {
    expect(editorWith(input).getHTML()).toBe(expected);
  });
});

describe('commands', () => {
  it('inserts guillemets with the caret after them', () => {
    const editor = editorWith('<p>ab</p>');
    editor.commands.setTextSelection(2);
    editor.commands.insertGuillemets();
    expect(editor.getHTML()).toBe('<p>a«»b</p>');
    expect(editor.state.selection.from).toBe(4);
  });

  it('aligns every selected paragraph and heading', () => {
    const editor = editorWith('<h1>T</h1><p>a</p>');
    editor.commands.selectAll();
    editor.commands.setTextAlign('right');
    expect(editor.getHTML()).toBe(
      '<h1 style="text-align: right;">T</h1><p style="text-align: right;">a</p>',
    );
  });
});

describe('isAllowedLinkAddress', () => {
  it.each([
    ['https://a.example', true],
    ['HTTP://a.example', true],
    ['mailto:x@y.z', true],
    ['xmpp:x@y.z', true],
    ['/relative/path', true],
    ['javascript:alert(1)', false],
    ['java\nscript:alert(1)', false],
    ['data:text/html,x', false],
    ['', false],
  ])('%s → %s', (address, allowed) => {
    expect(isAllowedLinkAddress(address)).toBe(allowed);
  });
});
