/**
 * Entry pictures in the assets bucket. Every upload gets a new name (entry,
 * slot and time), so a row never points at an object that a later upload
 * replaced; the old object is removed only once the row no longer uses it.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import type { WikiImageSpec } from './categories';

/** The bucket pictures go to, and the older name some projects still have. */
export const WIKI_BUCKETS = ['wiki_assets', 'wiki-assets'] as const;

/** The largest picture the bucket takes; the server holds the same limit. */
export const WIKI_IMAGE_MAX_BYTES = 10 * 1024 * 1024;

export type ImageProblem = 'not_image' | 'too_large';

/** Why a chosen file cannot be an entry's picture, or null when it can. */
export function imageProblem(file: { type: string; size: number }): ImageProblem | null {
  if (!file.type.toLowerCase().startsWith('image/')) return 'not_image';
  if (file.size > WIKI_IMAGE_MAX_BYTES) return 'too_large';
  return null;
}

/**
 * The file's extension, lower-cased, "png" without one. Only letters and
 * digits are kept: the name becomes part of a public address, where a "#" or
 * "?" would cut the address short and the object could never be found to be
 * removed.
 */
export function imageExtension(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  if (dot < 0) return 'png';
  const ext = fileName
    .slice(dot + 1)
    .toLowerCase()
    .replace(/[^a-z0-9]/g, '');
  return ext === '' ? 'png' : ext;
}

/** folder/projectId/entryId-slot-time.extension */
export function imagePath(
  image: Pick<WikiImageSpec, 'folder' | 'slot'>,
  projectId: string,
  entryId: string,
  fileName: string,
  time: number,
): string {
  return `${image.folder}/${projectId}/${entryId}-${image.slot}-${time}.${imageExtension(fileName)}`;
}

export type UploadOutcome = { ok: true; url: string } | { ok: false; error: unknown };

/**
 * Uploads a picture for an entry, never over an existing object. When the
 * main bucket refuses, the older bucket is tried once, and its error is the
 * one reported.
 */
export async function uploadWikiImage(
  cloud: SupabaseClient,
  image: Pick<WikiImageSpec, 'folder' | 'slot'>,
  projectId: string,
  entryId: string,
  file: File,
  now: () => number = Date.now,
): Promise<UploadOutcome> {
  const path = imagePath(image, projectId, entryId, file.name, now());
  let last: unknown = null;
  for (const bucket of WIKI_BUCKETS) {
    try {
      const { error } = await cloud.storage.from(bucket).upload(path, file, {
        upsert: false,
        contentType: file.type || 'image/png',
      });
      if (!error) {
        return { ok: true, url: cloud.storage.from(bucket).getPublicUrl(path).data.publicUrl };
      }
      last = error;
    } catch (error) {
      last = error;
    }
  }
  return { ok: false, error: last };
}
