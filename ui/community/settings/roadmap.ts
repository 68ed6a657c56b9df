/**
 * The roadmap and the release notes as the text tables hold them, read
 * defensively: the lists come from translated files, and a malformed entry in
 * one language must not take the whole pane down.
 */

export interface RoadmapBlock {
  id: string;
  phase: string;
  items: string[];
}

export interface ReleaseChange {
  type: string;
  text: string;
}

export interface Release {
  version: string;
  date: string;
  changes: ReleaseChange[];
}

/** The phase that is being built now; its card is set apart. */
export const IN_DEVELOPMENT_BLOCK = 'in_dev';

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);
const text = (value: unknown): string => (typeof value === 'string' ? value.trim() : '');
const list = (value: unknown): unknown[] => (Array.isArray(value) ? value : []);

export function readRoadmapBlocks(value: unknown): RoadmapBlock[] {
  return list(value)
    .filter(isRecord)
    .map((block) => ({
      id: text(block.id),
      phase: text(block.phase),
      items: list(block.items).map(text).filter(Boolean),
    }))
    .filter((block) => block.phase !== '');
}

/**
 * The release notes newest first. The table keeps them oldest first so a
 * new version is appended at the end of the file.
 */
export function readReleases(value: unknown): Release[] {
  return list(value)
    .filter(isRecord)
    .map((release) => ({
      version: text(release.version),
      date: text(release.date),
      changes: list(release.changes)
        .filter(isRecord)
        .map((change) => ({ type: text(change.type), text: text(change.text) }))
        .filter((change) => change.text !== ''),
    }))
    .filter((release) => release.version !== '')
    .reverse();
}

/** Additions lead a version's notes, then removals, then fixes, then everything else. */
const TYPE_RANK: Readonly<Record<string, number>> = { feature: 0, deleted: 1, fix: 2 };
const rankOf = (type: string) => TYPE_RANK[type] ?? 3;

/** A version's changes grouped by type, each group keeping the table's order. */
export function orderChanges(changes: readonly ReleaseChange[]): ReleaseChange[] {
  return changes
    .map((change, index) => ({ change, index }))
    .sort((a, b) => rankOf(a.change.type) - rankOf(b.change.type) || a.index - b.index)
    .map(({ change }) => change);
}

export type ChangeBadge = 'feature' | 'deleted' | 'improvement' | 'fix';

/** The badge a change carries; a type without its own badge is shown as a fix. */
export function changeBadge(type: string): ChangeBadge {
  return type === 'feature' || type === 'deleted' || type === 'improvement' ? type : 'fix';
}
