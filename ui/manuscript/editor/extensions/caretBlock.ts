// Blocks far from the screen are skipped by the web view's layout while the
// writer types (see editor.css). The blocks holding the caret and the other
// end of the selection must never be skipped: a block that Enter has just
// made exists before the next frame decides it is on screen, and text typed
// into a block whose layout is skipped can leave the caret behind the letter
// just typed. Marking those blocks costs one decoration per keystroke,
// whatever the length of the chapter.
import { Extension } from '@tiptap/react';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import type { ResolvedPos } from '@tiptap/pm/model';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export const CARET_BLOCK_CLASS = 'manuscript-caret-block';

/** Start and end of the top-level block around a position, or null between blocks. */
function blockAround(at: ResolvedPos): [number, number] | null {
  if (at.depth < 1) return null;
  return [at.before(1), at.after(1)];
}

export const CaretBlock = Extension.create({
  name: 'caretBlock',
  addProseMirrorPlugins() {
    return [
      new Plugin({
        key: new PluginKey('caretBlock'),
        props: {
          decorations(state) {
            const { $head, $anchor } = state.selection;
            const blocks = [blockAround($head), blockAround($anchor)].filter(
              (b): b is [number, number] => b !== null,
            );
            if (blocks.length === 0) return null;
            const unique = blocks.filter((b, i) => blocks.findIndex((o) => o[0] === b[0]) === i);
            return DecorationSet.create(
              state.doc,
              unique.map(([from, to]) => Decoration.node(from, to, { class: CARET_BLOCK_CLASS })),
            );
          },
        },
      }),
    ];
  },
});
