/** Finding entries in a category's list, and the lines a list row shows. */
import type { WikiEntry } from './records/types';

/**
 * Entries whose searched fields contain the trimmed query, ignoring case. A
 * plain substring: "angel" does not find "ángel", as writers of the wiki
 * expect names to be found as they are spelled.
 */
export function filterEntries(
  entries: readonly WikiEntry[],
  fields: readonly string[],
  query: string,
): readonly WikiEntry[] {
  const needle = query.trim().toLowerCase();
  if (needle === '') return entries;
  return entries.filter((entry) =>
    fields.some((field) => (entry.texts[field] ?? '').toLowerCase().includes(needle)),
  );
}

/** How much of a note's body its list row shows. */
export const NOTE_SNIPPET_LENGTH = 80;

/** A note's row line: its first 80 characters, white space made single, "…" when there is more. */
export function noteSnippet(content: string): string {
  const single = content.replace(/\s+/g, ' ');
  if (single.length <= NOTE_SNIPPET_LENGTH) return single;
  return `${single.slice(0, NOTE_SNIPPET_LENGTH)}…`;
}
