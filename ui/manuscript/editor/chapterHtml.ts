// The rules on stored chapter HTML that hold outside the editor too: pages
// left by the old paginated layout are unwrapped, the title heading is put in
// front of the text, and the title is read back from the first heading. They
// parse with the page's own DOM parser into an inert document, so nothing in
// a chapter's HTML runs while these rules look at it.

import { clampChapterTitle } from '../records';
import { isRecentEditorHtml } from './documentHtml';

const EMPTY_DOCUMENT = '<p></p>';
const MAX_UNWRAP_ROUNDS = 32;

/** Heading text for a chapter whose title is empty. */
export const UNTITLED_HEADING = 'Sin título';

function parseBody(html: string): HTMLElement {
  return new DOMParser().parseFromString(`<body>${html}</body>`, 'text/html').body;
}

function isPageWrapper(node: Element): boolean {
  return node.tagName === 'DIV' && node.getAttribute('data-type') === 'page';
}

/** Removes the page wrappers an earlier layout put around the blocks. */
export function unwrapPages(content: string): string {
  let text = content.trim() || EMPTY_DOCUMENT;
  for (let round = 0; round < MAX_UNWRAP_ROUNDS; round += 1) {
    const body = parseBody(text);
    const elements = [...body.children];
    if (elements.length === 0) return text;
    if (!elements.some(isPageWrapper)) return text;
    let next: string;
    if (elements.every(isPageWrapper)) {
      next =
        elements
          .map((el) => el.innerHTML)
          .join('')
          .trim() || EMPTY_DOCUMENT;
    } else {
      next = elements.map((el) => (isPageWrapper(el) ? el.innerHTML : el.outerHTML)).join('');
    }
    if (next === text) return text;
    text = next;
  }
  return text.trim() || EMPTY_DOCUMENT;
}

// The canvas asks for the open chapter's document on every render, and the
// answer takes a full parse of the chapter. The last few answers are kept;
// the stored texts are compared as they are (most often the very same string).
const REMEMBERED_HEADINGS = 8;
const rememberedHeadings: { content: string; title: string; html: string }[] = [];

/** Text as the HTML serialiser writes it inside an element. */
function escapeText(text: string): string {
  return text
    .replace(/&/g, '&amp;')
    .replace(/\u00a0/g, '&nbsp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;');
}

const EDITOR_HEADING_OPEN = /^<h1(?: style="[^"<>]*")?>/;

/**
 * Whether the editor's own HTML already opens with the title heading: then
 * the document to show is the content itself, and parsing a long chapter
 * after every save to learn that is saved.
 */
function alreadyHeaded(content: string, headingText: string): boolean {
  const open = EDITOR_HEADING_OPEN.exec(content);
  if (!open) return false;
  return (
    content.startsWith(`${escapeText(headingText)}</h1>`, open[0].length) &&
    isRecentEditorHtml(content)
  );
}

/** The document the editor shows: the content with its title in a leading `h1`. */
export function withTitleHeading(content: string, title: string): string {
  const known = rememberedHeadings.find((e) => e.content === content && e.title === title);
  if (known) return known.html;
  if (alreadyHeaded(content, title.trim() || UNTITLED_HEADING)) return content;
  const html = buildTitleHeading(content, title);
  rememberedHeadings.unshift({ content, title, html });
  rememberedHeadings.length = Math.min(rememberedHeadings.length, REMEMBERED_HEADINGS);
  return html;
}

/** The title-heading rule by a full parse, whatever the content looks like. */
export function buildTitleHeading(content: string, title: string): string {
  const body = parseBody(unwrapPages(content));
  const headingText = title.trim() || UNTITLED_HEADING;
  const first = body.firstElementChild;
  if (first && first.tagName === 'H1') {
    // Placed as text, so "<" or "&" in a title stay what they are.
    first.textContent = headingText;
  } else {
    const heading = body.ownerDocument.createElement('h1');
    heading.textContent = headingText;
    body.insertBefore(heading, body.firstChild);
  }
  return body.innerHTML;
}

// Every save reads the title back from the chapter, and a full parse of a
// long chapter takes longer than the save's own work. When the text opens
// with an element it is that element that comes first, whatever page
// wrappers follow, so only the part up to its end needs parsing.
const OPENS_WITH_TITLE = /^<h1[\s>]/i;
const OPENS_WITH_OTHER_BLOCK = /^<(p|h[2-6]|ul|ol|blockquote|pre|hr)[\s>/]/i;
const TITLE_END = /<\/h1\s*>/i;

/**
 * The title written by a leading `h1`, or empty text (which keeps the stored
 * title). Cut to the length a chapter row keeps, so a heading of any length
 * still saves; the heading itself keeps every character.
 */
export function titleFromContent(content: string): string {
  return clampChapterTitle(headingTitle(content));
}

function headingTitle(content: string): string {
  const trimmed = content.trim();
  if (OPENS_WITH_OTHER_BLOCK.test(trimmed)) return '';
  if (OPENS_WITH_TITLE.test(trimmed)) {
    const end = TITLE_END.exec(trimmed);
    if (end) return titleFromWholeContent(trimmed.slice(0, end.index + end[0].length));
  }
  return titleFromWholeContent(content);
}

function titleFromWholeContent(content: string): string {
  const unwrapped = unwrapPages(content);
  if (unwrapped.trim() === '') return '';
  const first = parseBody(unwrapped).firstElementChild;
  return first && first.tagName === 'H1' ? (first.textContent ?? '').trim() : '';
}
