/** Chrome layout and menu visibility preferences. */
export {
  CHROME_POSITIONS,
  CHROME_LAYOUT_KEY,
  CHROME_LAYOUT_DEFAULTS,
  normaliseChromeLayout,
  useChromeLayout,
  type ChromeLayout,
  type ChromePosition,
  type ChromeAppearance,
  type NavLabelMode,
  type IslandPosition,
} from './chromeLayout';
export {
  MENU_ENTRIES,
  MENU_PREFERENCES_KEY,
  MENU_VISIBILITY_DEFAULTS,
  migrateMenuPreferences,
  useMenuPreferences,
  type MenuEntry,
  type MenuVisibility,
} from './menuPreferences';
