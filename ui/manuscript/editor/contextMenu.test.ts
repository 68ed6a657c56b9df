import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/react';
import { chapterExtensions } from './schema';
import {
  firstLetterRange,
  isApplePlatform,
  menuState,
  plainText,
  selectionRuns,
  shortcutLabel,
  type MenuFacts,
} from './contextMenu';

const editors: Editor[] = [];
function editorWith(content: string): Editor {
  const editor = new Editor({ extensions: chapterExtensions(), content });
  editors.push(editor);
  return editor;
}
afterEach(() => {
  while (editors.length) editors.pop()!.destroy();
});

const facts = (change: Partial<MenuFacts>): MenuFacts => ({
  editable: true,
  selectedText: 'word',
  inDropCap: false,
  clipboardText: 'pasted',
  ...change,
});

describe('menuState', () => {
  it.each<[string, Partial<MenuFacts>, Partial<ReturnType<typeof menuState>>]>([
    [
      'a selection on an editable page offers everything but removal',
      {},
      { copy: true, cut: true, paste: true, makeDropCap: true, removeDropCap: false },
    ],
    [
      'a caret cannot copy, cut or make a drop cap',
      { selectedText: '' },
      { copy: false, cut: false, paste: true, makeDropCap: false },
    ],
    [
      'a read-only page only copies',
      { editable: false },
      { copy: true, cut: false, paste: false, makeDropCap: false, removeDropCap: false },
    ],
    ['an empty clipboard disables paste', { clipboardText: '' }, { paste: false }],
    ['an unreadable clipboard leaves paste enabled', { clipboardText: null }, { paste: true }],
    ['spaces only offer no drop cap', { selectedText: ' \n\t ' }, { makeDropCap: false }],
    [
      'inside a drop cap it offers removal instead',
      { inDropCap: true },
      { makeDropCap: false, removeDropCap: true },
    ],
    [
      'a read-only drop cap cannot be removed',
      { inDropCap: true, editable: false },
      { removeDropCap: false },
    ],
  ])('%s', (_, change, expected) => {
    expect(menuState(facts(change))).toMatchObject(expected);
  });
});

describe('shortcut labels', () => {
  it.each([
    ['C', true, '⌘C'],
    ['X', false, 'Ctrl+X'],
    ['V', false, 'Ctrl+V'],
  ] as const)('%s on apple=%s', (letter, apple, label) => {
    expect(shortcutLabel(letter, apple)).toBe(label);
  });

  it.each([
    ['MacIntel', true],
    ['iPad', true],
    ['Linux x86_64', false],
    ['Win32', false],
  ])('platform %s is apple: %s', (platform, apple) => {
    expect(isApplePlatform({ platform, userAgent: '' })).toBe(apple);
  });
});

describe('firstLetterRange', () => {
  it.each([
    ['a letter at the start', [{ pos: 5, text: 'Once' }], { from: 5, to: 6 }],
    ['spaces before the letter are skipped', [{ pos: 1, text: '   Once' }], { from: 4, to: 5 }],
    [
      'a letter outside the basic plane is taken whole',
      [{ pos: 1, text: ' 𝒜b' }],
      { from: 2, to: 4 },
    ],
    [
      'the next run when the first is white',
      [
        { pos: 1, text: ' \u00a0' },
        { pos: 9, text: 'x' },
      ],
      { from: 9, to: 10 },
    ],
    ['only white space', [{ pos: 1, text: ' \t ' }], null],
    ['nothing selected', [], null],
  ])('%s', (_, runs, expected) => {
    expect(firstLetterRange(runs)).toEqual(expected);
  });
});

describe('the drop cap through the editor', () => {
  it('marks the first letter after leading spaces, an astral letter as one character', () => {
    const editor = editorWith('<p>ab 𝒜lpha beta</p>');
    // From the space after "ab" into "beta".
    editor.commands.setTextSelection({ from: 3, to: 12 });
    const letter = firstLetterRange(selectionRuns(editor.state));
    expect(letter).not.toBeNull();
    editor.chain().setTextSelection(letter!).setDropCap().run();
    expect(editor.getHTML()).toBe(
      '<p>ab <span data-drop-cap="" class="manuscript-drop-cap">𝒜</span>lpha beta</p>',
    );
  });

  it('copies blocks and line breaks as line feeds', () => {
    const editor = editorWith('<h1>T</h1><p>a<br>b</p><p>c</p>');
    expect(plainText(editor.state.doc, 0, editor.state.doc.content.size)).toBe('T\na\nb\nc');
  });
});
