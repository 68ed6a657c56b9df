/** The settings panel and its device preferences. */
export { useNotificationPreferences, NOTIFICATION_PREFERENCES_KEY } from './preferences';
export {
  SettingsPanel,
  AVAILABLE_PANES,
  type SettingsPanelProps,
} from './components/SettingsPanel';
export {
  SETTINGS_TABS,
  visibleTabs,
  firstTab,
  resolveActiveTab,
  type SettingsTabId,
  type TabContext,
} from './tabs';
