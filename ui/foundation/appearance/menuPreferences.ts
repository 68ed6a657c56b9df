/** Which tools the navigation shows. The canvas is always there; the timeline never is. */
import { createPreferenceStore, isRecord } from '../storage';

export const MENU_ENTRIES = [
  'wiki',
  'esquema',
  'timeline',
  'heightComparator',
  'nameGenerator',
  'pomodoro',
  'music',
] as const;
export type MenuEntry = (typeof MENU_ENTRIES)[number];
export type MenuVisibility = Record<MenuEntry, boolean>;

export interface MenuPreferences {
  visibility: MenuVisibility;
}

export const MENU_PREFERENCES_KEY = 'nerith-menu-preferences';
export const MENU_PREFERENCES_VERSION = 3;
export const MENU_VISIBILITY_DEFAULTS: MenuVisibility = {
  wiki: true,
  esquema: true,
  timeline: false,
  heightComparator: true,
  nameGenerator: true,
  pomodoro: true,
  music: true,
};

/** Lays yes/no flags of a stored visibility over a base; anything else is ignored. */
function layFlags(base: MenuVisibility, stored: unknown): MenuVisibility {
  const result = { ...base };
  if (!isRecord(stored)) return result;
  for (const entry of MENU_ENTRIES) {
    const flag = stored[entry];
    if (typeof flag === 'boolean') result[entry] = flag;
  }
  // The timeline view was withdrawn; no stored value can bring its button back.
  result.timeline = false;
  return result;
}

/**
 * Old shapes, step by step:
 * - up to version 1 the music and timeline tools did not exist, so they start hidden;
 * - up to version 2 the menu also carried an `avatars` entry, now gone; the stored
 *   flags are laid over the step-1 result, so an entry an old object does name wins.
 */
export function migrateMenuPreferences(stored: unknown, fromVersion: number): MenuPreferences {
  if (!isRecord(stored) || Object.keys(stored).length === 0) {
    return { visibility: { ...MENU_VISIBILITY_DEFAULTS } };
  }
  let visibility = layFlags(MENU_VISIBILITY_DEFAULTS, stored.visibility);
  if (fromVersion <= 1) visibility = { ...visibility, timeline: false, music: false };
  if (fromVersion <= 2) {
    const { avatars: _dropped, ...rest } = isRecord(stored.visibility) ? stored.visibility : {};
    visibility = layFlags(visibility, rest);
  }
  return { visibility };
}

export interface MenuPreferenceActions {
  setVisibility(visibility: Partial<MenuVisibility>): void;
  toggle(entry: MenuEntry): void;
}

export const useMenuPreferences = createPreferenceStore<MenuPreferences, MenuPreferenceActions>(
  {
    key: MENU_PREFERENCES_KEY,
    version: MENU_PREFERENCES_VERSION,
    defaults: { visibility: MENU_VISIBILITY_DEFAULTS },
    migrate: migrateMenuPreferences,
    // A current entry with only some flags keeps the defaults of the others.
    merge: (stored) => ({
      visibility: layFlags(MENU_VISIBILITY_DEFAULTS, isRecord(stored) ? stored.visibility : null),
    }),
  },
  (set, get) => ({
    setVisibility: (changes) => set({ visibility: layFlags(get().visibility, changes) }),
    toggle: (entry) =>
      set({ visibility: layFlags(get().visibility, { [entry]: !get().visibility[entry] }) }),
  }),
);
