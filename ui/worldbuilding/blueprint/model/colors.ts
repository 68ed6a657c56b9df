/**
 * Colour rules. Colours reach the page as inline styles, and a stored board
 * may have been written by anyone who can edit the project, so every stored
 * colour is checked again before it is drawn: a value that could close the
 * style or smuggle markup is dropped, not escaped.
 */

export const DEFAULT_CABLE = '#cbd5e1';
export const DEFAULT_POSTIT = '#fef9c3';
export const DEFAULT_FRAME_FILL = 'rgba(39, 39, 42, 0.52)';
export const DEFAULT_FRAME_PICKER = '#3f3f46';

export const POSTIT_COLORS = [
  { key: 'yellow', value: '#fef9c3' },
  { key: 'pink', value: '#fce7f3' },
  { key: 'blue', value: '#dbeafe' },
  { key: 'green', value: '#dcfce7' },
] as const;

export const FRAME_SWATCHES = [
  '#3f3f46',
  '#52525b',
  '#64748b',
  '#334155',
  '#1e293b',
  '#44403c',
  '#14532d',
  '#4c1d95',
] as const;

const FORBIDDEN = /[<>&;"'`]/;
const HEX_START = /^#[0-9a-f]{3,8}/i;
const FUNCTION_START = /^(rgb|rgba|hsl|hsla)\(/i;
// The functional forms are held to digits, separators and units, so nothing
// such as url(...) or var(...) can ride inside them.
const FUNCTION_BODY = /^(rgb|rgba|hsl|hsla)\([0-9.,%\s/a-z-]*\)$/i;

/**
 * The colour a stored value gives, or null when it must be ignored: 3 to 80
 * characters, none of the characters that end a style or start markup, and a
 * hex colour or an rgb/hsl function.
 */
export function safeCssColor(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const colour = value.trim();
  if (colour.length < 3 || colour.length > 80 || FORBIDDEN.test(colour)) return null;
  if (HEX_START.test(colour)) return /^#[0-9a-f]{3,8}$/i.test(colour) ? colour : null;
  if (FUNCTION_START.test(colour)) return FUNCTION_BODY.test(colour) ? colour : null;
  return null;
}

/**
 * A colour for the colour inputs, which accept only "#rrggbb": six-digit hex
 * lower-cased, three-digit hex expanded, anything else the fallback.
 */
export function toHex6(value: unknown, fallback: string = DEFAULT_CABLE): string {
  if (typeof value !== 'string') return fallback;
  const colour = value.trim().toLowerCase();
  if (/^#[0-9a-f]{6}$/.test(colour)) return colour;
  const short = /^#([0-9a-f])([0-9a-f])([0-9a-f])$/.exec(colour);
  if (short) return `#${short[1]}${short[1]}${short[2]}${short[2]}${short[3]}${short[3]}`;
  return fallback;
}
