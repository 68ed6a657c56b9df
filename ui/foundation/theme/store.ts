/** The page's one theme service: the current theme, kept in step with storage and the root. */
import { create } from 'zustand';
import {
  THEME_KEY,
  applyThemeToRoot,
  normaliseTheme,
  readStoredTheme,
  storeTheme,
  type ThemeId,
} from './themes';

interface ThemeState {
  theme: ThemeId;
  setTheme(theme: ThemeId): void;
}

export const useThemeStore = create<ThemeState>((set) => ({
  theme: readStoredTheme(),
  setTheme(theme) {
    const next = normaliseTheme(theme);
    applyThemeToRoot(next);
    storeTheme(next);
    set({ theme: next });
  },
}));

/**
 * Re-applies the stored theme and follows changes made by another window of the
 * same origin. Returns the uninstall function.
 */
export function startThemeService(): () => void {
  const theme = readStoredTheme();
  applyThemeToRoot(theme);
  useThemeStore.setState({ theme });
  const onStorage = (event: StorageEvent) => {
    if (event.key !== THEME_KEY) return;
    const next = readStoredTheme();
    applyThemeToRoot(next);
    useThemeStore.setState({ theme: next });
  };
  window.addEventListener('storage', onStorage);
  return () => window.removeEventListener('storage', onStorage);
}
