// Manuscript settings: the defaults, the font choices, reading a stored
// `project_settings` row, cleaning an object before it is cached, and writing
// the row back. Rows written by older versions of the app (text numbers,
// retired font lists, missing columns) must still open as the writer left them.

import type { SupabaseClient } from '@supabase/supabase-js';
import { failed, isObject, ok } from './answer';
import type {
  ManuscriptSettings,
  PageSize,
  ProjectSettingsRow,
  RecordsResult,
  ViewMode,
} from './types';

const TABLE = 'project_settings';

/** Defaults of a loaded row and of the export. They leave spellcheck unset (meaning on). */
export const BASE_DEFAULTS: Readonly<ManuscriptSettings> = Object.freeze({
  pageSize: 'A4',
  fontFamily: "'EB Garamond', Garamond, serif",
  fontSize: 18,
  lineHeight: 1.5,
  innerMargin: 3,
  outerMargin: 2,
  indentEnabled: false,
  indentValue: 1.25,
  espaciadoParrafos: 0,
  viewMode: 'infinite',
  dropCapSize: 3.5,
  dropCapBold: true,
  dropCapItalic: false,
});

/** Defaults of the settings cache, which the editor reads. */
export const EDITOR_DEFAULTS: Readonly<ManuscriptSettings> = Object.freeze({
  ...BASE_DEFAULTS,
  spellcheckEnabled: true,
});

/** A missing spellcheck setting means spellcheck is on. */
export function isSpellcheckOn(settings: Partial<ManuscriptSettings>): boolean {
  return settings.spellcheckEnabled ?? true;
}

/** A page size as laid out on screen and in the export: folio is printed as A4. */
export function layoutPageSize(pageSize: PageSize | undefined): 'A4' | 'A5' {
  return pageSize === 'A5' ? 'A5' : 'A4';
}

export interface FontChoice {
  /** Shown in the picker; null when the label is a translated text. */
  label: string | null;
  /** Text key of the label when it is translated. */
  labelKey?: string;
  /** The CSS font-family list that is stored. */
  value: string;
}

/** The font picker's choices, in picker order. */
export const FONT_CHOICES: readonly FontChoice[] = [
  { label: 'Garamond', value: "'EB Garamond', Garamond, serif" },
  { label: 'Georgia', value: "'Georgia', serif" },
  { label: 'Minion Pro', value: "'Crimson Pro', 'Minion Pro', 'Times New Roman', serif" },
  { label: 'Baskerville', value: "'Libre Baskerville', Baskerville, 'Times New Roman', serif" },
  { label: 'Bembo', value: "'Cardo', Bembo, 'Palatino Linotype', serif" },
  { label: 'Palatino', value: "'PT Serif', 'Palatino Linotype', Palatino, serif" },
  { label: null, labelKey: 'editor.font_courier_typewriter', value: "'Courier New', monospace" },
  { label: 'Arial', value: "'Arial', sans-serif" },
];

// Lists stored before each face had a bundled web font first; without the
// mapping those manuscripts would fall back to whatever the system has.
const FONT_ALIASES: ReadonlyMap<string, string> = new Map([
  ['Garamond, serif', "'EB Garamond', Garamond, serif"],
  [
    "'Minion Pro', 'Times New Roman', serif",
    "'Crimson Pro', 'Minion Pro', 'Times New Roman', serif",
  ],
  [
    "'Baskerville', 'Times New Roman', serif",
    "'Libre Baskerville', Baskerville, 'Times New Roman', serif",
  ],
  ["'Bembo', 'Palatino Linotype', serif", "'Cardo', Bembo, 'Palatino Linotype', serif"],
  ["'Palatino Linotype', Palatino, serif", "'PT Serif', 'Palatino Linotype', Palatino, serif"],
]);

/** The font list to use for a stored value: trimmed, old lists mapped to their current form. */
export function resolveFontFamily(value: string | null | undefined): string {
  const trimmed = (value ?? '').trim();
  if (trimmed === '') return BASE_DEFAULTS.fontFamily;
  return FONT_ALIASES.get(trimmed) ?? trimmed;
}

function isPageSize(value: unknown): value is PageSize {
  return value === 'A4' || value === 'A5' || value === 'folio';
}

function isViewMode(value: unknown): value is ViewMode {
  return value === 'infinite' || value === 'paginated';
}

// A decimal number at the start of a text, the way older rows stored sizes
// ("1.5", "2cm"). Exponents are left out: no setting was ever written that way.
const LEADING_DECIMAL = /^\s*[+-]?(\d+(\.\d*)?|\.\d+)/;

