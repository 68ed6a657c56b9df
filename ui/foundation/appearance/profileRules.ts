/**
 * How the appearance columns of the writer's profile row are read: which
 * errors mean "this server has no such column", how each column is
 * normalised, and which local values go back to the profile when the row has
 * none of its own.
 */
import { CHROME_POSITIONS, type ChromeLayout, type ChromePosition } from './chromeLayout';
import { MENU_ENTRIES, MENU_VISIBILITY_DEFAULTS, type MenuVisibility } from './menuPreferences';

/** The appearance columns the profile load reads, beside the language. */
export const APPEARANCE_COLUMNS = [
  'app_theme',
  'app_logo_variant',
  'app_chrome_position',
  'app_chrome_appearance',
  'app_header_nav_labels',
  'app_menu_visibility',
] as const;

/** Everything the profile load asks for, in one query. */
export const PROFILE_LOAD_COLUMNS = ['user_id', ...APPEARANCE_COLUMNS, 'app_language'] as const;

export interface CloudErrorShape {
  code?: string | null;
  message?: string | null;
}

/**
 * True when a read failed because the server lacks a column: the SQL state
 * for an unknown column, or a message naming a missing column (servers in
 * front of the database word it differently).
 */
export function isMissingColumnError(error: CloudErrorShape | null | undefined): boolean {
  if (!error) return false;
  if (error.code === '42703') return true;
  const message = error.message ?? '';
  if (!message.includes('does not exist')) return false;
  return (
    PROFILE_LOAD_COLUMNS.some((column) => message.includes(column)) ||
    message.includes('privacy_show_') ||
    message.includes('column')
  );
}

/** The chrome and menu values a profile row carries, only those that are usable. */
export interface ProfilePersonalization {
  chromePosition?: ChromePosition;
  chromeAppearance?: ChromeLayout['chromeAppearance'];
  navLabelMode?: ChromeLayout['navLabelMode'];
  menuVisibility?: MenuVisibility;
}

const present = (value: unknown) => value !== null && value !== undefined;

function isPlainObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

/** Seven flags from a stored object: yes/no values are taken, anything else keeps its default. */
export function normaliseMenuVisibility(value: Record<string, unknown>): MenuVisibility {
  const result = { ...MENU_VISIBILITY_DEFAULTS };
  for (const entry of MENU_ENTRIES) {
    if (typeof value[entry] === 'boolean') result[entry] = value[entry];
  }
  // The timeline has no screen any more; no profile can bring its button back.
  result.timeline = false;
  return result;
}

/** The four chrome and menu columns of a row, normalised; unusable ones are left out. */
export function readProfilePersonalization(row: Record<string, unknown>): ProfilePersonalization {
  const out: ProfilePersonalization = {};
  const position = row.app_chrome_position;
  if (typeof position === 'string') {
    const trimmed = position.trim();
    if ((CHROME_POSITIONS as readonly string[]).includes(trimmed))
      out.chromePosition = trimmed as ChromePosition;
  }
  const appearance = row.app_chrome_appearance;
  if (typeof appearance === 'string' && appearance !== '')
    out.chromeAppearance = appearance === 'floating' ? 'floating' : 'fixed';
  if (present(row.app_header_nav_labels))
    out.navLabelMode =
      row.app_header_nav_labels === 'icons_labels' ? 'icons_labels' : 'icons_hover';
  if (isPlainObject(row.app_menu_visibility))
    out.menuVisibility = normaliseMenuVisibility(row.app_menu_visibility);
  return out;
}

/** The arguments of the personalization call; only the fields being changed are sent. */
export interface PersonalizationChange {
  p_chrome_position?: ChromePosition;
  p_chrome_appearance?: ChromeLayout['chromeAppearance'];
  p_header_nav_labels?: ChromeLayout['navLabelMode'];
  p_menu_visibility?: MenuVisibility;
}

/**
 * The local values to write for every chrome or menu column the row leaves
 * null or lacks; an unusable but present value is the writer's (or another
 * build's) and is left alone. Null when nothing needs writing.
 */
export function personalizationWriteBack(
  row: Record<string, unknown>,
  local: ChromeLayout,
  menu: MenuVisibility,
): PersonalizationChange | null {
  const change: PersonalizationChange = {};
  if (!present(row.app_chrome_position)) change.p_chrome_position = local.chromePosition;
  if (!present(row.app_chrome_appearance)) change.p_chrome_appearance = local.chromeAppearance;
  if (!present(row.app_header_nav_labels)) change.p_header_nav_labels = local.navLabelMode;
  if (!present(row.app_menu_visibility)) change.p_menu_visibility = { ...menu };
  return Object.keys(change).length > 0 ? change : null;
}
