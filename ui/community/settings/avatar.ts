/**
 * Changing the writer's profile picture: the checks on the chosen file, where
 * it is stored, and the order of the steps that replace the old one.
 */
import type { User } from '@supabase/supabase-js';
import { syncProfile } from '../../foundation/auth';
import { removeStoredFile, storedFileOf, type SupabaseClient } from '../../foundation/cloud';

export const AVATAR_BUCKET = 'avatars';
/** The bucket refuses bigger pictures too; checking here saves the upload. */
export const AVATAR_MAX_BYTES = 5 * 1024 * 1024;
/** How long browsers may keep a picture: every upload gets a new name, so it never goes stale. */
const AVATAR_CACHE_SECONDS = '3600';

export type AvatarErrorKey =
  | 'settings.user.avatar_invalid'
  | 'settings.user.avatar_too_large'
  | 'settings.user.avatar_no_session'
  | 'settings.user.avatar_upload_error';

export type AvatarOutcome =
  { ok: true; avatarUrl: string; user: User } | { ok: false; key: AvatarErrorKey };

/** Why a chosen file cannot be a profile picture, or null when it can. */
export function checkAvatarFile(file: { type: string; size: number }): AvatarErrorKey | null {
  if (!file.type.startsWith('image/')) return 'settings.user.avatar_invalid';
  if (file.size > AVATAR_MAX_BYTES) return 'settings.user.avatar_too_large';
  return null;
}

/**
 * The stored file's extension: the name's own when it is a short plain one,
 * otherwise one derived from the content type. Only a–z and 0–9 survive, so a
 * name cannot smuggle dots or slashes into the stored path.
 */
export function avatarExtension(fileName: string, contentType: string): string {
  const dot = fileName.lastIndexOf('.');
  if (dot >= 0) {
    const own = fileName
      .slice(dot + 1)
      .toLowerCase()
      .replace(/[^a-z0-9]/g, '');
    if (own.length >= 1 && own.length <= 5) return own;
  }
  const subtype = contentType.toLowerCase().split('/')[1]?.split(';')[0]?.trim() ?? '';
  if (subtype === 'png' || subtype === 'webp' || subtype === 'gif') return subtype;
  if (subtype === 'jpeg' || subtype === 'jpg') return 'jpg';
  return 'img';
}

/** Pictures live in the account's own folder; the server accepts no other. */
export function avatarPath(userId: string, nowMs: number, extension: string): string {
  return `${userId}/avatar-${userId}-${nowMs}.${extension}`;
}

/**
 * Files of the account's folder other than the current picture (and other
 * than one already removed by its address). Listing rows without an id are
 * sub-folders, not files.
 */
export function staleAvatarPaths(
  userId: string,
  listed: ReadonlyArray<{ name: string; id?: string | null }>,
  keep: ReadonlySet<string>,
): string[] {
  return listed
    .filter((entry) => entry.id != null && entry.name !== '')
    .map((entry) => `${userId}/${entry.name}`)
    .filter((path) => !keep.has(path));
}

function describe(error: unknown): string {
  if (error instanceof Error) return error.message;
  if (typeof error === 'object' && error !== null && 'message' in error)
    return String((error as { message: unknown }).message);
  return String(error);
}

/** Removes earlier pictures; the new one is in place, so a failure here only costs space. */
async function removeEarlierAvatars(
  cloud: SupabaseClient,
  cloudUrl: string,
  userId: string,
  newPath: string,
  previousUrl: unknown,
): Promise<void> {
  const keep = new Set([newPath]);
  if (typeof previousUrl === 'string' && previousUrl.trim() !== '') {
    const old = storedFileOf(previousUrl.trim(), cloudUrl);
    const isNew = old !== null && old.bucket === AVATAR_BUCKET && old.path === newPath;
    if (!isNew) {
      await removeStoredFile(cloud, cloudUrl, previousUrl.trim());
      if (old?.bucket === AVATAR_BUCKET) keep.add(old.path);
    }
  }
  // Pictures whose address never reached the account (an earlier attempt cut
  // short after its upload) are only found by listing the folder.
  try {
    const bucket = cloud.storage.from(AVATAR_BUCKET);
    const { data, error } = await bucket.list(userId, {
      limit: 100,
      sortBy: { column: 'name', order: 'asc' },
    });
    if (error) throw error;
    const stale = staleAvatarPaths(userId, data ?? [], keep);
    if (stale.length === 0) return;
    const removed = await bucket.remove(stale);
    if (removed.error) throw removed.error;
  } catch (error) {
    console.warn('[avatar] no se pudieron borrar las fotos anteriores:', describe(error));
  }
}

/**
 * Stores a new profile picture and points the account at it. The old picture
 * is removed only once the new one is stored and the account names it: a
 * failure anywhere before leaves the writer with the picture they had.
 */
export async function changeAvatar(
  cloud: SupabaseClient,
  cloudUrl: string,
  file: File,
  now: () => number = Date.now,
): Promise<AvatarOutcome> {
  const refused = checkAvatarFile(file);
  if (refused) return { ok: false, key: refused };

  let user: User | null;
  try {
    user = (await cloud.auth.getUser()).data.user;
  } catch {
    user = null;
  }
  if (!user) return { ok: false, key: 'settings.user.avatar_no_session' };

  const extension = avatarExtension(file.name, file.type);
  const path = avatarPath(user.id, now(), extension);
  const bucket = cloud.storage.from(AVATAR_BUCKET);
  const previousUrl: unknown = user.user_metadata?.avatar_url;
  let uploaded = false;
  try {
    const stored = await bucket.upload(path, file, {
      upsert: false,
      cacheControl: AVATAR_CACHE_SECONDS,
      contentType: file.type || `image/${extension}`,
    });
    if (stored.error) throw stored.error;
    uploaded = true;
    const avatarUrl = bucket.getPublicUrl(path).data.publicUrl;
    const updated = await cloud.auth.updateUser({ data: { avatar_url: avatarUrl } });
    if (updated.error) throw updated.error;
    const account = updated.data.user ?? user;
    await syncProfile(cloud, account);
    await removeEarlierAvatars(cloud, cloudUrl, user.id, path, previousUrl);
    const shown = account.user_metadata?.avatar_url;
    return { ok: true, avatarUrl: typeof shown === 'string' ? shown : avatarUrl, user: account };
  } catch (error) {
    console.error('[avatar] no se pudo cambiar la foto:', describe(error));
    // The account still names the old picture; the new file would only be litter.
    if (uploaded) {
      const { error: removeError } = await bucket.remove([path]).catch((e: unknown) => ({
        error: e,
      }));
      if (removeError)
        console.warn('[avatar] no se pudo borrar la foto sin usar:', describe(removeError));
    }
    return { ok: false, key: 'settings.user.avatar_upload_error' };
  }
}
