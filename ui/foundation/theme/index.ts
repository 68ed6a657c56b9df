/** Themes: ids, the root rule, the theme service, accent sets and saving the choice. */
export {
  THEME_IDS,
  THEME_KEY,
  isThemeId,
  normaliseTheme,
  applyThemeToRoot,
  readStoredTheme,
  type ThemeId,
} from './themes';
export { useThemeStore, startThemeService } from './store';
export {
  ACCENT_SETS,
  PASTEL_THEMES,
  isPastelTheme,
  accentSetFor,
  type AccentSet,
  type AccentThemeId,
  type PastelThemeId,
} from './accents';
export { persistTheme, chooseTheme, type ThemeSaveResult } from './persist';
