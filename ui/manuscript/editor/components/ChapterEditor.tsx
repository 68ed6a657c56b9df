/** The rich-text area on the manuscript sheet, built for one chapter. */
import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { EditorContent, useEditor, type AnyExtension, type Editor } from '@tiptap/react';
import type { Node as DocNode, Slice } from '@tiptap/pm/model';
import { Selection, type Transaction } from '@tiptap/pm/state';
import type { EditorView } from '@tiptap/pm/view';
import { chapterExtensions } from '../schema';
import { spellcheckAttributes } from '../pageStyle';
import { lazyDocumentHtml } from '../documentHtml';
import { ContextMenu } from './ContextMenu';
import '../fonts';
import './editor.css';

/**
 * One change of the writer's. The document is handed over as it is; its HTML
 * is made only when someone asks, because serialising a long chapter on
 * every keystroke would cost more than the keystroke itself.
 */
export interface EditorChange {
  /** The document after the change; immutable, so it can be kept and read later. */
  doc: DocNode;
  /** Its stored HTML, serialised on the first call. */
  html(): string;
}

/** Limits on what the writer may add (an event's word cap); false refuses the key or the paste. */
export interface InputGuard {
  allowKey(event: KeyboardEvent): boolean;
  allowPaste(text: string): boolean;
}

/** A document shared with other writers, which the editor shows and changes instead of its own. */
export interface SharedDocument {
  /** The extensions that bind the editor to it; read once, when the editor is built. */
  extensions: AnyExtension[];
  /** Whether a change came from another writer rather than from this one's keys. */
  isRemote(transaction: Transaction): boolean;
}

export interface ChapterEditorProps {
  /** The document to show, title heading included; read once, when the editor is built. */
  initialHtml: string;
  /** Set when the chapter is shared live; then initialHtml is not read. */
  shared?: SharedDocument;
  editable: boolean;
  spellcheck: boolean;
  placeholder: string;
  /** Every change made by the writer. */
  onChange(change: EditorChange): void;
  /** Every change that came from another writer through the shared document. */
  onRemoteChange?(change: EditorChange): void;
  /** The editor is built; null when it goes away. */
  onReady(editor: Editor | null): void;
  inputGuard?: InputGuard;
}

interface MenuPlace {
  x: number;
  y: number;
}

/** The plain text of a paste, as the guard judges it. */
function pastedText(event: ClipboardEvent | DragEvent, slice: Slice): string {
  const data = 'clipboardData' in event ? event.clipboardData : event.dataTransfer;
  const text = data?.getData('text/plain');
  return text || slice.content.textBetween(0, slice.content.size, '\n', '\n');
}

/**
 * The editor is rebuilt (the parent changes its key) whenever another chapter
 * opens, so the content is read only at construction and a document replaced
 * from outside never counts as the writer's edit. The context menu belongs to
 * the editor, so it goes away with it when the chapter changes.
 */
