// What binds the chapter editor to a shared chapter: the document itself and
// the carets and names of the other writers in it.
import Collaboration, { isChangeOrigin } from '@tiptap/extension-collaboration';
import CollaborationCaret from '@tiptap/extension-collaboration-caret';
import type { SharedDocument } from '../editor';
import type { ChapterSession, CoWriter } from './chapterSession';
import { DOCUMENT_FIELD } from './document';
import './carets.css';

/** A caret label as the others see it: the writer's name on their colour. */
function renderCaret(user: Record<string, unknown>): HTMLElement {
  const caret = document.createElement('span');
  caret.className = 'coediting-caret';
  const color = typeof user.color === 'string' ? user.color : '#888';
  caret.style.borderColor = color;
  const label = document.createElement('span');
  label.className = 'coediting-caret-label';
  label.style.backgroundColor = color;
  // Text, never markup: the name comes from another writer's machine.
  label.textContent = typeof user.name === 'string' ? user.name : '';
  caret.append(label);
  return caret;
}

export function sharedDocumentOf(session: ChapterSession, user: CoWriter): SharedDocument {
  return {
    extensions: [
      Collaboration.configure({ document: session.doc, field: DOCUMENT_FIELD }),
      CollaborationCaret.configure({
        provider: { awareness: session.awareness },
        user: { ...user },
        render: renderCaret,
      }),
    ],
    isRemote: isChangeOrigin,
  };
}
