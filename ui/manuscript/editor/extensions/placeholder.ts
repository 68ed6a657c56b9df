// The invitation shown on an empty chapter. It only appears while the whole
// document is one empty paragraph, so a chapter with its title heading never
// shows it; it is a decoration, never part of the stored text.
import { Extension } from '@tiptap/react';
import { Plugin, PluginKey } from '@tiptap/pm/state';
import { Decoration, DecorationSet } from '@tiptap/pm/view';

export interface PlaceholderOptions {
  text: string;
}

export const Placeholder = Extension.create<PlaceholderOptions>({
  name: 'chapterPlaceholder',
  addOptions() {
    return { text: '' };
  },
  addProseMirrorPlugins() {
    const editor = this.editor;
    const text = () => this.options.text;
    return [
      new Plugin({
        key: new PluginKey('chapterPlaceholder'),
        props: {
          decorations(state) {
            const { doc } = state;
            const only = doc.firstChild;
            if (!editor.isEditable || doc.childCount !== 1 || !only) return null;
            if (only.type.name !== 'paragraph' || only.content.size !== 0) return null;
            return DecorationSet.create(doc, [
              Decoration.node(0, only.nodeSize, {
                class: 'chapter-placeholder',
                'data-placeholder': text(),
              }),
            ]);
          },
        },
      }),
    ];
  },
});
