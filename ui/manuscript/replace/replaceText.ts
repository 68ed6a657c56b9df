// Find and replace across a project's chapters. Chapters are read through the
// editor's own schema, exactly as the editor would show them, and the text is
// searched node by node: a run of text with one formatting is one node, so a
// name that is half bold is not found, and nothing in the stored HTML (tags,
// attributes, entities) can ever match or be rewritten. The replacement goes
// in as text, so "<b>" typed there stays three visible characters.
import { Fragment, type Node as DocNode, type Schema } from '@tiptap/pm/model';
import { createDocument, getSchema } from '@tiptap/react';
import { chapterExtensions, documentHtml, titleFromContent, unwrapPages } from '../editor';
import type { ChapterRecord } from '../records';

export type ReplaceScope = 'current' | 'all';

let chapterSchema: Schema | null = null;

function schema(): Schema {
  chapterSchema ??= getSchema(chapterExtensions());
  return chapterSchema;
}

/** A chapter's HTML as the editor's document; empty content is one empty paragraph. */
export function parseChapter(html: string): DocNode {
  return createDocument(unwrapPages(html), schema());
}

/** Occurrences in one text: case-sensitive, left to right, never overlapping. */
function occurrencesIn(text: string, find: string): number {
  let count = 0;
  for (let at = text.indexOf(find); at !== -1; at = text.indexOf(find, at + find.length)) {
    count += 1;
  }
  return count;
}

/** Occurrences of `find` inside the document's text nodes; the find text is trimmed first. */
export function countInDocument(doc: DocNode, find: string): number {
  const needle = find.trim();
  if (needle === '') return 0;
  let count = 0;
  doc.descendants((node) => {
    if (node.isText && node.text) count += occurrencesIn(node.text, needle);
    return true;
  });
  return count;
}

/**
 * The node with every occurrence replaced, text node by text node; null for
 * a text that an empty replacement left without a character.
 */
function replaceInNode(node: DocNode, find: string, replacement: string): DocNode | null {
  if (node.isText) {
    const text = node.text ?? '';
    if (!text.includes(find)) return node;
    const next = text.split(find).join(replacement);
    return next === '' ? null : node.type.schema.text(next, node.marks);
  }
  if (node.childCount === 0) return node;
  const children: DocNode[] = [];
  let changed = false;
  node.forEach((child) => {
    const next = replaceInNode(child, find, replacement);
    if (next !== child) changed = true;
    if (next) children.push(next);
  });
  return changed ? node.copy(Fragment.fromArray(children)) : node;
}

export interface ChapterReplacement {
  chapterId: string;
  occurrences: number;
  /** The chapter's new HTML. */
  html: string;
  /** The title read from the new HTML; empty keeps the stored title. */
  title: string;
}

/**
 * What replacing would write in one chapter, or null when its HTML would not
 * change (no match, or a replacement equal to what it replaces).
 */
export function replaceInChapter(
  chapterId: string,
  html: string,
  find: string,
  replacement: string,
): ChapterReplacement | null {
  const needle = find.trim();
  if (needle === '') return null;
  const doc = parseChapter(html);
  const occurrences = countInDocument(doc, needle);
  if (occurrences === 0) return null;
  const next = replaceInNode(doc, needle, replacement) ?? doc;
  const nextHtml = documentHtml(next);
  if (nextHtml === documentHtml(doc)) return null;
  return { chapterId, occurrences, html: nextHtml, title: titleFromContent(nextHtml) };
}

/** The chapters a search covers: the open one, or all of them in list order. */
export function chaptersInScope(
  chapters: readonly ChapterRecord[],
  openChapterId: string,
  scope: ReplaceScope,
): ChapterRecord[] {
  return scope === 'all' ? [...chapters] : chapters.filter((c) => c.id === openChapterId);
}

/** Stores one chapter's replaced HTML (its title is read from it). */
export type ReplaceWrite = (
  chapterId: string,
  html: string,
) => Promise<{ error: { message: string } | null }>;

export interface ReplaceRequest {
  /**
   * Writes a changed chapter. The canvas passes its saver's deliberate write,
   * which waits for a save of the old text already under way, so that old
   * text can never land after the replacement.
   */
  write: ReplaceWrite;
  chapters: readonly ChapterRecord[];
  openChapterId: string;
  /** The open chapter as the editor holds it now, unsaved changes included. */
  openHtml: string;
  scope: ReplaceScope;
  find: string;
  replacement: string;
}

export type ReplaceOutcome =
  | { kind: 'empty-find' }
  | { kind: 'no-matches' }
  | { kind: 'failed' }
  | {
      kind: 'replaced';
      /** The whole chapter list in its order, changed chapters with their new content and title. */
      chapters: ChapterRecord[];
      openChanged: boolean;
      /** How many chapters changed. */
      count: number;
    };

/**
 * Replaces in every chapter of the scope and writes the changed ones, all at
 * once. Any refusal makes the whole outcome a failure: the screen then keeps
 * what it shows, even though the writes that succeeded stay in the cloud.
 */
export async function applyReplacement(request: ReplaceRequest): Promise<ReplaceOutcome> {
  if (request.find.trim() === '') return { kind: 'empty-find' };
  const scope = chaptersInScope(request.chapters, request.openChapterId, request.scope);
  const changes = scope
    .map((c) =>
      replaceInChapter(
        c.id,
        c.id === request.openChapterId ? request.openHtml : c.content,
        request.find,
        request.replacement,
      ),
    )
    .filter((change): change is ChapterReplacement => change !== null);
  if (changes.length === 0) return { kind: 'no-matches' };
  try {
    const answers = await Promise.all(
      changes.map((change) => request.write(change.chapterId, change.html)),
    );
    const refused = answers.find((answer) => answer.error);
    if (refused?.error) {
      console.error('[replace] no se pudo aplicar el reemplazo:', refused.error.message);
      return { kind: 'failed' };
    }
  } catch (error) {
    console.error('[replace] error inesperado al aplicar el reemplazo:', error);
    return { kind: 'failed' };
  }
  const byId = new Map(changes.map((change) => [change.chapterId, change]));
  return {
    kind: 'replaced',
    chapters: request.chapters.map((chapter) => {
      const change = byId.get(chapter.id);
      if (!change) return chapter;
      return { ...chapter, content: change.html, ...(change.title ? { title: change.title } : {}) };
    }),
    openChanged: byId.has(request.openChapterId),
    count: changes.length,
  };
}
