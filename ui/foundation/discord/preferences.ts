/** What the Discord activity may show; kept on this device. */
import { createPreferenceStore } from '../storage';

export interface DiscordPresencePreferences {
  activityEnabled: boolean;
  showProjectName: boolean;
  showActiveTab: boolean;
}

export const DISCORD_PRESENCE_KEY = 'nerith-discord-presence-preferences';
export const DISCORD_PRESENCE_DEFAULTS: DiscordPresencePreferences = {
  activityEnabled: true,
  showProjectName: true,
  showActiveTab: true,
};

export const useDiscordPresencePreferences = createPreferenceStore<
  DiscordPresencePreferences,
  { setPreference(field: keyof DiscordPresencePreferences, value: boolean): void }
>(
  {
    key: DISCORD_PRESENCE_KEY,
    version: 1,
    defaults: DISCORD_PRESENCE_DEFAULTS,
    merge: (stored) => {
      const result = { ...DISCORD_PRESENCE_DEFAULTS };
      if (typeof stored !== 'object' || stored === null) return result;
      for (const field of Object.keys(result) as (keyof DiscordPresencePreferences)[]) {
        const value = (stored as Record<string, unknown>)[field];
        if (typeof value === 'boolean') result[field] = value;
      }
      return result;
    },
  },
  (set) => ({ setPreference: (field, value) => set({ [field]: value }) }),
);
