import { afterEach, describe, expect, it } from 'vitest';
import { Editor } from '@tiptap/react';
import { chapterExtensions } from './schema';
import { TOOLBAR, isSeparator, type ToolbarAction } from './toolbar';

let editor: Editor | null = null;
afterEach(() => {
  editor?.destroy();
  editor = null;
});

function action(id: string): ToolbarAction {
  const item = TOOLBAR.find((i) => i.id === id);
  if (!item || isSeparator(item)) throw new Error(`no action ${id}`);
  return item;
}

describe('toolbar actions', () => {
  it.each([
    ['bold', '<p><strong>ab</strong></p>', 'bold'],
    ['italic', '<p><em>ab</em></p>', 'italic'],
    ['strike', '<p><s>ab</s></p>', 'strike'],
    [
      'align-justify',
      '<p style="text-align: justify; white-space: normal;">ab</p>',
      'align-justify',
    ],
  ])('%s changes the selection and lights up', (id, html, activeId) => {
    editor = new Editor({ extensions: chapterExtensions(), content: '<p>ab</p>' });
    editor.commands.selectAll();
    expect(action(activeId).isActive(editor)).toBe(false);
    action(id).run(editor);
    expect(editor.getHTML()).toBe(html);
    expect(action(activeId).isActive(editor)).toBe(true);
  });

  it('clear format turns the title heading and a quote into plain paragraphs without marks', () => {
    editor = new Editor({
      extensions: chapterExtensions(),
      content: '<h1>Title</h1><blockquote><p><strong>q</strong></p></blockquote>',
    });
    editor.commands.selectAll();
    action('clear-format').run(editor);
    expect(editor.getHTML()).toBe('<p>Title</p><p>q</p>');
  });

  it('an alignment button does not toggle back', () => {
    editor = new Editor({ extensions: chapterExtensions(), content: '<p>ab</p>' });
    editor.commands.selectAll();
    action('align-center').run(editor);
    action('align-center').run(editor);
    expect(editor.getHTML()).toBe('<p style="text-align: center;">ab</p>');
  });
});