/**
 * A stored numeric column: a number, or text that starts with a decimal
 * number. Anything else, and anything not finite, is no value.
 */
export function readStoredNumber(value: unknown): number | null {
  if (typeof value === 'number') return Number.isFinite(value) ? value : null;
  if (typeof value === 'string') {
    const match = LEADING_DECIMAL.exec(value);
    if (!match) return null;
    const parsed = Number(match[0]);
    return Number.isFinite(parsed) ? parsed : null;
  }
  return null;
}

type NumberField =
  | 'fontSize'
  | 'lineHeight'
  | 'innerMargin'
  | 'outerMargin'
  | 'indentValue'
  | 'espaciadoParrafos'
  | 'dropCapSize';

// Sizes must be above zero; margins and spacing may be zero but not negative.
const POSITIVE_FIELDS: ReadonlySet<NumberField> = new Set([
  'fontSize',
  'lineHeight',
  'dropCapSize',
]);

function acceptable(field: NumberField, value: number | null): value is number {
  if (value === null) return false;
  return POSITIVE_FIELDS.has(field) ? value > 0 : value >= 0;
}

const NUMBER_COLUMNS: readonly [NumberField, string][] = [
  ['fontSize', 'font_size'],
  ['lineHeight', 'line_height'],
  ['innerMargin', 'inner_margin'],
  ['outerMargin', 'outer_margin'],
  ['indentValue', 'indent_value'],
  ['espaciadoParrafos', 'paragraph_spacing'],
  ['dropCapSize', 'drop_cap_size'],
];

/**
 * Manuscript settings from a stored row: the base defaults, with each column
 * taken only when it holds a usable value. An absent row gives the defaults.
 */
export function settingsFromRow(row: unknown): ManuscriptSettings {
  const settings: ManuscriptSettings = { ...BASE_DEFAULTS };
  if (!isObject(row)) return settings;

  if (isPageSize(row.page_size)) settings.pageSize = row.page_size;
  for (const [field, column] of NUMBER_COLUMNS) {
    const value = readStoredNumber(row[column]);
    if (acceptable(field, value)) settings[field] = value;
  }
  // Rows from before the indent switch existed only stored a width; a width
  // above zero meant the writer wanted an indent.
  if (typeof row.indent_enabled === 'boolean') {
    settings.indentEnabled = row.indent_enabled;
  } else {
    const width = readStoredNumber(row.indent_value);
    if (width !== null && width > 0) settings.indentEnabled = true;
  }
  if (typeof row.font_family === 'string' && row.font_family.trim() !== '') {
    settings.fontFamily = resolveFontFamily(row.font_family);
  }
  if (isViewMode(row.view_mode)) settings.viewMode = row.view_mode;
  if (typeof row.spellcheck_enabled === 'boolean')
    settings.spellcheckEnabled = row.spellcheck_enabled;
  if (typeof row.drop_cap_bold === 'boolean') settings.dropCapBold = row.drop_cap_bold;
  if (typeof row.drop_cap_italic === 'boolean') settings.dropCapItalic = row.drop_cap_italic;
  return settings;
}

const BOOLEAN_FIELDS = [
  'indentEnabled',
  'spellcheckEnabled',
  'dropCapBold',
  'dropCapItalic',
] as const;

/**
 * The fields of an object that are usable, checked the way a cached object
 * is. `pageSizes` says which page sizes count: the cache keeps only the two it
 * lays out, saving keeps folio as the writer chose it.
 */
function usableFields(value: unknown, pageSizes: readonly PageSize[]): Partial<ManuscriptSettings> {
  const passed: Partial<ManuscriptSettings> = {};
  if (!isObject(value)) return passed;
  const pageSize = value.pageSize;
  if (isPageSize(pageSize) && pageSizes.includes(pageSize)) passed.pageSize = pageSize;
  for (const [field] of NUMBER_COLUMNS) {
    const number = value[field];
    // Only real numbers here: these objects come from our own code, where a
    // text size would be a bug to surface rather than a legacy to honour.
    // Infinity is refused too; no page can be laid out with it.
    if (typeof number === 'number' && Number.isFinite(number) && acceptable(field, number)) {
      passed[field] = number;
    }
  }
  for (const field of BOOLEAN_FIELDS) {
    const flag = value[field];
    if (typeof flag === 'boolean') passed[field] = flag;
  }
  if (typeof value.fontFamily === 'string' && value.fontFamily.trim() !== '') {
    passed.fontFamily = resolveFontFamily(value.fontFamily);
  }
  if (isViewMode(value.viewMode)) passed.viewMode = value.viewMode;
  return passed;
}

