/** Entries: the empty record of a category, and a stored row read into an entry. */
import type { WikiCategorySpec } from './categories';
import { addressOf, cropOf, idOf, isObject, shapeOf, textOf } from './normalise';
import type { WikiEntry } from './types';

/** What "Add" opens: every text empty, no picture, focus in the middle, square. */
export function emptyEntry(spec: WikiCategorySpec, projectId = ''): WikiEntry {
  return {
    id: '',
    projectId,
    createdAt: '',
    updatedAt: '',
    texts: Object.fromEntries(spec.textColumns.map((column) => [column, ''])),
    imageUrl: '',
    coverUrl: '',
    crop: 50,
    shape: 'square',
  };
}

/**
 * A stored row as an entry: missing texts become "", the crop is read and
 * held to 0-100, the shape is square unless it says round. A row without an
 * id could never be saved or deleted again, so it gives null.
 */
export function entryFromRow(spec: WikiCategorySpec, row: unknown): WikiEntry | null {
  if (!isObject(row)) return null;
  const id = idOf(row.id);
  if (id === '') return null;
  const older = spec.olderNames ?? {};
  const texts: Record<string, string> = {};
  for (const column of spec.textColumns) {
    let value = textOf(row[column]);
    const olderName = older[column];
    if (value === '' && olderName !== undefined) value = textOf(row[olderName]);
    texts[column] = value;
  }
  const image = spec.image;
  return {
    id,
    projectId: idOf(row.project_id),
    createdAt: textOf(row.created_at),
    updatedAt: textOf(row.updated_at),
    texts,
    imageUrl: image ? addressOf(row.image_url) : '',
    coverUrl: image?.readsCoverUrl ? addressOf(row.cover_url) : '',
    crop: image ? cropOf(row[image.cropColumn]) : 50,
    shape: image?.hasShape ? shapeOf(row.image_shape) : 'square',
  };
}

/** The picture an entry shows: its own address, else the older cover address. */
export function shownImage(entry: WikiEntry): string {
  return entry.imageUrl !== '' ? entry.imageUrl : entry.coverUrl;
}
