/**
 * Pictures on the board: uploaded into the project's board folder, and
 * removed again only when the address is one of this project's own uploads.
 * A picture pasted from elsewhere, or one that belongs to another project or
 * to the wiki, is never touched.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { removeStoredFile, storedFileOf } from '../../foundation/cloud/storedFiles';

/** Buckets tried in order: the board's own, then the wiki's two. */
export const PICTURE_BUCKETS = ['blueprint_assets', 'wiki_assets', 'wiki-assets'] as const;

/** The extension a file name gives: after its last dot, lower-cased; "png" without one. */
export function extensionOf(fileName: string): string {
  const dot = fileName.lastIndexOf('.');
  if (dot < 0) return 'png';
  const ext = fileName.slice(dot + 1).toLowerCase();
  return /^[a-z0-9]{1,10}$/.test(ext) ? ext : 'png';
}

export function picturePath(
  projectId: string,
  nodeId: string,
  fileName: string,
  now: number,
): string {
  return `blueprint/${projectId}/${nodeId}-${now}.${extensionOf(fileName)}`;
}

/** Whether an address is an upload of this project's board in our own storage. */
export function isOwnBoardPicture(address: string, projectId: string, cloudUrl: string): boolean {
  const file = storedFileOf(address, cloudUrl);
  if (!file || projectId === '') return false;
  return (
    (PICTURE_BUCKETS as readonly string[]).includes(file.bucket) &&
    file.path.startsWith(`blueprint/${projectId}/`) &&
    !file.path.slice(`blueprint/${projectId}/`.length).includes('/')
  );
}

/** Where the client's own storage serves public files: the one origin whose pictures we may remove. */
export function storageOrigin(cloud: SupabaseClient): string {
  try {
    return new URL(cloud.storage.from(PICTURE_BUCKETS[0]).getPublicUrl('probe').data.publicUrl)
      .origin;
  } catch {
    return '';
  }
}

/** Removes the pictures among `addresses` that this project uploaded; failures are only logged. */
export async function removeBoardPictures(
  cloud: SupabaseClient,
  projectId: string,
  addresses: readonly string[],
): Promise<void> {
  const cloudUrl = storageOrigin(cloud);
  for (const address of addresses) {
    if (!isOwnBoardPicture(address, projectId, cloudUrl)) continue;
    await removeStoredFile(cloud, cloudUrl, address);
  }
}

export type UploadAnswer = { url: string; error: null } | { url: null; error: string };

/** Uploads a picture for an image node, trying each bucket once; the last error is the one reported. */
export async function uploadBoardPicture(
  cloud: SupabaseClient,
  projectId: string,
  nodeId: string,
  file: File,
): Promise<UploadAnswer> {
  const path = picturePath(projectId, nodeId, file.name, Date.now());
  let lastError = '';
  for (const bucket of PICTURE_BUCKETS) {
    try {
      const { error } = await cloud.storage
        .from(bucket)
        .upload(path, file, { upsert: false, contentType: file.type || 'image/png' });
      if (!error) {
        return { url: cloud.storage.from(bucket).getPublicUrl(path).data.publicUrl, error: null };
      }
      lastError = error.message;
    } catch (error) {
      lastError = error instanceof Error ? error.message : String(error);
    }
  }
  return { url: null, error: lastError };
}
