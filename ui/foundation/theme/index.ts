/** Themes: ids, the root rule and the theme service. */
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
