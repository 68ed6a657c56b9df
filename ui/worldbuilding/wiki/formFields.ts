/**
 * An entry seen as a flat set of fields, so the shared save rules (what the
 * writer typed after a save was sent, mine over theirs after a conflict) can
 * work on every category alike: each text column, the picture's address, its
 * focus and its shape.
 */
import type { Fields } from '../../foundation/edits/fields';
import type { WikiCategorySpec } from './records/categories';
import type { WikiEntry } from './records/types';

const TEXT = 'text:';

export function fieldKeys(spec: WikiCategorySpec): string[] {
  const keys = spec.textColumns.map((column) => `${TEXT}${column}`);
  if (spec.image) keys.push('imageUrl', 'crop', 'shape');
  return keys;
}

export function fieldsOf(entry: WikiEntry): Fields {
  const fields: Fields = { imageUrl: entry.imageUrl, crop: entry.crop, shape: entry.shape };
  for (const [column, value] of Object.entries(entry.texts)) fields[`${TEXT}${column}`] = value;
  return fields;
}

/** `entry` with the given field values put in. */
export function withFields(entry: WikiEntry, fields: Fields): WikiEntry {
  const texts = { ...entry.texts };
  const next: WikiEntry = { ...entry, texts };
  for (const [key, value] of Object.entries(fields)) {
    if (key.startsWith(TEXT))
      texts[key.slice(TEXT.length)] = typeof value === 'string' ? value : '';
    else if (key === 'imageUrl' && typeof value === 'string') next.imageUrl = value;
    else if (key === 'crop' && typeof value === 'number') next.crop = value;
    else if (key === 'shape' && (value === 'square' || value === 'round')) next.shape = value;
  }
  return next;
}

/** The field keys as the writer reads them: the text column's own label where the form has one. */
export function columnOfField(key: string): string {
  return key.startsWith(TEXT) ? key.slice(TEXT.length) : key;
}
