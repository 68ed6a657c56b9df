/** How the application chrome is laid out: a fixed bar on one edge or a floating island. */
import { createPreferenceStore, isRecord } from '../storage';

export const CHROME_POSITIONS = ['top', 'bottom', 'left', 'right'] as const;
export type ChromePosition = (typeof CHROME_POSITIONS)[number];
export type ChromeAppearance = 'fixed' | 'floating';
export type NavLabelMode = 'icons_hover' | 'icons_labels';
export interface IslandPosition {
  x: number;
  y: number;
}

export interface ChromeLayout {
  chromePosition: ChromePosition;
  chromeAppearance: ChromeAppearance;
  navLabelMode: NavLabelMode;
  floatingIslandPosition: IslandPosition | null;
}

export const CHROME_LAYOUT_KEY = 'nerith-chrome-layout';
export const CHROME_LAYOUT_VERSION = 3;
export const CHROME_LAYOUT_DEFAULTS: ChromeLayout = {
  chromePosition: 'top',
  chromeAppearance: 'fixed',
  navLabelMode: 'icons_hover',
  floatingIslandPosition: null,
};

function isChromePosition(value: unknown): value is ChromePosition {
  return typeof value === 'string' && (CHROME_POSITIONS as readonly string[]).includes(value);
}

function islandPosition(value: unknown): IslandPosition | null {
  if (!isRecord(value)) return null;
  const { x, y } = value;
  return typeof x === 'number' && Number.isFinite(x) && typeof y === 'number' && Number.isFinite(y)
    ? { x, y }
    : null;
}

/** Any stored shape, of any version, normalised to a valid layout. */
export function normaliseChromeLayout(stored: unknown): ChromeLayout {
  if (!isRecord(stored)) return { ...CHROME_LAYOUT_DEFAULTS };
  return {
    chromePosition: isChromePosition(stored.chromePosition) ? stored.chromePosition : 'top',
    chromeAppearance: stored.chromeAppearance === 'floating' ? 'floating' : 'fixed',
    navLabelMode: stored.navLabelMode === 'icons_labels' ? 'icons_labels' : 'icons_hover',
    floatingIslandPosition: islandPosition(stored.floatingIslandPosition),
  };
}

export interface ChromeLayoutActions {
  setChromePosition(position: ChromePosition): void;
  setChromeAppearance(appearance: ChromeAppearance): void;
  setNavLabelMode(mode: NavLabelMode): void;
  setFloatingIslandPosition(position: IslandPosition | null): void;
}

export const useChromeLayout = createPreferenceStore<ChromeLayout, ChromeLayoutActions>(
  {
    key: CHROME_LAYOUT_KEY,
    version: CHROME_LAYOUT_VERSION,
    defaults: CHROME_LAYOUT_DEFAULTS,
    migrate: (stored) => normaliseChromeLayout(stored),
    // Current-version entries are normalised too: a hand-edited value must not
    // put the frame into a layout it cannot draw.
    merge: (stored) => normaliseChromeLayout(stored),
  },
  (set) => ({
    setChromePosition: (chromePosition) => set({ chromePosition }),
    setChromeAppearance: (chromeAppearance) => set({ chromeAppearance }),
    setNavLabelMode: (navLabelMode) => set({ navLabelMode }),
    setFloatingIslandPosition: (floatingIslandPosition) => set({ floatingIslandPosition }),
  }),
);
