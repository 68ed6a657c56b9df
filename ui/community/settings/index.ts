/** The settings panel's device preferences. */
export { useNotificationPreferences, NOTIFICATION_PREFERENCES_KEY } from './preferences';
