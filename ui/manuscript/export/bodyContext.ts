// What the exported document takes from the manuscript settings: the body
// font and size, line and paragraph spacing, the first-line indent, the page
// and its margins, and the drop cap. Word measures in its own units (half
// points for sizes, twentieths of a point for spacing and margins, 240ths of
// a line for line spacing), so every value is converted once, here.
import { BASE_DEFAULTS, layoutPageSize, type ManuscriptSettings } from '../records';

/** Twips per centimetre, rounded the way the page and margins are stated. */
export const TWIPS_PER_CM = 567;

export function cmToTwips(cm: number): number {
  return Math.round(cm * TWIPS_PER_CM);
}

/** Portrait page sizes in twips; folio is printed as A4. */
export const PAGE_TWIPS = {
  A4: { width: 11906, height: 16838 },
  A5: { width: 8391, height: 11906 },
} as const;

export interface BodyContext {
  font: string;
  /** Body size in half-points. */
  halfPoints: number;
  /** Line spacing in 240ths of a line, rule "auto". */
  line: number;
  /** Space after each paragraph, in twentieths of a point. */
  spaceAfter: number;
  /** First-line indent in twips, or null for none. */
  firstLineIndent: number | null;
  dropCapSize: number;
  dropCapBold: boolean;
  dropCapItalic: boolean;
}

export interface PageGeometry {
  width: number;
  height: number;
  left: number;
  right: number;
  top: number;
  bottom: number;
}

/** The settings with every missing or unusable field taken from the base defaults. */
function complete(settings: Partial<ManuscriptSettings>): ManuscriptSettings {
  const out = { ...BASE_DEFAULTS } as ManuscriptSettings;
  for (const [key, value] of Object.entries(settings)) {
    if (value === undefined || value === null) continue;
    if (typeof value === 'number' && !Number.isFinite(value)) continue;
    (out as unknown as Record<string, unknown>)[key] = value;
  }
  return out;
}

/**
 * The word processor's font name: the first entry of the CSS list, without
 * its quotes. A list that names nothing falls back to Garamond.
 */
export function exportFontName(fontFamily: string | undefined): string {
  const first = (fontFamily ?? '').split(',')[0]?.trim() ?? '';
  const unquoted = first.replace(/^['"]/, '').replace(/['"]$/, '').trim();
  return unquoted || 'Garamond';
}

export function bodyContext(settings: Partial<ManuscriptSettings>): BodyContext {
  const s = complete(settings);
  const indent =
    s.indentEnabled && s.indentValue > 0 ? Math.round(s.indentValue * TWIPS_PER_CM) : null;
  return {
    font: exportFontName(s.fontFamily),
    halfPoints: Math.max(2, Math.round(s.fontSize * 2)),
    line: Math.max(240, Math.round(s.lineHeight * 240)),
    spaceAfter: Math.max(0, Math.round(s.espaciadoParrafos * s.fontSize * 20)),
    firstLineIndent: indent,
    dropCapSize: s.dropCapSize,
    dropCapBold: s.dropCapBold,
    dropCapItalic: s.dropCapItalic,
  };
}

/**
 * The page in twips. The inner margin is on the left, the outer on the right,
 * and the text block keeps the larger of the two above and below.
 */
export function pageGeometry(settings: Partial<ManuscriptSettings>): PageGeometry {
  const s = complete(settings);
  const page = PAGE_TWIPS[layoutPageSize(s.pageSize)];
  const left = cmToTwips(s.innerMargin);
  const right = cmToTwips(s.outerMargin);
  const vertical = Math.max(left, right);
  return { ...page, left, right, top: vertical, bottom: vertical };
}
