/**
 * Keeps the writer's Discord activity in step with the frame: the route, the
 * workspace tab, the open project's title, the switches and the language.
 * Mounted once by the frame, so the elapsed time counts from the page's start.
 */
import { useEffect, useMemo, useState } from 'react';
import { useTranslation } from 'react-i18next';
import { useProjectCatalogue } from '../../community/dashboard';
import { useFrame } from '../frame/store';
import { isDashboardPath, projectIdFromPath } from '../route-memory';
import { composePresence, projectTitleOf } from './composition';
import { useDiscordPresencePreferences } from './preferences';
import {
  clearDiscordActivity,
  discordAppId,
  isDiscordPresenceAvailable,
  publishDiscordActivity,
} from './presence';

export function useDiscordPresence(
  signedIn: boolean,
  pathname: string,
  appId: string = discordAppId(),
): void {
  const { t, i18n } = useTranslation();
  const [startTimestamp] = useState(() => Math.floor(Date.now() / 1000));
  const activeTab = useFrame((s) => s.activeTab);
  const preferences = useDiscordPresencePreferences();
  const owned = useProjectCatalogue((s) => s.ownedProjects);
  const shared = useProjectCatalogue((s) => s.sharedProjects);
  const catalogueKnown = useProjectCatalogue(
    (s) => s.projectsCatalogReady || s.fetchError !== null,
  );
  const projectId = projectIdFromPath(pathname);
  const available = isDiscordPresenceAvailable(appId);
  const { activityEnabled, showProjectName, showActiveTab } = preferences;

  const projectTitle = useMemo(
    () => projectTitleOf(projectId, [...owned, ...shared], catalogueKnown),
    [projectId, owned, shared, catalogueKnown],
  );

  // The decision as text: an effect that depends on it runs exactly when what
  // the profile should show changes, not on every render of the frame.
  const decision = JSON.stringify(
    composePresence(
      {
        signedIn,
        available,
        projectId,
        onDashboard: isDashboardPath(pathname),
        activeTab,
        preferences: { activityEnabled, showProjectName, showActiveTab },
        projectTitle,
        startTimestamp,
        websiteUrl: import.meta.env.NERITH_MAKER_WEB ?? '',
      },
      // i18n.language is read so a language switch gives a new decision.
      (key) => t(key, { lng: i18n.language }),
    ),
  );

  useEffect(() => {
    const parsed = JSON.parse(decision) as ReturnType<typeof composePresence>;
    if (parsed.kind === 'publish') void publishDiscordActivity(parsed.activity, appId);
    else if (parsed.kind === 'clear') void clearDiscordActivity(appId);
  }, [decision, appId]);

  // The frame going away (the page closing) takes the activity with it.
  useEffect(
    () => () => {
      if (isDiscordPresenceAvailable(appId)) void clearDiscordActivity(appId);
    },
    [appId],
  );
}
