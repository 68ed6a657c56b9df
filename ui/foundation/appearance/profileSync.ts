/**
 * The writer's profile and this device's appearance: the load after sign-in
 * (profile values win where they are usable; the device's values fill the
 * profile's gaps) and live changes made on another device.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { useLogoVariant } from '../brand';
import { isThemeId, persistTheme, readStoredTheme, useThemeStore } from '../theme';
import { useChromeLayout } from './chromeLayout';
import { useMenuPreferences } from './menuPreferences';
import { persistPersonalization } from './persist';
import {
  PROFILE_LOAD_COLUMNS,
  isMissingColumnError,
  personalizationWriteBack,
  readProfilePersonalization,
  type ProfilePersonalization,
} from './profileRules';

export type ProfileRow = Record<string, unknown>;

export type ProfileRead =
  | { kind: 'row'; row: ProfileRow }
  /** The server lacks one of the columns: the appearance values count as absent. */
  | { kind: 'missing-columns' }
  | { kind: 'failed' };

/** Reads the writer's row with every column the load needs. */
export async function readProfileRow(cloud: SupabaseClient, userId: string): Promise<ProfileRead> {
  const { data, error } = await cloud
    .from('user_profiles')
    .select(PROFILE_LOAD_COLUMNS.join(','))
    .eq('user_id', userId)
    .maybeSingle();
  if (error) {
    if (isMissingColumnError(error)) return { kind: 'missing-columns' };
    console.warn('[profile] no se pudo leer el perfil:', error.message);
    return { kind: 'failed' };
  }
  // No row yet reads as a row with nothing in it: the device's values fill it.
  return { kind: 'row', row: (data as ProfileRow | null) ?? {} };
}

function applyPersonalization(values: ProfilePersonalization): void {
  const layout = useChromeLayout.getState();
  if (values.chromePosition) layout.setChromePosition(values.chromePosition);
  if (values.chromeAppearance) layout.setChromeAppearance(values.chromeAppearance);
  if (values.navLabelMode) layout.setNavLabelMode(values.navLabelMode);
  if (values.menuVisibility) useMenuPreferences.getState().setVisibility(values.menuVisibility);
}

/**
 * Applies the appearance columns of a freshly read row and writes back what
 * the row lacks. `isCurrent` turns false when the writer changed meanwhile;
 * nothing is applied or written for a writer who is gone.
 */
export async function applyProfileAppearance(
  cloud: SupabaseClient,
  userId: string,
  row: ProfileRow,
  isCurrent: () => boolean = () => true,
): Promise<void> {
  if (!isCurrent()) return;
  if ('app_logo_variant' in row) useLogoVariant.getState().setVariant(row.app_logo_variant);

  const writes: Promise<unknown>[] = [];
  if ('app_theme' in row) {
    const fromProfile = isThemeId(row.app_theme) ? row.app_theme : null;
    const theme = fromProfile ?? readStoredTheme();
    useThemeStore.getState().setTheme(theme);
    if (fromProfile === null) {
      writes.push(
        persistTheme(cloud, userId, theme).then((result) => {
          if (!result.ok)
            console.warn('[theme] no se pudo guardar el tema en el perfil:', result.error);
        }),
      );
    }
  }

  applyPersonalization(readProfilePersonalization(row));
  const writeBack = personalizationWriteBack(
    row,
    useChromeLayout.getState(),
    useMenuPreferences.getState().visibility,
  );
  if (writeBack) writes.push(persistPersonalization(cloud, writeBack));
  await Promise.all(writes);
}

/** A change of the writer's row seen live: applied, never written back. */
export function applyLiveAppearance(row: ProfileRow): void {
  if ('app_logo_variant' in row) useLogoVariant.getState().setVariant(row.app_logo_variant);
  if ('app_theme' in row && isThemeId(row.app_theme))
    useThemeStore.getState().setTheme(row.app_theme);
  applyPersonalization(readProfilePersonalization(row));
}
