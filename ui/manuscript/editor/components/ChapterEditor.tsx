/** The rich-text area on the manuscript sheet, built for one chapter. */
import { useEffect, useRef } from 'react';
import { EditorContent, useEditor, type Editor } from '@tiptap/react';
import { chapterExtensions } from '../schema';
import { spellcheckAttributes } from '../pageStyle';
import '../fonts';
import './editor.css';

export interface ChapterEditorProps {
  /** The document to show, title heading included; read once, when the editor is built. */
  initialHtml: string;
  editable: boolean;
  spellcheck: boolean;
  placeholder: string;
  /** Every change made by the writer, with the whole document. */
  onChange(html: string): void;
  /** The editor is built; null when it goes away. */
  onReady(editor: Editor | null): void;
}

/**
 * The editor is rebuilt (the parent changes its key) whenever another chapter
 * opens, so the content is read only at construction and a document replaced
 * from outside never counts as the writer's edit.
 */
export function ChapterEditor(props: ChapterEditorProps) {
  const latest = useRef(props);
  latest.current = props;
  const editor = useEditor({
    extensions: chapterExtensions({ placeholder: props.placeholder }),
    content: props.initialHtml,
    editable: props.editable,
    editorProps: {
      attributes: { class: 'manuscript-text', ...spellcheckAttributes(props.spellcheck) },
    },
    onUpdate: ({ editor: current, transaction }) => {
      if (!transaction.docChanged) return;
      latest.current.onChange(current.getHTML());
    },
  });

  useEffect(() => {
    if (!editor) return;
    latest.current.onReady(editor);
    return () => latest.current.onReady(null);
  }, [editor]);

  useEffect(() => {
    if (editor && editor.isEditable !== props.editable) editor.setEditable(props.editable, false);
  }, [editor, props.editable]);

  useEffect(() => {
    if (!editor) return;
    editor.setOptions({
      editorProps: {
        attributes: { class: 'manuscript-text', ...spellcheckAttributes(props.spellcheck) },
      },
    });
  }, [editor, props.spellcheck]);

  return <EditorContent editor={editor} data-testid="chapter-editor" />;
}
