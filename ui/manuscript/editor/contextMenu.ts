// What the editor's own context menu offers for a given selection, and where
// a drop cap goes. Kept apart from the component so the rules read, and are
// checked, in one place.
import type { Node as DocNode } from '@tiptap/pm/model';
import type { EditorState } from '@tiptap/pm/state';

/** The letter of a clipboard shortcut as the menu shows it: "⌘C" on Apple systems, else "Ctrl+C". */
export function shortcutLabel(letter: 'C' | 'X' | 'V', apple: boolean): string {
  return apple ? `⌘${letter}` : `Ctrl+${letter}`;
}

/** Whether the page runs on an Apple system, where shortcuts use the command key. */
export function isApplePlatform(
  nav: Pick<Navigator, 'platform' | 'userAgent'> | undefined = globalThis.navigator,
): boolean {
  if (!nav) return false;
  return /Mac|iPhone|iPad|iPod/i.test(nav.platform || nav.userAgent || '');
}

export interface MenuFacts {
  editable: boolean;
  /** The selection's plain text (empty for a caret). */
  selectedText: string;
  /** The caret or the selection lies in a drop cap. */
  inDropCap: boolean;
  /** What the clipboard held when the menu opened; null when it could not be read. */
  clipboardText: string | null;
}

export interface MenuState {
  copy: boolean;
  cut: boolean;
  paste: boolean;
  makeDropCap: boolean;
  removeDropCap: boolean;
}

const NOT_WHITE = /\S/u;

export function menuState(facts: MenuFacts): MenuState {
  const hasText = facts.selectedText !== '';
  return {
    copy: hasText,
    cut: facts.editable && hasText,
    // A clipboard the web view would not let us read may still hold text;
    // the item stays usable and the paste itself finds out.
    paste: facts.editable && (facts.clipboardText === null || facts.clipboardText !== ''),
    makeDropCap: facts.editable && NOT_WHITE.test(facts.selectedText) && !facts.inDropCap,
    removeDropCap: facts.editable && facts.inDropCap,
  };
}

/** A stretch of a text node inside the selection, at its document position. */
export interface TextRun {
  pos: number;
  text: string;
}

/**
 * The document range of the first character that is not white space, one
 * whole character: a letter outside the basic plane takes two positions.
 */
export function firstLetterRange(runs: readonly TextRun[]): { from: number; to: number } | null {
  for (const run of runs) {
    let offset = 0;
    for (const character of run.text) {
      if (NOT_WHITE.test(character)) {
        return { from: run.pos + offset, to: run.pos + offset + character.length };
      }
      offset += character.length;
    }
  }
  return null;
}

/** The text nodes of the selection, clipped to it, in document order. */
export function selectionRuns(state: EditorState): TextRun[] {
  const { from, to } = state.selection;
  const runs: TextRun[] = [];
  state.doc.nodesBetween(from, to, (node, pos) => {
    if (!node.isText || !node.text) return true;
    const start = Math.max(from, pos);
    const end = Math.min(to, pos + node.text.length);
    if (end > start) runs.push({ pos: start, text: node.text.slice(start - pos, end - pos) });
    return false;
  });
  return runs;
}

/** Plain text of a range: blocks and line breaks become line feeds. */
export function plainText(doc: DocNode, from: number, to: number): string {
  return doc.textBetween(from, to, '\n', (leaf) => (leaf.type.name === 'hardBreak' ? '\n' : ''));
}
