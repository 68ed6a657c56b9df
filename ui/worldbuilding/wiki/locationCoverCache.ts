/** Cached cover images of wiki locations, shared with the blueprint; kept on this device. */
import { isRecord, readJson, writeJson } from '../../foundation/storage';

export const LOCATION_COVER_CACHE_KEY = 'wiki_location_cover_cache';

/** The cache as stored; anything but an object of texts reads as empty. */
export function readLocationCoverCache(): Record<string, string> {
  const stored = readJson(LOCATION_COVER_CACHE_KEY);
  if (!isRecord(stored)) return {};
  return Object.fromEntries(
    Object.entries(stored).filter(
      (entry): entry is [string, string] => typeof entry[1] === 'string',
    ),
  );
}

export function storeLocationCoverCache(cache: Record<string, string>): void {
  writeJson(LOCATION_COVER_CACHE_KEY, cache);
}

/** After a save: the location's cover, or no entry when it has none. */
export function rememberLocationCover(locationId: string, cover: string): void {
  const cache = readLocationCoverCache();
  if (cover.trim() === '') delete cache[locationId];
  else cache[locationId] = cover;
  storeLocationCoverCache(cache);
}

/** After a delete: the location is gone, and so is its entry. */
export function forgetLocationCover(locationId: string): void {
  const cache = readLocationCoverCache();
  if (!Object.hasOwn(cache, locationId)) return;
  delete cache[locationId];
  storeLocationCoverCache(cache);
}
