// The stored HTML of an editor document, serialised block by block.
//
// A long chapter is thousands of blocks, and between two saves the writer
// usually touched a handful. Document nodes are immutable and shared between
// versions, so the HTML of each top-level block is remembered per node and a
// save serialises only the blocks that changed. The joined result is the
// engine's own serialisation of the whole document: each block becomes one
// element and the document's HTML is those elements side by side.
import { DOMSerializer, type Node as DocNode } from '@tiptap/pm/model';

const blockHtml = new WeakMap<DocNode, string>();
const documentHtmlCache = new WeakMap<DocNode, string>();
let scratch: Document | null = null;

function htmlOfBlock(block: DocNode): string {
  const known = blockHtml.get(block);
  if (known !== undefined) return known;
  scratch ??= document.implementation.createHTMLDocument('');
  const dom = DOMSerializer.fromSchema(block.type.schema).serializeNode(block, {
    document: scratch,
  });
  const html = 'outerHTML' in dom ? (dom as Element).outerHTML : (dom.textContent ?? '');
  blockHtml.set(block, html);
  return html;
}

/** The HTML of a whole document, as the editor would write it. */
export function documentHtml(doc: DocNode): string {
  const known = documentHtmlCache.get(doc);
  if (known !== undefined) return known;
  const parts: string[] = [];
  doc.forEach((block) => parts.push(htmlOfBlock(block)));
  const html = parts.join('');
  documentHtmlCache.set(doc, html);
  remember(html);
  return html;
}

// The last texts made here. A chapter's content that is one of them is
// known to be in the editor's own form, so rules that would otherwise parse
// it to normalise it (the title heading) can see at a glance that it is.
const RECENT_LIMIT = 8;
const recent: string[] = [];

function remember(html: string): void {
  recent.unshift(html);
  if (recent.length > RECENT_LIMIT) recent.length = RECENT_LIMIT;
}

/** Whether the text was made by the editor's serialiser a moment ago. */
export function isRecentEditorHtml(html: string): boolean {
  return recent.includes(html);
}

/**
 * A reader of the document as it is now, for callers that may never need the
 * text (most keystrokes are followed by more keystrokes before anyone saves).
 * Reading twice serialises once.
 */
export function lazyDocumentHtml(doc: DocNode): () => string {
  return () => documentHtml(doc);
}
