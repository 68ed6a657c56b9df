/** Which hero tagline greets the writer. */

export interface Tagline {
  title: string;
  subtitle: string;
}

/** The usable entries of the translated tagline list (anything else is skipped). */
export function readTaglines(value: unknown): Tagline[] {
  if (!Array.isArray(value)) return [];
  const out: Tagline[] = [];
  for (const entry of value) {
    if (typeof entry !== 'object' || entry === null) continue;
    const { title, subtitle } = entry as Record<string, unknown>;
    if (typeof title === 'string' && typeof subtitle === 'string') out.push({ title, subtitle });
  }
  return out;
}

/**
 * The index of the tagline to show, never the one shown last time, or null
 * when there is none. `random` gives a number in [0, 1).
 */
export function pickTaglineIndex(
  count: number,
  lastIndex: number | null,
  random: () => number,
): number | null {
  if (count <= 0) return null;
  if (count === 1) return 0;
  const drawn = Math.min(count - 1, Math.max(0, Math.floor(random() * count)));
  const last = lastIndex === null ? null : lastIndex % count;
  return drawn === last ? (drawn + 1) % count : drawn;
}
