// The formatting toolbar as data: each button is a record the bar renders the
// same way, so adding one is a line here, not a new branch in a component.
import type { Editor } from '@tiptap/react';
import type { Alignment } from './extensions/textAlign';

export interface ToolbarAction {
  id: string;
  /** Text key of the button's title. */
  labelKey: string;
  /** What the button shows. */
  glyph: string;
  run(editor: Editor): void;
  isActive(editor: Editor): boolean;
}

/** A thin rule between groups of buttons. */
export interface ToolbarSeparator {
  id: string;
  separator: true;
}

export type ToolbarItem = ToolbarAction | ToolbarSeparator;

export function isSeparator(item: ToolbarItem): item is ToolbarSeparator {
  return 'separator' in item;
}

const never = () => false;

/** Removes every mark and turns the selected blocks, the title heading too, into paragraphs. */
export function clearFormat(editor: Editor): void {
  editor.chain().focus().unsetAllMarks().clearNodes().setParagraph().run();
}

function alignment(id: Alignment, labelKey: string, glyph: string): ToolbarAction {
  return {
    id: `align-${id}`,
    labelKey,
    glyph,
    run: (editor) => void editor.chain().focus().setTextAlign(id).run(),
    isActive: (editor) =>
      editor.isActive('paragraph', { textAlign: id }) ||
      editor.isActive('heading', { textAlign: id }),
  };
}

export const TOOLBAR: readonly ToolbarItem[] = [
  {
    id: 'bold',
    labelKey: 'editor.menu_bold_title',
    glyph: 'B',
    run: (editor) => void editor.chain().focus().toggleBold().run(),
    isActive: (editor) => editor.isActive('bold'),
  },
  {
    id: 'italic',
    labelKey: 'editor.menu_italic_title',
    glyph: 'I',
    run: (editor) => void editor.chain().focus().toggleItalic().run(),
    isActive: (editor) => editor.isActive('italic'),
  },
  {
    id: 'strike',
    labelKey: 'editor.menu_strike_title',
    glyph: 'S',
    run: (editor) => void editor.chain().focus().toggleStrike().run(),
    isActive: (editor) => editor.isActive('strike'),
  },
  {
    id: 'em-dash',
    labelKey: 'editor.menu_em_dash_title',
    glyph: '—',
    run: (editor) => void editor.chain().focus().insertEmDash().run(),
    isActive: never,
  },
  {
    id: 'guillemets',
    labelKey: 'editor.menu_guillemets_title',
    glyph: '«»',
    run: (editor) => void editor.chain().focus().insertGuillemets().run(),
    isActive: never,
  },
  { id: 'sep-clear', separator: true },
  {
    id: 'clear-format',
    labelKey: 'editor.menu_clear_format_title',
    glyph: '⌫',
    run: clearFormat,
    isActive: never,
  },
  { id: 'sep-align', separator: true },
  alignment('left', 'editor.align_left', '⇤'),
  alignment('center', 'editor.align_center', '≡'),
  alignment('right', 'editor.align_right', '⇥'),
  alignment('justify', 'editor.align_justify', '☰'),
];
