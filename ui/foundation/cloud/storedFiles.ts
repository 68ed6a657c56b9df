/**
 * Removing a file the interface stored earlier (a cover, an avatar, an image),
 * known only by the public address kept in a row.
 *
 * Rows may also hold addresses the writer pasted from anywhere. Only addresses
 * served by our own cloud name objects we may remove; anything else (another
 * site, another project's storage that happens to use the same path shape) is
 * left alone.
 */
import type { SupabaseClient } from '@supabase/supabase-js';

const PUBLIC_MARKER = '/storage/v1/object/public/';

export interface StoredFile {
  bucket: string;
  path: string;
}

function originOf(address: string): string | null {
  try {
    return new URL(address).origin;
  } catch {
    return null;
  }
}

/**
 * The bucket and object path a public address points at, or null when the
 * address is not a public object of the cloud at `cloudUrl`.
 */
export function storedFileOf(address: unknown, cloudUrl: string): StoredFile | null {
  if (typeof address !== 'string' || address === '') return null;
  const at = address.indexOf(PUBLIC_MARKER);
  if (at < 0) return null;
  const own = originOf(cloudUrl);
  if (own === null || originOf(address) !== own) return null;
  let rest = address.slice(at + PUBLIC_MARKER.length);
  const hash = rest.indexOf('#');
  if (hash >= 0) rest = rest.slice(0, hash);
  const query = rest.indexOf('?');
  if (query >= 0) rest = rest.slice(0, query);
  rest = rest.trim();
  try {
    rest = decodeURIComponent(rest);
  } catch {
    /* a malformed escape: keep the raw text */
  }
  const slash = rest.indexOf('/');
  const bucket = slash < 0 ? rest : rest.slice(0, slash);
  const path = slash < 0 ? '' : rest.slice(slash + 1);
  if (bucket === '' || path === '') return null;
  return { bucket, path };
}

/**
 * Removes the object behind a public address of our own cloud. Failures are
 * only logged: the row no longer points at the file, so a leftover object
 * costs space but never the writer's work.
 */
export async function removeStoredFile(
  cloud: SupabaseClient,
  cloudUrl: string,
  address: unknown,
): Promise<void> {
  if (typeof address !== 'string' || !address.includes(PUBLIC_MARKER)) return;
  const file = storedFileOf(address, cloudUrl);
  if (!file) {
    console.warn('[storage] dirección que no es de nuestro almacenamiento; no se borra nada');
    return;
  }
  try {
    const { error } = await cloud.storage.from(file.bucket).remove([file.path]);
    if (error) console.error('[storage] no se pudo borrar el archivo:', error.message);
  } catch (error) {
    console.error('[storage] error inesperado al borrar el archivo:', error);
  }
}
