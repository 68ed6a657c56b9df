/**
 * Saving the writer's logo variant: the remote function first; when it fails,
 * a direct update of the profile row, read back so the page shows what was
 * really stored.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { normalizeLogoVariant, type LogoVariant } from './variants';
import { useLogoVariant } from './store';

export type LogoSaveResult = { ok: true; variant: LogoVariant } | { ok: false; error: string };

/** "normal" is stored as no variant at all. */
function wireValue(variant: LogoVariant): string | null {
  return variant === 'normal' ? null : variant;
}

export async function persistLogoVariant(
  cloud: SupabaseClient,
  userId: string,
  value: unknown,
): Promise<LogoSaveResult> {
  const variant = normalizeLogoVariant(value);
  const sent = wireValue(variant);
  const { data, error } = await cloud.rpc('update_my_app_logo_variant', { p_variant: sent });
  if (!error) return { ok: true, variant: normalizeLogoVariant(data) };
  console.warn('Error guardando app_logo_variant:', error);
  const direct = await cloud
    .from('user_profiles')
    .update({ app_logo_variant: sent })
    .eq('user_id', userId)
    .select('app_logo_variant')
    .maybeSingle();
  if (direct.error || !direct.data) {
    return {
      ok: false,
      error: direct.error?.message || error.message || 'app_logo_variant_not_saved',
    };
  }
  return {
    ok: true,
    variant: normalizeLogoVariant((direct.data as { app_logo_variant?: unknown }).app_logo_variant),
  };
}

/**
 * The picker's action: marks the store busy, saves, and takes the stored
 * value as the local variant (which the application icon follows). A choice
 * made while another is saving is ignored, as the picker is disabled then.
 */
export async function chooseLogoVariant(
  cloud: SupabaseClient,
  userId: string,
  value: unknown,
): Promise<void> {
  const store = useLogoVariant;
  if (store.getState().saving) return;
  store.setState({ saving: true, saveFailed: false });
  let result: LogoSaveResult;
  try {
    result = await persistLogoVariant(cloud, userId, value);
  } catch (error) {
    result = { ok: false, error: error instanceof Error ? error.message : String(error) };
  }
  if (result.ok) store.setState({ variant: result.variant, saving: false });
  else {
    console.warn('[app-logo] no se pudo guardar el logo:', result.error);
    store.setState({ saving: false, saveFailed: true });
  }
}
