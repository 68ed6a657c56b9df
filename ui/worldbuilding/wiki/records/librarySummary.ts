/**
 * The whole wiki of a project in one read, for the board's library panel, its
 * swap menu and its card refresh: nine sections in a fixed order. A table that
 * cannot be read gives an empty section; the others still arrive.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { readLocationCoverCache } from '../locationCoverCache';
import { WIKI_CATEGORIES, type ListRead } from './categories';
import { addressOf, cropOf, idOf, isObject, textOf } from './normalise';
import { plainTextPreview } from './preview';
import { readFirstAnswer } from './list';
import type {
  WikiLibraryCategoryId,
  WikiLibraryEntry,
  WikiLibraryKind,
  WikiLibrarySection,
} from './types';

type Row = Record<string, unknown>;

interface SectionRead {
  categoryId: WikiLibraryCategoryId;
  kind: WikiLibraryKind;
  table: string;
  reads: readonly ListRead[];
  toEntry(row: Row, cache: Record<string, string>): Omit<WikiLibraryEntry, 'wikiId' | 'kind'>;
}

const created = (columns: string): ListRead => ({
  columns,
  order: 'created_at',
  ascending: true,
});

const trimmed = (value: unknown) => textOf(value).trim();
const imageOrNull = (address: string) => (address === '' ? null : address);

/** A kind without a picture column: name and subtitle only. */
const named = (subtitle: string) => (row: Row) => ({
  title: trimmed(row.name),
  subtitle: trimmed(row[subtitle]),
  imageUrl: null,
});

/** A kind with a picture and its vertical focus in `image_pos_x`. */
const pictured = (subtitle: string) => (row: Row) => ({
  title: trimmed(row.name),
  subtitle: trimmed(row[subtitle]),
  imageUrl: imageOrNull(addressOf(row.image_url)),
  imagePositionYPercent: cropOf(row.image_pos_x),
});

/** Notes and chapters: a title and the plain start of the body. */
const written = (subtitle: (row: Row) => string) => (row: Row) => ({
  title: trimmed(row.title),
  subtitle: subtitle(row),
  imageUrl: null,
  previewText: plainTextPreview(row.content),
});

/** "#1" for the first chapter; nothing when the position is not a number. */
export function chapterSubtitle(orderIndex: unknown): string {
  const n =
    typeof orderIndex === 'number'
      ? orderIndex
      : typeof orderIndex === 'string' && orderIndex.trim() !== ''
        ? Number(orderIndex)
        : NaN;
  return Number.isFinite(n) ? `#${n + 1}` : '';
}

const WHOLE_ROWS: readonly SectionRead[] = [
  {
    categoryId: 'personajes',
    kind: 'character',
    table: 'wiki_characters',
    reads: WIKI_CATEGORIES.personajes.list,
    toEntry: (row) => ({
      title: trimmed(row.name),
      subtitle: trimmed(row.role),
      imageUrl: imageOrNull(addressOf(row.image_url) || addressOf(row.cover_url)),
      imagePositionYPercent: cropOf(row.image_pos_x),
    }),
  },
  {
    categoryId: 'localizaciones',
    kind: 'location',
    table: 'wiki_locations',
    reads: WIKI_CATEGORIES.localizaciones.list,
    toEntry: (row, cache) => ({
      title: trimmed(row.name),
      subtitle: trimmed(row.type),
      imageUrl: imageOrNull(
        addressOf(row.image_url) || addressOf(row.cover_url) || addressOf(cache[idOf(row.id)]),
      ),
      imagePositionYPercent: cropOf(row.image_pos_y),
    }),
  },
];

const NARROW_ROWS: readonly SectionRead[] = [
  {
    categoryId: 'poder',
    kind: 'power',
    table: 'power_systems',
    reads: [created('id,name,type')],
    toEntry: named('type'),
  },
  {
    categoryId: 'facciones',
    kind: 'faction',
    table: 'wiki_factions',
    reads: [created('id,name,motto')],
    toEntry: named('motto'),
  },
  {
    categoryId: 'bestiario',
    kind: 'bestiary',
    table: 'wiki_bestiary',
    reads: [created('id,name,habitat,image_url,image_pos_x')],
    toEntry: pictured('habitat'),
  },
  {
    categoryId: 'flora',
    kind: 'flora',
    table: 'wiki_flora',
    reads: [created('id,name,rarity,image_url,image_pos_x')],
    toEntry: pictured('rarity'),
  },
  {
    categoryId: 'objetos_legendarios',
    kind: 'artifact',
    table: 'wiki_artifacts',
    reads: [created('id,name,origin,image_url,image_pos_x')],
    toEntry: pictured('origin'),
  },
  {
    categoryId: 'notas',
    kind: 'note',
    table: 'wiki_free_notes',
    reads: [created('id,title,content')],
    toEntry: written(() => ''),
  },
  {
    categoryId: 'chapters',
    kind: 'chapter',
    table: 'chapters',
    reads: [{ columns: 'id,title,order_index,content', order: 'order_index', ascending: true }],
    toEntry: written((row) => chapterSubtitle(row.order_index)),
  },
];

async function readSection(
  cloud: SupabaseClient,
  projectId: string,
  section: SectionRead,
  cache: Record<string, string>,
): Promise<WikiLibrarySection> {
  const answer = await readFirstAnswer(cloud, section.table, projectId, section.reads);
  if ('error' in answer) {
    console.warn(`[wiki] no se pudo leer ${section.table} para la biblioteca:`, answer.error);
    return { categoryId: section.categoryId, entries: [] };
  }
  const entries: WikiLibraryEntry[] = [];
  for (const row of answer.rows) {
    if (!isObject(row)) continue;
    const wikiId = idOf(row.id);
    if (wikiId === '') continue;
    entries.push({ wikiId, kind: section.kind, ...section.toEntry(row, cache) });
  }
  return { categoryId: section.categoryId, entries };
}

/** The nine sections of a project's library, in their fixed order. */
export async function loadWikiLibrarySummary(
  cloud: SupabaseClient,
  projectId: string,
): Promise<WikiLibrarySection[]> {
  const cache = readLocationCoverCache();
  const whole = await Promise.all(
    WHOLE_ROWS.map((section) => readSection(cloud, projectId, section, cache)),
  );
  const narrow = await Promise.all(
    NARROW_ROWS.map((section) => readSection(cloud, projectId, section, cache)),
  );
  return [...whole, ...narrow];
}
