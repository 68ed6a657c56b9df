// A chapter's converted HTML cut down to what the editor understands. Any
// element outside the list is replaced by its children, so the text of
// tables, spans and the like stays while their markup goes; scripts and
// styles go with their content; every attribute goes except a link's
// address, which stays only for web and mail addresses.
import { parseInert } from './split';

export const ALLOWED_TAGS: ReadonlySet<string> = new Set([
  'P',
  'BR',
  'STRONG',
  'B',
  'EM',
  'I',
  'U',
  'S',
  'STRIKE',
  'UL',
  'OL',
  'LI',
  'H1',
  'H2',
  'H3',
  'H4',
  'H5',
  'H6',
  'BLOCKQUOTE',
  'A',
  'CODE',
  'PRE',
]);

const DROPPED_WITH_CONTENT: ReadonlySet<string> = new Set([
  'SCRIPT',
  'STYLE',
  'TEMPLATE',
  'NOSCRIPT',
  'IFRAME',
  'OBJECT',
  'EMBED',
  'SVG',
  'MATH',
]);

/** Address schemes a link may keep; anything else could run or fetch something. */
const SAFE_LINK = /^(https?|mailto):/i;

/** Whether a link address may stay: an absolute web or mail address. */
export function isSafeImportedLink(href: string): boolean {
  // Control characters and spaces are ignored by browsers inside a scheme
  // ("java\tscript:"), so they are removed before the scheme is read.
  // eslint-disable-next-line no-control-regex
  const compact = href.replace(/[\u0000-\u0020\u007f]/g, '');
  return SAFE_LINK.test(compact);
}

function cleanChildren(parent: Node): void {
  let child = parent.firstChild;
  while (child) {
    const next = child.nextSibling;
    if (child.nodeType === Node.TEXT_NODE) {
      child = next;
      continue;
    }
    if (child.nodeType !== Node.ELEMENT_NODE) {
      parent.removeChild(child);
      child = next;
      continue;
    }
    const el = child as Element;
    const tag = el.tagName.toUpperCase();
    if (DROPPED_WITH_CONTENT.has(tag)) {
      parent.removeChild(el);
      child = next;
      continue;
    }
    if (!ALLOWED_TAGS.has(tag)) {
      // Its children take its place and are cleaned where they now stand.
      const first = el.firstChild;
      while (el.firstChild) parent.insertBefore(el.firstChild, el);
      parent.removeChild(el);
      child = first ?? next;
      continue;
    }
    for (const attribute of [...el.attributes]) {
      const keep =
        tag === 'A' &&
        attribute.name === 'href' &&
        attribute.value.trim() !== '' &&
        isSafeImportedLink(attribute.value);
      if (!keep) el.removeAttribute(attribute.name);
    }
    cleanChildren(el);
    child = next;
  }
}

/** The cleaned HTML of one chapter; "<p></p>" when nothing is left. */
export function cleanChapterHtml(html: string): string {
  const root = parseInert(html.trim() === '' ? '<p></p>' : html);
  if (!root) return '<p></p>';
  cleanChildren(root);
  return root.innerHTML.trim() || '<p></p>';
}
