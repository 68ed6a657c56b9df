/** The settings panel's own device preference: whether in-app alerts play a sound. */
import { createPreferenceStore } from '../../foundation/storage';

export const NOTIFICATION_PREFERENCES_KEY = 'nerith-notification-preferences';

export const useNotificationPreferences = createPreferenceStore<
  { notificationSoundsEnabled: boolean },
  { toggleNotificationSounds(): void }
>(
  {
    key: NOTIFICATION_PREFERENCES_KEY,
    version: 1,
    defaults: { notificationSoundsEnabled: true },
    merge: (stored) => ({
      notificationSoundsEnabled:
        typeof stored === 'object' &&
        stored !== null &&
        (stored as Record<string, unknown>).notificationSoundsEnabled === false
          ? false
          : true,
    }),
  },
  (set, get) => ({
    toggleNotificationSounds: () =>
      set({ notificationSoundsEnabled: !get().notificationSoundsEnabled }),
  }),
);
