import { act, cleanup, render } from '@testing-library/react';
import { I18nextProvider } from 'react-i18next';
import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Editor } from '@tiptap/react';
import { createTextService } from '../../../foundation/i18n';
import { ChapterEditor, type EditorChange, type InputGuard } from './ChapterEditor';

afterEach(cleanup);

function mount(guard?: InputGuard, editable = true) {
  let editor: Editor | null = null;
  const changes: EditorChange[] = [];
  render(
    <I18nextProvider i18n={createTextService('en')}>
      <ChapterEditor
        initialHtml="<h1>T</h1><p>one</p>"
        editable={editable}
        spellcheck
        placeholder=""
        onChange={(change) => changes.push(change)}
        onReady={(instance) => (editor = instance)}
        inputGuard={guard}
      />
    </I18nextProvider>,
  );
  if (!editor) throw new Error('the editor did not report itself');
  return { editor: editor as Editor, changes };
}

function press(editor: Editor, key: string): boolean {
  const event = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  editor.view.dom.dispatchEvent(event);
  return event.defaultPrevented;
}

/** A paste event carrying plain text, as the web view would deliver it. */
function paste(editor: Editor, text: string): boolean {
  const event = new Event('paste', { bubbles: true, cancelable: true });
  Object.defineProperty(event, 'clipboardData', {
    value: {
      getData: (type: string) => (type === 'text/plain' ? text : ''),
      types: ['text/plain'],
    },
  });
  act(() => void editor.view.dom.dispatchEvent(event));
  return event.defaultPrevented;
}

describe('the input guard', () => {
  it('is asked about each key and each paste, and a refusal stops them', () => {
    const guard = {
      allowKey: vi.fn((event: KeyboardEvent) => event.key !== 'Enter'),
      allowPaste: vi.fn((text: string) => !text.includes('too many')),
    };
    const { editor } = mount(guard);
    editor.commands.setTextSelection(7);
    expect(press(editor, 'Enter')).toBe(true);
    expect(editor.getHTML()).toBe('<h1>T</h1><p>one</p>');
    expect(guard.allowKey).toHaveBeenCalledWith(expect.objectContaining({ key: 'Enter' }));

    expect(paste(editor, 'too many words')).toBe(true);
    expect(guard.allowPaste).toHaveBeenLastCalledWith('too many words');
    expect(editor.getHTML()).toBe('<h1>T</h1><p>one</p>');

    expect(paste(editor, ' more')).toBe(true);
    expect(guard.allowPaste).toHaveBeenLastCalledWith(' more');
    expect(editor.getHTML()).toBe('<h1>T</h1><p>one more</p>');
  });

  it('reports changes with a lazy reader of the document', () => {
    const { editor, changes } = mount();
    act(() => void editor.commands.insertContentAt(7, ' two'));
    expect(changes).toHaveLength(1);
    expect(changes[0]!.doc).toBe(editor.state.doc);
    expect(changes[0]!.html()).toBe('<h1>T</h1><p>one two</p>');
  });
});

describe('re-rendering around the editor', () => {
  function Host(props: {
    html: string;
    spellcheck: boolean;
    onReady(editor: Editor | null): void;
  }) {
    return (
      <I18nextProvider i18n={createTextService('en')}>
        <ChapterEditor
          initialHtml={props.html}
          editable
          spellcheck={props.spellcheck}
          placeholder=""
          onChange={() => undefined}
          onReady={props.onReady}
          // A new guard object each render, as a parent naturally passes.
          inputGuard={{ allowKey: () => true, allowPaste: () => true }}
        />
      </I18nextProvider>
    );
  }

  it('leaves the view alone while only the parent changes, and applies a new spellcheck setting', () => {
    let editor: Editor | null = null;
    const onReady = (instance: Editor | null) => (editor = instance);
    const view = render(<Host html="<h1>T</h1><p>one</p>" spellcheck onReady={onReady} />);
    if (!editor) throw new Error('the editor did not report itself');
    const built = editor as Editor;
    const setOptions = vi.spyOn(built, 'setOptions');

    // A save hands the parent a newer copy of the chapter; the editor keeps
    // what the writer is typing and is not redrawn under the caret.
    view.rerender(<Host html="<h1>T</h1><p>one two</p>" spellcheck onReady={onReady} />);
    view.rerender(<Host html="<h1>T</h1><p>one two</p>" spellcheck onReady={onReady} />);
    expect(setOptions).not.toHaveBeenCalled();
    expect(built.getHTML()).toBe('<h1>T</h1><p>one</p>');

    view.rerender(<Host html="<h1>T</h1><p>one two</p>" spellcheck={false} onReady={onReady} />);
    expect(built.view.dom.getAttribute('spellcheck')).toBe('false');
    expect(built.view.dom.getAttribute('autocorrect')).toBe('off');
  });
});

describe('the blocks holding the selection', () => {
  const marked = (editor: Editor) =>
    [...editor.view.dom.querySelectorAll('.manuscript-caret-block')].map((el) => el.textContent);

  it('are always laid out, including a block Enter has just made', () => {
    const { editor } = mount();
    act(() => void editor.commands.setTextSelection(7));
    expect(marked(editor)).toEqual(['one']);
    act(() => void editor.commands.splitBlock());
    act(() => void editor.commands.insertContent('F'));
    expect(marked(editor)).toEqual(['F']);
    // A selection from the heading into the text marks both ends.
    act(() => void editor.commands.setTextSelection({ from: 1, to: 6 }));
    expect(marked(editor)).toEqual(['T', 'one']);
  });
});
