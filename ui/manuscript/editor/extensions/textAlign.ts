// Alignment of paragraphs and headings. Stored as an inline style because
// that is what the export and older chapters read; justified text also
// resets white-space so long lines wrap instead of stretching the page.
import { Extension } from '@tiptap/react';

export const ALIGNMENTS = ['left', 'center', 'right', 'justify'] as const;
export type Alignment = (typeof ALIGNMENTS)[number];

const ALIGNED_NODES = ['paragraph', 'heading'];

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    textAlign: {
      setTextAlign: (alignment: Alignment) => ReturnType;
      unsetTextAlign: () => ReturnType;
    };
  }
}

function isAlignment(value: string): value is Alignment {
  return (ALIGNMENTS as readonly string[]).includes(value);
}

/** The style attribute written for an alignment. */
export function alignmentStyle(alignment: Alignment): string {
  return alignment === 'justify'
    ? 'text-align: justify; white-space: normal'
    : `text-align: ${alignment}`;
}

export const TextAlign = Extension.create({
  name: 'textAlign',
  addGlobalAttributes() {
    return [
      {
        types: ALIGNED_NODES,
        attributes: {
          textAlign: {
            default: null,
            parseHTML: (element: HTMLElement) => {
              const value = element.style.textAlign;
              return isAlignment(value) ? value : null;
            },
            renderHTML: (attributes: Record<string, unknown>) => {
              const value = attributes.textAlign;
              return typeof value === 'string' && isAlignment(value)
                ? { style: alignmentStyle(value) }
                : {};
            },
          },
        },
      },
    ];
  },
  addCommands() {
    return {
      setTextAlign:
        (alignment) =>
        ({ commands, tr, state, dispatch }) => {
          if (!isAlignment(alignment)) return false;
          if (alignment === 'justify') commands.unsetTextAlign();
          const applied = ALIGNED_NODES.map((type) =>
            commands.updateAttributes(type, { textAlign: alignment }),
          ).some(Boolean);
          if (applied) return true;
          // When the command chain refuses (a selection across node kinds it
          // cannot update), set the attribute on each block directly.
          let changed = false;
          const { from, to } = state.selection;
          state.doc.nodesBetween(from, to, (node, pos) => {
            if (ALIGNED_NODES.includes(node.type.name) && node.attrs.textAlign !== alignment) {
              tr.setNodeMarkup(pos, undefined, { ...node.attrs, textAlign: alignment });
              changed = true;
            }
          });
          if (changed && dispatch) dispatch(tr);
          return changed;
        },
      unsetTextAlign:
        () =>
        ({ commands }) =>
          ALIGNED_NODES.map((type) => commands.resetAttributes(type, 'textAlign')).some(Boolean),
    };
  },
  addKeyboardShortcuts() {
    return {
      'Mod-Shift-l': () => this.editor.commands.setTextAlign('left'),
      'Mod-Shift-e': () => this.editor.commands.setTextAlign('center'),
      'Mod-Shift-r': () => this.editor.commands.setTextAlign('right'),
      'Mod-Shift-j': () => this.editor.commands.setTextAlign('justify'),
    };
  },
});
