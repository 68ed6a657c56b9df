/**
 * The writer's language: the local choice, its copy in the cloud profile, and
 * the rules that keep the two in step.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  changeLanguage,
  currentLanguage,
  normaliseLanguage,
  readStoredLanguage,
  storeLanguage,
} from './i18n';
import type { Language } from './tables';

export type PersistResult = { ok: true } | { ok: false; error: string };

function messageOf(error: unknown): string {
  if (error && typeof error === 'object' && 'message' in error) {
    const message = (error as { message: unknown }).message;
    if (typeof message === 'string' && message !== '') return message;
  }
  return '';
}

/**
 * Writes the language to the profile: the remote function first, then a direct
 * update of the writer's row when the function is missing or fails.
 */
export async function persistLanguage(
  cloud: SupabaseClient,
  userId: string,
  language: Language,
): Promise<PersistResult> {
  const { data, error } = await cloud.rpc('update_my_app_language', { p_language: language });
  if (!error) {
    if (data !== null && data !== undefined && data !== 'es' && data !== 'en') {
      return { ok: false, error: 'app_language_invalid_response' };
    }
    return { ok: true };
  }
  console.warn('Error guardando app_language:', error);
  const fallback = await cloud
    .from('user_profiles')
    .update({ app_language: language })
    .eq('user_id', userId);
  if (!fallback.error) return { ok: true };
  return {
    ok: false,
    error: messageOf(fallback.error) || messageOf(error) || 'app_language_not_saved',
  };
}

/** The language control: switch at once, keep it locally, then tell the profile. */
export async function chooseLanguage(
  language: Language,
  cloud: SupabaseClient | null,
  userId: string | null,
): Promise<void> {
  changeLanguage(language);
  storeLanguage(language);
  if (!cloud || !userId) return;
  const result = await persistLanguage(cloud, userId, language);
  if (!result.ok) console.warn('[i18n] no se pudo guardar el idioma en el perfil:', result.error);
}

/**
 * At sign-in, once the profile row is read. A row without the column (older
 * servers) changes nothing. The profile's language wins; when it has none, the
 * local one is used and written to it, so it follows the writer elsewhere.
 */
export async function applyProfileLanguage(
  profile: Record<string, unknown> | null,
  cloud: SupabaseClient,
  userId: string,
  isCurrent: () => boolean = () => true,
): Promise<void> {
  if (!profile || !('app_language' in profile)) return;
  const stored = profile.app_language;
  const fromProfile = stored === null || stored === undefined ? null : normaliseLanguage(stored);
  const chosen = fromProfile ?? readStoredLanguage();
  if (!isCurrent()) return;
  if (chosen !== currentLanguage()) changeLanguage(chosen);
  storeLanguage(chosen);
  if (fromProfile === null) {
    const result = await persistLanguage(cloud, userId, chosen);
    if (!result.ok) console.warn('[i18n] no se pudo guardar el idioma en el perfil:', result.error);
  }
}

/** A change of the profile row made elsewhere (another machine, the settings there). */
export function applyLiveLanguage(row: Record<string, unknown>): void {
  if (!('app_language' in row) || row.app_language === null || row.app_language === undefined)
    return;
  const next = normaliseLanguage(row.app_language);
  if (next !== currentLanguage()) changeLanguage(next);
  storeLanguage(next);
}
