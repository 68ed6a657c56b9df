/**
 * Choosing a theme: it applies at once on this device, and for a signed-in
 * writer it is saved to the profile so their other devices follow. Saving is
 * best effort; the result is only logged.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { useThemeStore } from './store';
import { isThemeId, type ThemeId } from './themes';

export type ThemeSaveResult = { ok: true } | { ok: false; error: string };

/** The remote function first, a direct update of the profile row when it fails. */
export async function persistTheme(
  cloud: SupabaseClient,
  userId: string,
  theme: ThemeId,
): Promise<ThemeSaveResult> {
  const { data, error } = await cloud.rpc('update_my_app_theme', { p_theme: theme });
  if (!error) {
    // An answer that is not a theme means the server stored something else.
    if (data !== null && data !== undefined && !isThemeId(data))
      return { ok: false, error: 'app_theme_invalid_response' };
    return { ok: true };
  }
  console.warn('Error guardando app_theme:', error);
  const direct = await cloud
    .from('user_profiles')
    .update({ app_theme: theme })
    .eq('user_id', userId);
  if (direct.error)
    return { ok: false, error: direct.error.message || error.message || 'app_theme_not_saved' };
  return { ok: true };
}

/** The theme pane's action. */
export async function chooseTheme(
  theme: ThemeId,
  cloud: SupabaseClient | null,
  userId: string | null,
): Promise<ThemeSaveResult> {
  useThemeStore.getState().setTheme(theme);
  if (!cloud || !userId) return { ok: true };
  let result: ThemeSaveResult;
  try {
    result = await persistTheme(cloud, userId, theme);
  } catch (error) {
    result = { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  if (!result.ok) console.warn('[theme] no se pudo guardar el tema en el perfil:', result.error);
  return result;
}