export function ChapterEditor(props: ChapterEditorProps) {
  const latest = useRef(props);
  latest.current = props;
  const [menu, setMenu] = useState<MenuPlace | null>(null);
  /** Set while the context menu pastes text the guard has already allowed. */
  const guardPassed = useRef(false);

  // The editor compares its options with the last ones at every render and
  // re-applies them when any differs, which redraws the view and puts the
  // selection back from its state. Keeping the options the same objects
  // between renders means that happens only when a setting really changes,
  // never in the middle of the writer's typing.
  // The shared document is the chapter's for the editor's whole life (a
  // new chapter remounts the editor), so it is read once.
  const [shared] = useState(props.shared);
  const extensions = useMemo(
    () => chapterExtensions({ placeholder: props.placeholder, shared: shared?.extensions }),
    [props.placeholder, shared],
  );
  const editorProps = useMemo(
    () => ({
      attributes: { class: 'manuscript-text', ...spellcheckAttributes(props.spellcheck) },
      handleKeyDown: (_view: EditorView, event: KeyboardEvent) => {
        const guard = latest.current.inputGuard;
        if (!guard || guard.allowKey(event)) return false;
        event.preventDefault();
        return true;
      },
      handlePaste: (_view: EditorView, event: ClipboardEvent, slice: Slice) => {
        if (guardPassed.current) return false;
        const guard = latest.current.inputGuard;
        if (!guard || guard.allowPaste(pastedText(event, slice))) return false;
        event.preventDefault();
        return true;
      },
      // Text dragged in adds words just like a paste does.
      handleDrop: (_view: EditorView, event: DragEvent, slice: Slice, moved: boolean) => {
        const guard = latest.current.inputGuard;
        if (moved || !guard || guard.allowPaste(pastedText(event, slice))) return false;
        event.preventDefault();
        return true;
      },
      handleDOMEvents: {
        contextmenu: (view: EditorView, event: MouseEvent) => {
          event.preventDefault();
          // A secondary click away from the selection moves the caret there,
          // as a click would; inside the selection it keeps it for the menu.
          const at = view.posAtCoords({ left: event.clientX, top: event.clientY });
          const { from, to } = view.state.selection;
          if (at && (at.pos < from || at.pos > to)) {
            const caret = Selection.near(view.state.doc.resolve(at.pos));
            view.dispatch(view.state.tr.setSelection(caret));
          }
          setMenu({ x: event.clientX, y: event.clientY });
          return true;
        },
      },
    }),
    [props.spellcheck],
  );
  const onUpdate = useCallback(
    ({ editor: current, transaction }: { editor: Editor; transaction: Transaction }) => {
      if (!transaction.docChanged) return;
      const doc = current.state.doc;
      const change = { doc, html: lazyDocumentHtml(doc) };
      if (shared?.isRemote(transaction)) latest.current.onRemoteChange?.(change);
      else latest.current.onChange(change);
    },
    [shared],
  );
  // Read once: the parent's copy of the chapter changes with every save.
  const [initialHtml] = useState(props.initialHtml);
  const editor = useEditor({
    extensions,
    // A shared document fills the editor itself.
    content: shared ? undefined : initialHtml,
    editable: props.editable,
    editorProps,
    onUpdate,
  });

  useEffect(() => {
    if (!editor) return;
    latest.current.onReady(editor);
    return () => latest.current.onReady(null);
  }, [editor]);

  // Before and after each of its commits anywhere on the page, React saves
  // and restores the selection of a focused editable element, and for an
  // editable element it finds the offsets by walking the element's whole
  // DOM: in a long chapter that walk costs more than the keystroke that
  // caused the commit. React never touches the editor's DOM, and the editor
  // keeps its own selection, so the editing area answers React's question
  // as a plain element would. The attribute, which is what the web view
  // honours, is untouched.
  useEffect(() => {
    if (!editor) return;
    const dom = editor.view.dom;
    Object.defineProperty(dom, 'contentEditable', {
      configurable: true,
      get: () => (dom.getAttribute('contenteditable') === 'false' ? 'false' : 'inherit'),
    });
    return () => {
      delete (dom as { contentEditable?: string }).contentEditable;
    };
  }, [editor]);

  useEffect(() => {
    if (editor && editor.isEditable !== props.editable) editor.setEditable(props.editable, false);
  }, [editor, props.editable]);

  const closeMenu = useCallback(() => setMenu(null), []);

  /** The context menu's paste: refused on a read-only page, and judged by the guard. */
  const pasteFromMenu = useCallback(
    (text: string): boolean => {
      if (!editor || !editor.isEditable) return false;
      const guard = latest.current.inputGuard;
      if (guard && !guard.allowPaste(text)) return false;
      guardPassed.current = true;
      try {
        return editor.view.pasteText(text);
      } finally {
        guardPassed.current = false;
      }
    },
    [editor],
  );

  return (
    <>
      <EditorContent editor={editor} data-testid="chapter-editor" />
      {editor && menu && (
        <ContextMenu
          editor={editor}
          x={menu.x}
          y={menu.y}
          paste={pasteFromMenu}
          onClose={closeMenu}
        />
      )}
    </>
  );
}
