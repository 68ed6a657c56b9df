/**
 * Chrome and menu choices: applied to this device at once (the frame redraws
 * immediately) and, for a signed-in writer, sent to the profile one changed
 * field at a time. A failed save keeps the local choice.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { useChromeLayout, type ChromeLayout } from './chromeLayout';
import { useMenuPreferences, type MenuEntry } from './menuPreferences';
import type { PersonalizationChange } from './profileRules';

export type PersonalizationSaveResult = { ok: true } | { ok: false; error: string };

export async function persistPersonalization(
  cloud: SupabaseClient,
  change: PersonalizationChange,
): Promise<PersonalizationSaveResult> {
  try {
    const { error } = await cloud.rpc('update_my_app_personalization', change);
    if (!error) return { ok: true };
    console.warn('Error guardando personalización:', error);
    return { ok: false, error: error.message || 'personalization_not_saved' };
  } catch (error) {
    console.warn('Error guardando personalización:', error);
    return { ok: false, error: 'personalization_not_saved' };
  }
}

/** Who the change is saved for; null while nobody is signed in. */
export type Writer = { cloud: SupabaseClient; userId: string } | null;

function save(writer: Writer, change: PersonalizationChange): Promise<PersonalizationSaveResult> {
  if (!writer) return Promise.resolve({ ok: true });
  return persistPersonalization(writer.cloud, change);
}

export function chooseChromeAppearance(
  writer: Writer,
  appearance: ChromeLayout['chromeAppearance'],
): Promise<PersonalizationSaveResult> {
  useChromeLayout.getState().setChromeAppearance(appearance);
  return save(writer, { p_chrome_appearance: appearance });
}

/** Ignored while the island floats: a fixed position means nothing then. */
export function chooseChromePosition(
  writer: Writer,
  position: ChromeLayout['chromePosition'],
): Promise<PersonalizationSaveResult> {
  if (useChromeLayout.getState().chromeAppearance === 'floating')
    return Promise.resolve({ ok: true });
  useChromeLayout.getState().setChromePosition(position);
  return save(writer, { p_chrome_position: position });
}

export function chooseNavLabelMode(
  writer: Writer,
  mode: ChromeLayout['navLabelMode'],
): Promise<PersonalizationSaveResult> {
  useChromeLayout.getState().setNavLabelMode(mode);
  return save(writer, { p_header_nav_labels: mode });
}

/** The whole seven-flag object goes to the profile, not just the flag that changed. */
export function toggleMenuEntry(
  writer: Writer,
  entry: MenuEntry,
): Promise<PersonalizationSaveResult> {
  if (entry === 'timeline') return Promise.resolve({ ok: true });
  useMenuPreferences.getState().toggle(entry);
  return save(writer, { p_menu_visibility: { ...useMenuPreferences.getState().visibility } });
}
