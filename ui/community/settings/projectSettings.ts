/**
 * The open project's manuscript settings, read when the settings panel opens
 * inside a project and published to the shared manuscript settings cache, so
 * the Manuscript tab and the page behind the panel show what the cloud holds
 * (a collaborator may have changed them since the canvas loaded).
 */
import type { SupabaseClient } from '../../foundation/cloud';
import {
  cacheLoadedSettings,
  fetchProjectSettings,
  useManuscriptSettingsCache,
} from '../../manuscript/records';

export interface PublishProjectSettingsDeps {
  load: typeof fetchProjectSettings;
  /** False once the panel closed or moved to another project: the answer is then stale. */
  isCurrent: () => boolean;
}

/**
 * Loads `projectId`'s settings and puts them in the cache. Reports whether it
 * published. The cache is left as it was when the read fails, when the answer
 * arrives for a panel that is gone, and when the cache entry changed while the
 * answer was on its way: a change made in the format form meanwhile is newer
 * than what the cloud sent, and the form has already saved it.
 */
export async function publishProjectSettings(
  cloud: SupabaseClient,
  projectId: string,
  deps: Partial<PublishProjectSettingsDeps> = {},
): Promise<boolean> {
  const { load = fetchProjectSettings, isCurrent = () => true } = deps;
  const before = useManuscriptSettingsCache.getState().byProjectId[projectId];
  try {
    const loaded = await load(cloud, projectId);
    if (loaded.error) {
      // Defaults in place of a failed read would be saved back by the form.
      console.error('Error inesperado cargando project_settings:', loaded.error.message);
      return false;
    }
    if (!isCurrent()) return false;
    if (useManuscriptSettingsCache.getState().byProjectId[projectId] !== before) return false;
    cacheLoadedSettings(projectId, loaded.data);
    return true;
  } catch (error) {
    console.error('Error inesperado cargando project_settings:', error);
    return false;
  }
}
