// The two ways settings enter the shared cache: a freshly loaded object,
// cleaned first, and a change made in the format form, which is merged and
// then saved as a whole so the stored row always matches what the page shows.

import type { SupabaseClient } from '@supabase/supabase-js';
import { useManuscriptSettingsCache } from './caches';
import { sanitizeSettings, saveProjectSettings } from './settings';
import type { ManuscriptSettings, RecordsResult } from './types';

/** Puts loaded settings into the cache after cleaning them; returns what was cached. */
export function cacheLoadedSettings(projectId: string, loaded: unknown): ManuscriptSettings {
  const clean = sanitizeSettings(loaded);
  useManuscriptSettingsCache.getState().setSnapshot(projectId, clean);
  return useManuscriptSettingsCache.getState().getSnapshot(projectId);
}

/**
 * Applies a change to the project's cached settings at once (the open page
 * restyles) and then saves the whole merged entry. A failed save leaves the
 * change on screen; the caller decides what to tell the writer.
 */
export async function saveSettingsChange(
  client: SupabaseClient,
  projectId: string,
  change: Partial<ManuscriptSettings>,
): Promise<RecordsResult<null>> {
  const cache = useManuscriptSettingsCache.getState();
  cache.setSnapshot(projectId, change);
  return saveProjectSettings(
    client,
    projectId,
    useManuscriptSettingsCache.getState().getSnapshot(projectId),
  );
}
