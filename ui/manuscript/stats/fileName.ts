// The name offered for a statistics export: safe to create on every system.

const MAX_STEM = 80;
const LAST_RESORT = 'proyecto';

/** Names Windows refuses for a file whatever its extension. */
const RESERVED = /^(con|prn|aux|nul|com[0-9]|lpt[0-9])$/i;

/**
 * "nerith_stats_" and the cleaned title, then ".json". Cleaning drops the
 * characters some system refuses in a name (< > : " / \ | ? * and control
 * characters), joins words with "_", and keeps at most 80 characters.
 */
export function exportFileName(title: string, fallbackTitle: string): string {
  const source = title.trim() || fallbackTitle.trim();
  // White space goes first, so a tab or a line break between two words
  // still separates them once the other control characters are dropped.
  let stem = source
    .replace(/\s+/g, '_')
    // eslint-disable-next-line no-control-regex
    .replace(/[<>:"/\\|?*\u0000-\u001f\u007f]/g, '');
  stem = Array.from(stem).slice(0, MAX_STEM).join('');
  // A name ending in a dot or made only of dots and underscores names nothing
  // useful, and Windows drops trailing dots and spaces on its own.
  stem = stem.replace(/[._]+$/, '');
  if (!stem.replace(/[._]/g, '') || RESERVED.test(stem)) stem = LAST_RESORT;
  return `nerith_stats_${stem}.json`;
}
