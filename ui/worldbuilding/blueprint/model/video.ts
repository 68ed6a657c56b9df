/** Reading a video id out of whatever the writer pasted: a link in one of its forms, or the id itself. */

const ID = '([A-Za-z0-9_-]{11})';
// Tried in this order; the first that matches anywhere in the text wins.
const PATTERNS = [
  new RegExp(`youtube\\.com/watch\\?v=${ID}`),
  new RegExp(`youtu\\.be/${ID}`),
  new RegExp(`youtube\\.com/embed/${ID}`),
];
const BARE_ID = /^[A-Za-z0-9_-]{11}$/;

/** The 11-character video id, or "" when none can be taken from the text. */
export function videoIdOf(text: unknown): string {
  if (typeof text !== 'string') return '';
  for (const pattern of PATTERNS) {
    const match = pattern.exec(text);
    if (match?.[1]) return match[1];
  }
  const trimmed = text.trim();
  return BARE_ID.test(trimmed) ? trimmed : '';
}

/** A stored id is only used when it is exactly an id: it ends up in the player's address. */
export function storedVideoId(value: unknown): string {
  return typeof value === 'string' && BARE_ID.test(value) ? value : '';
}
