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
// Panes hosted later give their sub-section headings these anchors so the
// sub-navigation can jump to them and follow the scrolling.
export { SUB_SECTIONS, subSectionAnchorId, type SubSection } from './subsections';
