/**
 * What the writer's Discord profile shows, decided from the frame's state and
 * the three switches. Pure: the hook feeds it and sends what it decides.
 */
import type { DiscordPresencePreferences } from './preferences';

/** The record the host publishes; every member present, null when unused. */
export interface DiscordActivity {
  details: string | null;
  state: string | null;
  largeImage: string | null;
  largeText: string | null;
  startTimestamp: number | null;
  buttons: { label: string; url: string }[] | null;
}

/** Key of the large image registered with the Discord application. */
export const LARGE_IMAGE_KEY = 'nerith';

/** Text key of the second line for each workspace tab; others read as the canvas. */
export const TAB_STATE_KEYS: Readonly<Record<string, string>> = {
  canvas: 'discord.presence.tab_canvas',
  wiki: 'discord.presence.tab_wiki',
  esquema: 'discord.presence.tab_blueprint',
  heightComparator: 'discord.presence.tab_height',
  nameGenerator: 'discord.presence.tab_names',
  pomodoro: 'discord.presence.tab_pomodoro',
  music: 'discord.presence.tab_music',
  ajustes: 'discord.presence.tab_settings',
};

export interface PresenceInputs {
  signedIn: boolean;
  /** Inside the desktop host with an application id configured. */
  available: boolean;
  /** The project of the current route, or null. */
  projectId: string | null;
  onDashboard: boolean;
  activeTab: string;
  preferences: DiscordPresencePreferences;
  /**
   * The route's project title as the catalogue has it; null when it has none
   * (or a blank one), undefined while the catalogue is still loading.
   */
  projectTitle: string | null | undefined;
  /** Seconds since the epoch, taken once when the frame first appears. */
  startTimestamp: number;
  /** The maker's website for the button; empty when not configured. */
  websiteUrl: string;
}

export type PresenceDecision =
  { kind: 'nothing' } | { kind: 'clear' } | { kind: 'publish'; activity: DiscordActivity };

type Translate = (key: string) => string;

export function composePresence(inputs: PresenceInputs, t: Translate): PresenceDecision {
  if (!inputs.signedIn || !inputs.available) return { kind: 'nothing' };
  const { activityEnabled, showProjectName, showActiveTab } = inputs.preferences;
  if (!activityEnabled) return { kind: 'clear' };

  let details = t('discord.presence.app_name');
  let state: string | null = null;
  if (inputs.onDashboard) {
    if (showActiveTab) state = t('discord.presence.dashboard');
  } else if (inputs.projectId !== null) {
    if (showProjectName) {
      // Until the catalogue answers the title is unknown; publishing "Untitled
      // project" meanwhile would flash a wrong line on the writer's profile.
      if (inputs.projectTitle === undefined) return { kind: 'nothing' };
      const title = inputs.projectTitle?.trim() ?? '';
      details = title !== '' ? title : t('discord.presence.project_untitled');
    }
    if (showActiveTab) {
      state = t(TAB_STATE_KEYS[inputs.activeTab] ?? 'discord.presence.tab_canvas');
    }
  } else if (showActiveTab) {
    state = t('discord.presence.idle');
  }

  const url = inputs.websiteUrl.trim();
  // The host drops anything but https buttons; leaving it out here keeps the
  // record honest about what will show.
  const buttons = url.startsWith('https://')
    ? [{ label: t('discord.presence.visit_web_button'), url }]
    : null;
  return {
    kind: 'publish',
    activity: {
      details,
      state,
      largeImage: LARGE_IMAGE_KEY,
      largeText: t('discord.presence.large_text'),
      startTimestamp: inputs.startTimestamp,
      buttons,
    },
  };
}

/** The title of `projectId` among the writer's own and shared projects. */
export function projectTitleOf(
  projectId: string | null,
  projects: readonly { id: string; title: string }[],
  catalogueKnown: boolean,
): string | null | undefined {
  if (projectId === null) return null;
  const found = projects.find((p) => p.id === projectId);
  if (found) return found.title.trim() === '' ? null : found.title.trim();
  return catalogueKnown ? null : undefined;
}
