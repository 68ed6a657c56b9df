/**
 * The plain-text start of a chapter or note, for lists and board cards.
 * Chapters hold editor HTML and notes plain text; both go through the same
 * rule so a card reads the same whatever it shows.
 */

/** The length the wiki library shows. */
export const PREVIEW_LENGTH = 140;

const BLOCKS = /<(style|script)\b[^>]*>[\s\S]*?<\/\1\s*>/gi;
const TAGS = /<[^>]*>/g;
const ENTITIES: Record<string, string> = {
  '&nbsp;': ' ',
  '&amp;': '&',
  '&quot;': '"',
  '&#39;': "'",
};

/**
 * Style and script blocks go with their contents, every other tag becomes a
 * space, the four entities our editor writes are decoded, white space is
 * collapsed. A text longer than `limit` is cut, trimmed again and ends with
 * `ellipsis`. Anything but text gives "".
 */
export function plainTextPreview(
  content: unknown,
  limit: number = PREVIEW_LENGTH,
  ellipsis = '...',
): string {
  if (typeof content !== 'string') return '';
  const text = content
    .replace(BLOCKS, ' ')
    .replace(TAGS, ' ')
    .replace(/&(nbsp|amp|quot|#39);/gi, (entity) => ENTITIES[entity.toLowerCase()] ?? entity)
    .replace(/\s+/g, ' ')
    .trim();
  if (text.length <= limit) return text;
  return `${text.slice(0, limit).trim()}${ellipsis}`;
}
