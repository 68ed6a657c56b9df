// The drop cap: a mark on one letter that the page styles as a large floating
// initial. Stored as a span the export and the preview recognise by its
// attribute, whatever class it carries.
import { Mark, mergeAttributes } from '@tiptap/react';

declare module '@tiptap/core' {
  interface Commands<ReturnType> {
    dropCap: {
      setDropCap: () => ReturnType;
      unsetDropCap: () => ReturnType;
      toggleDropCap: () => ReturnType;
    };
  }
}

export const DropCap = Mark.create({
  name: 'dropCap',
  // A letter typed right after the initial is ordinary text.
  inclusive: false,
  parseHTML() {
    return [{ tag: 'span[data-drop-cap]' }];
  },
  renderHTML({ HTMLAttributes }) {
    return [
      'span',
      mergeAttributes(HTMLAttributes, { 'data-drop-cap': '', class: 'manuscript-drop-cap' }),
      0,
    ];
  },
  addCommands() {
    return {
      setDropCap:
        () =>
        ({ commands }) =>
          commands.setMark(this.name),
      unsetDropCap:
        () =>
        ({ commands }) =>
          commands.unsetMark(this.name),
      toggleDropCap:
        () =>
        ({ commands }) =>
          commands.toggleMark(this.name),
    };
  },
});
