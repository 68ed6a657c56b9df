// HTML shown outside the editor (a version preview, an imported chapter
// before it is accepted) did not pass through the editor's schema, so it is
// cleaned down to the elements and attributes a chapter may hold.
import DOMPurify from 'dompurify';

const ALLOWED_TAGS = [
  'p',
  'h1',
  'h2',
  'h3',
  'h4',
  'h5',
  'h6',
  'blockquote',
  'ul',
  'ol',
  'li',
  'pre',
  'code',
  'hr',
  'br',
  'strong',
  'b',
  'em',
  'i',
  's',
  'del',
  'strike',
  'u',
  'a',
  'span',
];
const ALLOWED_ATTR = ['href', 'target', 'rel', 'style', 'class', 'data-drop-cap'];

export function previewHtml(html: string): string {
  return DOMPurify.sanitize(html, { ALLOWED_TAGS, ALLOWED_ATTR, ALLOW_DATA_ATTR: false });
}
