/** The dashboard's local choices: the owned-projects sort, the last hero tagline and the social menu. */
import { createPreferenceStore, readKey, writeKey } from '../../foundation/storage';

export const OWNED_SORT_KEY = 'nerith_dashboard_owned_sort';
export const HERO_LAST_INDEX_KEY = 'nerith_dashboard_hero_last_idx';
export type OwnedSort = 'updated_at' | 'created_at';

/** "updated_at" sorts by last edit; anything else means creation date. */
export function readOwnedSort(): OwnedSort {
  return readKey(OWNED_SORT_KEY) === 'updated_at' ? 'updated_at' : 'created_at';
}

export function storeOwnedSort(sort: OwnedSort): void {
  writeKey(OWNED_SORT_KEY, sort);
}

/** The index of the last hero tagline shown, or null when none (or unreadable). */
export function readHeroLastIndex(): number | null {
  const text = readKey(HERO_LAST_INDEX_KEY)?.trim() ?? '';
  return /^\d+$/.test(text) ? Number(text) : null;
}

export function storeHeroLastIndex(index: number): void {
  if (Number.isSafeInteger(index) && index >= 0) writeKey(HERO_LAST_INDEX_KEY, String(index));
}

export interface SocialMenuVisibility {
  dashboardSharedProjects: boolean;
  dashboardEvents: boolean;
  settingsSocialTab: boolean;
  settingsCollaboratorsTab: boolean;
}

export const SOCIAL_MENU_KEY = 'nerith-social-menu-preferences';
export const SOCIAL_MENU_DEFAULTS: SocialMenuVisibility = {
  dashboardSharedProjects: true,
  dashboardEvents: true,
  settingsSocialTab: true,
  settingsCollaboratorsTab: true,
};

function layFlags(stored: unknown): SocialMenuVisibility {
  const result = { ...SOCIAL_MENU_DEFAULTS };
  if (typeof stored !== 'object' || stored === null || Array.isArray(stored)) return result;
  for (const flag of Object.keys(SOCIAL_MENU_DEFAULTS) as (keyof SocialMenuVisibility)[]) {
    const value = (stored as Record<string, unknown>)[flag];
    if (typeof value === 'boolean') result[flag] = value;
  }
  return result;
}

/** Kept on this device only; never migrated (version 1 is its only shape). */
export const useSocialMenuPreferences = createPreferenceStore<
  { visibility: SocialMenuVisibility },
  { toggle(flag: keyof SocialMenuVisibility): void }
>(
  {
    key: SOCIAL_MENU_KEY,
    version: 1,
    defaults: { visibility: SOCIAL_MENU_DEFAULTS },
    merge: (stored) => ({
      visibility: layFlags(
        typeof stored === 'object' && stored !== null
          ? (stored as { visibility?: unknown }).visibility
          : null,
      ),
    }),
  },
  (set, get) => ({
    toggle: (flag) => set({ visibility: { ...get().visibility, [flag]: !get().visibility[flag] } }),
  }),
);
