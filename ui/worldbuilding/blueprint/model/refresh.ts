/**
 * Bringing wiki and chapter cards up to date. Each rule returns the very
 * same list when nothing on a card changed, so a refresh that finds nothing
 * new makes no new list, no render and no save.
 */
import { plainTextPreview } from '../../wiki';
import type { WikiLibraryEntry, WikiLibrarySection } from '../../wiki';
import { BLANK_CHARACTER_ID, WIKI_KINDS } from './kinds';
import type { BoardData, BoardNode } from './types';

export const CHAPTER_PREVIEW_LENGTH = 2500;

export interface ChapterFacts {
  id: string;
  title: string;
  order_index: number | null;
  content: string;
}

export const isChapterCard = (node: BoardNode): boolean => node.type === 'chapterNode';

/** A card that follows a wiki entry: a wiki kind, a real entry id, and no fixed template title. */
export function isWikiCard(node: BoardNode): boolean {
  const { kind, wikiId, labelI18nKey } = node.data;
  return (
    typeof kind === 'string' &&
    WIKI_KINDS.has(kind) &&
    typeof wikiId === 'string' &&
    wikiId !== '' &&
    wikiId !== BLANK_CHARACTER_ID &&
    !labelI18nKey
  );
}

export function chapterNumber(orderIndex: number | null): string {
  return orderIndex === null || !Number.isFinite(orderIndex) ? '' : `#${orderIndex + 1}`;
}

function sameValue(a: unknown, b: unknown): boolean {
  return a === b || (a === undefined && b === undefined);
}

/** Lays `patch` over the data; the same node when no field differs. */
function patched(node: BoardNode, patch: BoardData): BoardNode {
  const changed = Object.entries(patch).some(([k, v]) => !sameValue(node.data[k], v));
  return changed ? { ...node, data: { ...node.data, ...patch } } : node;
}

function mapChanged(nodes: BoardNode[], fn: (n: BoardNode) => BoardNode): BoardNode[] {
  let changed = false;
  const next = nodes.map((n) => {
    const m = fn(n);
    if (m !== n) changed = true;
    return m;
  });
  return changed ? next : nodes;
}

export function applyChapters(
  nodes: BoardNode[],
  chapters: ReadonlyMap<string, ChapterFacts>,
): BoardNode[] {
  return mapChanged(nodes, (node) => {
    if (!isChapterCard(node)) return node;
    const chapter = chapters.get(String(node.data.wikiId ?? ''));
    if (!chapter) return node;
    const title = chapter.title.trim();
    return patched(node, {
      label: title === '' ? node.data.label : title,
      subtitle: chapterNumber(chapter.order_index),
      previewText: plainTextPreview(chapter.content, CHAPTER_PREVIEW_LENGTH, '…'),
    });
  });
}

/** The entries of a summary by kind and id. */
export function entryIndex(sections: readonly WikiLibrarySection[]): Map<string, WikiLibraryEntry> {
  const index = new Map<string, WikiLibraryEntry>();
  for (const section of sections) {
    for (const entry of section.entries) index.set(`${entry.kind}:${entry.wikiId}`, entry);
  }
  return index;
}

export function applyWikiEntries(
  nodes: BoardNode[],
  sections: readonly WikiLibrarySection[],
): BoardNode[] {
  const index = entryIndex(sections);
  return mapChanged(nodes, (node) => {
    if (!isWikiCard(node)) return node;
    const entry = index.get(`${String(node.data.kind)}:${String(node.data.wikiId)}`);
    if (!entry) return node;
    const patch: BoardData = {
      label: entry.title === '' ? node.data.label : entry.title,
      subtitle: entry.subtitle,
      imageUrl: entry.imageUrl ?? null,
    };
    if (typeof entry.imagePositionYPercent === 'number') {
      patch.imagePositionYPercent = entry.imagePositionYPercent;
    }
    if (entry.kind === 'note') patch.previewText = entry.previewText ?? '';
    return patched(node, patch);
  });
}
