// A chapter as a mergeable document: started from its stored HTML, read back
// as HTML for everything that reads chapters.content.
import { createDocument, getSchema } from '@tiptap/core';
import type { Node as DocNode, Schema } from '@tiptap/pm/model';
import { prosemirrorToYXmlFragment, yXmlFragmentToProsemirror } from '@tiptap/y-tiptap';
import * as Y from 'yjs';
// The editor's modules themselves, not its index: these rules also run
// outside the page (the cloud's contract tests), without its components.
import { documentHtml } from '../editor/documentHtml';
import { chapterExtensions } from '../editor/schema';

/** The fragment of the document the editor is bound to. */
export const DOCUMENT_FIELD = 'default';

let schema: Schema | null = null;

/** The chapter schema, built once: the editor's own extensions decide it. */
export function chapterSchema(): Schema {
  schema ??= getSchema(chapterExtensions());
  return schema;
}

/**
 * An id for the changes that start a document from stored HTML, made from
 * the HTML itself. Two writers who open the same old chapter at once each
 * start it from the same text; with the same id and the same steps, their
 * starts are one and the same change, which merges into a single copy of the
 * text instead of two. Zero is avoided: it is a valid id, but a reserved-looking one.
 */
export function seedClientId(html: string): number {
  let hash = 0x811c9dc5;
  for (let i = 0; i < html.length; i++) {
    hash ^= html.charCodeAt(i);
    hash = Math.imul(hash, 0x01000193) >>> 0;
  }
  return hash === 0 ? 1 : hash;
}

/** The change that fills an empty document with the chapter's stored HTML. */
export function seedUpdate(html: string): Uint8Array {
  const seed = new Y.Doc();
  seed.clientID = seedClientId(html);
  const doc = createDocument(html, chapterSchema());
  prosemirrorToYXmlFragment(doc, seed.getXmlFragment(DOCUMENT_FIELD));
  const update = Y.encodeStateAsUpdate(seed);
  seed.destroy();
  return update;
}

/** The editor document the merged document holds now. */
export function documentNode(doc: Y.Doc): DocNode {
  return yXmlFragmentToProsemirror(chapterSchema(), doc.getXmlFragment(DOCUMENT_FIELD));
}

/** The stored HTML of the merged document, as the editor would write it. */
export function documentHtmlOf(doc: Y.Doc): string {
  return documentHtml(documentNode(doc));
}
