/**
 * The open project's manuscript settings, read when the settings panel opens
 * inside a project and published to the shared manuscript settings cache, so
 * the Manuscript tab and the page behind the panel show what the cloud holds
 * (a collaborator may have changed them since the canvas loaded).
 */
import type { SupabaseClient } from '../../foundation/cloud';
import {
  cacheLoadedSettings,
  loadProjectSettings,
  useManuscriptSettingsCache,
} from '../../manuscript/records';

export interface PublishProjectSettingsDeps {
  load: typeof loadProjectSettings;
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
  const { load = loadProjectSettings, isCurrent = () => true } = deps;
  const before = useManuscriptSettingsCache.getState().byProjectId[projectId];
  try {
    const loaded = await load(cloud, projectId);
    if (!isCurrent()) return false;
    if (useManuscriptSettingsCache.getState().byProjectId[projectId] !== before) return false;
    cacheLoadedSettings(projectId, loaded);
    return true;
  } catch (error) {
    console.error('[settings] could not load the project settings:', error);
    return false;
  }
}
