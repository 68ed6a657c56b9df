/**
 * The "Blueprint connections" card of an entry: what the entry's cards are
 * linked to on the project's board, one line per linked entry, however many
 * cards and connections stand for it.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { BLANK_CHARACTER_ID, CARD_TYPE_OF_KIND } from '../blueprint/model/kinds';
import { normaliseBoard } from '../blueprint/model/normalise';
import { ENGLISH_TEXTS, type BoardEdge, type BoardNode } from '../blueprint/model/types';
import { WIKI_CATEGORIES } from './records/categories';
import type { WikiLibraryKind } from './records/types';

type Translate = (key: string) => string;
type LinkKind = WikiLibraryKind | 'idea';

export interface ConnectionLine {
  key: string;
  categoryLabel: string;
  name: string;
  /** The connections' own labels, sorted, each once. */
  labels: string[];
}

export interface BoardLinks {
  nodes: readonly BoardNode[];
  edges: readonly BoardEdge[];
}

const KIND_OF_TYPE: ReadonlyMap<string, WikiLibraryKind> = new Map(
  Object.entries(CARD_TYPE_OF_KIND).map(([kind, type]) => [type, kind as WikiLibraryKind]),
);

const CATEGORY_OF_KIND = new Map(
  Object.values(WIKI_CATEGORIES).map((spec) => [spec.kind as string, spec.id]),
);

/** What a node stands for: a wiki kind, a chapter, an idea, or nothing. */
export function kindOfNode(node: BoardNode): LinkKind | null {
  if (node.type === 'default') return node.data.kind === 'idea' ? 'idea' : null;
  return KIND_OF_TYPE.get(node.type ?? '') ?? null;
}

const wikiIdOf = (node: BoardNode) =>
  typeof node.data.wikiId === 'string' ? node.data.wikiId.trim() : '';

function isPlaceholder(kind: LinkKind, wikiId: string): boolean {
  if (kind === 'idea') return false;
  return wikiId === '' || (kind === 'character' && wikiId === BLANK_CHARACTER_ID);
}

function categoryLabel(kind: LinkKind, t: Translate): string {
  if (kind === 'idea') return t('wiki.blueprint.node_sub_idea');
  if (kind === 'chapter') return t('wiki.library.chapters');
  return t(`wiki.categories.${CATEGORY_OF_KIND.get(kind) ?? ''}`);
}

function displayName(node: BoardNode, kind: LinkKind, placeholder: boolean, t: Translate) {
  if (placeholder) {
    return kind === 'character'
      ? t('wiki.blueprint.detail_links_placeholder_character')
      : t('wiki.blueprint.detail_links_placeholder_wiki_slot');
  }
  const key = node.data.labelI18nKey;
  if (typeof key === 'string' && key !== '') return t(key);
  const label = typeof node.data.label === 'string' ? node.data.label.trim() : '';
  return label !== '' ? label : t('wiki.free_notes.untitled');
}

const collator = new Intl.Collator(undefined, { sensitivity: 'base' });

/**
 * The lines of the card for the entry of `kind` and `wikiId`: empty when the
 * entry has no card on the board or its cards link to nothing that stands for
 * an entry, a chapter or an idea.
 */
export function connectionLines(
  board: BoardLinks,
  kind: WikiLibraryKind,
  wikiId: string,
  t: Translate,
): ConnectionLine[] {
  const byId = new Map(board.nodes.map((node) => [node.id, node]));
  const own = new Set(
    board.nodes
      .filter((node) => kindOfNode(node) === kind && wikiIdOf(node) === wikiId)
      .map((node) => node.id),
  );
  if (own.size === 0) return [];
  const lines = new Map<string, { line: ConnectionLine; labels: Set<string> }>();
  for (const edge of board.edges) {
    const fromOwn = own.has(edge.source);
    if (!fromOwn && !own.has(edge.target)) continue;
    const other = byId.get(fromOwn ? edge.target : edge.source);
    if (!other) continue;
    const otherKind = kindOfNode(other);
    if (otherKind === null) continue;
    const otherId = wikiIdOf(other);
    if (otherKind !== 'idea' && otherKind === kind && otherId === wikiId) continue;
    const placeholder = isPlaceholder(otherKind, otherId);
    const key =
      otherKind === 'idea'
        ? `idea:${other.id}`
        : placeholder
          ? `ph:${otherKind}`
          : `${otherKind}:${otherId}`;
    let group = lines.get(key);
    if (!group) {
      group = {
        line: {
          key,
          categoryLabel: categoryLabel(otherKind, t),
          name: displayName(other, otherKind, placeholder, t),
          labels: [],
        },
        labels: new Set(),
      };
      lines.set(key, group);
    }
    const label = typeof edge.label === 'string' ? edge.label.trim() : '';
    if (label !== '') group.labels.add(label);
  }
  return [...lines.values()]
    .map(({ line, labels }) => ({ ...line, labels: [...labels].sort(collator.compare) }))
    .sort(
      (a, b) =>
        collator.compare(a.categoryLabel, b.categoryLabel) || collator.compare(a.name, b.name),
    );
}

/** The project's stored board, read as the board reads it; null when there is none or it cannot be read. */
export async function loadBoardLinks(
  cloud: SupabaseClient,
  projectId: string,
): Promise<BoardLinks | null> {
  try {
    const { data, error } = await cloud
      .from('blueprint_canvas')
      .select('nodes,edges')
      .eq('project_id', projectId)
      .limit(1)
      .maybeSingle();
    if (error) {
      console.warn('[wiki] no se pudo leer el esquema para las conexiones:', error.message);
      return null;
    }
    if (!data) return null;
    const row = data as { nodes: unknown; edges: unknown };
    const board = normaliseBoard(row.nodes, row.edges, ENGLISH_TEXTS);
    return { nodes: board.nodes, edges: board.edges };
  } catch (error) {
    console.warn('[wiki] error inesperado al leer el esquema:', error);
    return null;
  }
}
