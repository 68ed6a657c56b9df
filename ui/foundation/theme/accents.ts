/**
 * Accent sets: five colours and two shadows per theme that has one. The
 * settings panel dresses itself in the active theme's set (pastel themes and
 * navy); dialogs in a pastel theme take its powder, light, accent and button
 * colours. The same values are on the root as `--accent-*` variables
 * (theme.css), so styles read them there; this table is for code that needs
 * the values themselves (the theme cards draw every set at once).
 */
import type { ThemeId } from './themes';

export interface AccentSet {
  accent: string;
  light: string;
  powder: string;
  button: string;
  strong: string;
  itemShadow: string;
  badgeShadow: string;
}

export const ACCENT_SETS = {
  coral: {
    accent: '#D64550',
    light: '#F28C8C',
    powder: '#FFE5EC',
    button: '#FFB3C6',
    strong: '#FB6F92',
    itemShadow: 'rgba(214, 69, 80, 0.25)',
    badgeShadow: 'rgba(251, 111, 146, 0.35)',
  },
  sky: {
    accent: '#0284c7',
    light: '#7dd3fc',
    powder: '#e0f2fe',
    button: '#bae6fd',
    strong: '#0ea5e9',
    itemShadow: 'rgba(2, 132, 199, 0.22)',
    badgeShadow: 'rgba(14, 165, 233, 0.32)',
  },
  mint: {
    accent: '#059669',
    light: '#6ee7b7',
    powder: '#ecfdf5',
    button: '#d1fae5',
    strong: '#10b981',
    itemShadow: 'rgba(5, 150, 105, 0.22)',
    badgeShadow: 'rgba(16, 185, 129, 0.32)',
  },
  sun: {
    accent: '#ca8a04',
    light: '#fcd34d',
    powder: '#fffbeb',
    button: '#fef3c7',
    strong: '#eab308',
    itemShadow: 'rgba(202, 138, 4, 0.22)',
    badgeShadow: 'rgba(234, 179, 8, 0.32)',
  },
  navy: {
    accent: '#1e40af',
    light: '#1c4f7a',
    powder: '#0a1628',
    button: '#14365a',
    strong: '#3b82f6',
    itemShadow: 'rgba(0, 0, 0, 0.4)',
    badgeShadow: 'rgba(59, 130, 246, 0.45)',
  },
} as const satisfies Partial<Record<ThemeId, AccentSet>>;

export type AccentThemeId = keyof typeof ACCENT_SETS;
export const PASTEL_THEMES = ['coral', 'sky', 'mint', 'sun'] as const;
export type PastelThemeId = (typeof PASTEL_THEMES)[number];

export function isPastelTheme(theme: ThemeId): theme is PastelThemeId {
  return (PASTEL_THEMES as readonly string[]).includes(theme);
}

/** The set the settings panel uses under `theme`, or null for light and dark. */
export function accentSetFor(theme: ThemeId): AccentSet | null {
  return theme in ACCENT_SETS ? ACCENT_SETS[theme as AccentThemeId] : null;
}
