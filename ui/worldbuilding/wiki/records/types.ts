/** The shapes every part of the wiki shares: categories, entries and library items. */

/** The eight categories, by the ids stored in boards and templates. */
export const WIKI_CATEGORY_IDS = [
  'personajes',
  'localizaciones',
  'poder',
  'facciones',
  'bestiario',
  'flora',
  'objetos_legendarios',
  'notas',
] as const;

export type WikiCategoryId = (typeof WIKI_CATEGORY_IDS)[number];

/** What a library item or a board card stands for. */
export type WikiLibraryKind =
  | 'character'
  | 'location'
  | 'power'
  | 'faction'
  | 'bestiary'
  | 'flora'
  | 'artifact'
  | 'note'
  | 'chapter';

/** The library's sections: the eight categories and the project's chapters. */
export type WikiLibraryCategoryId = WikiCategoryId | 'chapters';

/** One item of the wiki library summary. */
export interface WikiLibraryEntry {
  wikiId: string;
  kind: WikiLibraryKind;
  title: string;
  subtitle: string;
  imageUrl: string | null;
  /** Vertical focus of the picture, 0-100; only for kinds that carry a picture. */
  imagePositionYPercent?: number;
  /** Plain-text start of the body; only for notes and chapters. */
  previewText?: string;
}

export interface WikiLibrarySection {
  categoryId: WikiLibraryCategoryId;
  entries: WikiLibraryEntry[];
}

export type ImageShape = 'square' | 'round';

/**
 * An entry of any category as the screens see it. Every text column, the name
 * (or a note's title) included, sits in `texts` as a string, never null, so one
 * editor can drive all eight categories from their field tables.
 */
export interface WikiEntry {
  /** The row id; empty for an entry that was never saved. */
  id: string;
  projectId: string;
  createdAt: string;
  /** The stored version this entry was read at; a save lands only on it. Empty when never saved. */
  updatedAt: string;
  texts: Record<string, string>;
  /** Public address of the entry's picture; empty when it has none. */
  imageUrl: string;
  /** Older rows kept their picture here; read when `imageUrl` is empty, never written. */
  coverUrl: string;
  /** Vertical focus of the picture in per cent, 0-100. */
  crop: number;
  shape: ImageShape;
}
