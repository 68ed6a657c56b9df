/** Chrome layout and menu visibility preferences, and how they follow the writer's profile. */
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
export {
  APPEARANCE_COLUMNS,
  PROFILE_LOAD_COLUMNS,
  isMissingColumnError,
  readProfilePersonalization,
  personalizationWriteBack,
  type PersonalizationChange,
} from './profileRules';
export {
  persistPersonalization,
  chooseChromeAppearance,
  chooseChromePosition,
  chooseNavLabelMode,
  toggleMenuEntry,
  type Writer,
} from './persist';
export {
  readProfileRow,
  applyProfileAppearance,
  applyLiveAppearance,
  type ProfileRead,
  type ProfileRow,
} from './profileSync';
export {
  DEFAULT_ISLAND_MARGIN,
  defaultIslandPosition,
  clampIslandPosition,
  type Size,
} from './island';
