/**
 * Rules for cover image files: what may be chosen, and the object name a cover
 * is stored under in the `covers` bucket.
 */

/** Covers larger than this are refused before any upload starts. */
export const COVER_MAX_BYTES = 10 * 1024 * 1024;

export type CoverFileProblem = 'not_image' | 'too_large';

/** Why a chosen file cannot be a cover, or null when it can. */
export function coverFileProblem(file: { type: string; size: number }): CoverFileProblem | null {
  if (!file.type.toLowerCase().startsWith('image/')) return 'not_image';
  if (file.size > COVER_MAX_BYTES) return 'too_large';
  return null;
}

/**
 * Splits a name at its last dot when that dot is neither first nor last. An
 * "extension" holding anything but letters and digits (a slash, a space, a
 * "#") is no extension: kept as written it could put the cover in a folder
 * or cut its public address short, so it goes through the slug instead.
 */
function splitExtension(name: string): { base: string; extension: string } {
  const dot = name.lastIndexOf('.');
  if (dot <= 0 || dot === name.length - 1) return { base: name, extension: '' };
  const extension = name.slice(dot);
  if (!/^\.[A-Za-z0-9]+$/.test(extension)) return { base: name, extension: '' };
  return { base: name.slice(0, dot), extension };
}

/** A file's base name as a plain ASCII slug: "Mi Portada Ñandú" gives "mi-portada-nandu". */
export function coverSlug(base: string): string {
  const slug = base
    .toLowerCase()
    .normalize('NFD')
    .replace(/[\u0300-\u036f]/g, '')
    .replace(/\s+/g, '-')
    .replace(/[^a-z0-9-]/g, '')
    .replace(/-+/g, '-')
    .replace(/^-|-$/g, '');
  return slug === '' ? 'file' : slug;
}

/**
 * The object name of a cover uploaded at `nowMs`: the time, a hyphen, the slug
 * and the extension as the writer's file had it. The time keeps two uploads of
 * the same picture apart; the slug keeps names safe in an address.
 */
export function coverFileName(fileName: string, nowMs: number): string {
  const name = fileName.trim() === '' ? 'file' : fileName.trim();
  const { base, extension } = splitExtension(name);
  return `${Math.trunc(nowMs)}-${coverSlug(base)}${extension}`;
}
