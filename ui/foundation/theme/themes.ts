/** The colour themes and how one is applied to the root element. */
import { readKey, writeKey } from '../storage';

export const THEME_IDS = ['light', 'dark', 'navy', 'coral', 'sky', 'mint', 'sun'] as const;
export type ThemeId = (typeof THEME_IDS)[number];
export const THEME_KEY = 'nerith_theme';

/** Only an exact theme id counts; "Dark" or "" mean light. */
export function isThemeId(value: unknown): value is ThemeId {
  return typeof value === 'string' && (THEME_IDS as readonly string[]).includes(value);
}

export function normaliseTheme(value: unknown): ThemeId {
  return isThemeId(value) ? value : 'light';
}

/** Root element state per theme: the `dark` class and the `data-theme` attribute. */
const ROOT_STATE: Record<ThemeId, { dark: boolean; dataTheme: string | null }> = {
  light: { dark: false, dataTheme: null },
  dark: { dark: true, dataTheme: null },
  navy: { dark: true, dataTheme: 'navy' },
  coral: { dark: false, dataTheme: 'coral' },
  sky: { dark: false, dataTheme: 'sky' },
  mint: { dark: false, dataTheme: 'mint' },
  sun: { dark: false, dataTheme: 'sun' },
};

/**
 * Applies a theme to the root. The page's pre-paint script in index.html
 * repeats this rule inline, because it must run before any module loads.
 */
export function applyThemeToRoot(
  theme: unknown,
  root: HTMLElement = document.documentElement,
): void {
  const state = ROOT_STATE[normaliseTheme(theme)];
  root.classList.toggle('dark', state.dark);
  if (state.dataTheme === null) root.removeAttribute('data-theme');
  else root.setAttribute('data-theme', state.dataTheme);
}

export function readStoredTheme(): ThemeId {
  return normaliseTheme(readKey(THEME_KEY));
}

export function storeTheme(theme: ThemeId): void {
  writeKey(THEME_KEY, theme);
}
