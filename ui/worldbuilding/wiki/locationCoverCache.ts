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