/**
 * A settings object made safe for the cache: the editor defaults overlaid
 * with every field that passed. Folio becomes A4 here, which is how it is
 * laid out anyway.
 */
export function sanitizeSettings(value: unknown): ManuscriptSettings {
  return { ...EDITOR_DEFAULTS, ...usableFields(value, ['A4', 'A5']) };
}

/**
 * The row written for a project's settings. Fields missing or unusable in the
 * object are written as their defaults rather than as nulls. Header, footer
 * and page numbers are not offered anywhere, so they are always written
 * blank, whatever an older version left in the row.
 */
export function settingsToRow(
  projectId: string,
  settings: Partial<ManuscriptSettings>,
  updatedAt: string,
): ProjectSettingsRow {
  const s = { ...EDITOR_DEFAULTS, ...usableFields(settings, ['A4', 'A5', 'folio']) };
  return {
    project_id: projectId,
    page_size: s.pageSize,
    font_family: s.fontFamily,
    font_size: s.fontSize,
    line_height: s.lineHeight,
    inner_margin: s.innerMargin,
    outer_margin: s.outerMargin,
    indent_enabled: s.indentEnabled,
    indent_value: s.indentValue,
    paragraph_spacing: s.espaciadoParrafos,
    view_mode: s.viewMode,
    spellcheck_enabled: isSpellcheckOn(s),
    drop_cap_size: s.dropCapSize,
    drop_cap_bold: s.dropCapBold,
    drop_cap_italic: s.dropCapItalic,
    updated_at: updatedAt,
    header_text: '',
    footer_text: '',
    show_page_numbers: false,
    header_align: 'center',
    footer_align: 'center',
  };
}

/**
 * A project's manuscript settings. This never fails: a project without a row,
 * a refused read or a dropped connection all open with the base defaults, so
 * the writer can always write; the cause goes to the console.
 */
/**
 * A project's settings, or the service's error. A caller that publishes
 * settings for the format form to save back uses this one: base defaults
 * standing in for a failed read would be written over the stored settings.
 */
export async function fetchProjectSettings(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<ManuscriptSettings>> {
  const answer = await client.from(TABLE).select('*').eq('project_id', projectId).maybeSingle();
  return answer.error ? failed(answer.error) : ok(settingsFromRow(answer.data));
}

/** A project's settings; a failed read is logged and reads as the base defaults. */
export async function loadProjectSettings(
  client: SupabaseClient,
  projectId: string,
): Promise<ManuscriptSettings> {
  try {
    const answer = await fetchProjectSettings(client, projectId);
    if (answer.error) {
      console.error(
        '[manuscript-settings] no se pudieron cargar los ajustes:',
        answer.error.message,
      );
      return { ...BASE_DEFAULTS };
    }
    return answer.data;
  } catch (error) {
    console.error('[manuscript-settings] error inesperado al cargar los ajustes:', error);
    return { ...BASE_DEFAULTS };
  }
}

/** Writes a project's whole settings row (one row per project, keyed by project id). */
export async function saveProjectSettings(
  client: SupabaseClient,
  projectId: string,
  settings: Partial<ManuscriptSettings>,
): Promise<RecordsResult<null>> {
  const row = settingsToRow(projectId, settings, new Date().toISOString());
  const answer = await client.from(TABLE).upsert(row, { onConflict: 'project_id' });
  return answer.error ? failed(answer.error) : ok(null);
}

/**
 * Writes only the columns that differ between `settings` and `base` (the
 * entry as last loaded or saved here), so a stale form in another window or
 * a co-writer's never puts back a setting it did not change. A project
 * without a row yet gets its whole row.
 */
export async function saveProjectSettingsChanges(
  client: SupabaseClient,
  projectId: string,
  settings: Partial<ManuscriptSettings>,
  base: Partial<ManuscriptSettings>,
): Promise<RecordsResult<null>> {
  const now = new Date().toISOString();
  const row = settingsToRow(projectId, settings, now) as unknown as Record<string, unknown>;
  const before = settingsToRow(projectId, base, now) as unknown as Record<string, unknown>;
  const changed = Object.fromEntries(
    Object.entries(row).filter(
      ([column, value]) =>
        column !== 'project_id' && column !== 'updated_at' && before[column] !== value,
    ),
  );
  if (Object.keys(changed).length === 0) return ok(null);
  const answer = await client
    .from(TABLE)
    .update({ ...changed, updated_at: now })
    .eq('project_id', projectId)
    .select('project_id');
  if (answer.error) return failed(answer.error);
  if (Array.isArray(answer.data) && answer.data.length > 0) return ok(null);
  return saveProjectSettings(client, projectId, settings);
}
