// The manuscript page on screen, computed from the project's manuscript
// settings. The values travel as CSS custom properties on the sheet, and the
// stylesheet applies them, so a settings change restyles the open editor
// without rebuilding it.
import { layoutPageSize, type ManuscriptSettings } from '../records';

/** Paper in centimetres, as laid out on screen (folio is printed as A4). */
export const PAPER_CM = { A4: { width: 21, height: 29.7 }, A5: { width: 14.8, height: 21 } };

export type PageStyle = Record<`--${string}`, string>;

function cm(value: number): string {
  return `${Number(value.toFixed(3))}cm`;
}

export function pageStyle(settings: ManuscriptSettings): PageStyle {
  const paper = PAPER_CM[layoutPageSize(settings.pageSize)];
  return {
    '--page-width': cm(paper.width),
    '--page-min-height': cm(paper.height),
    '--text-min-height': cm(Math.max(0, paper.height - 2 * settings.innerMargin)),
    '--text-font-family': settings.fontFamily,
    '--text-font-size': `${settings.fontSize}pt`,
    '--text-line-height': String(settings.lineHeight),
    '--text-margin-inner': cm(settings.innerMargin),
    '--text-margin-outer': cm(settings.outerMargin),
    '--text-indent': settings.indentEnabled ? cm(settings.indentValue) : '0',
    '--paragraph-spacing': `${settings.espaciadoParrafos}em`,
    '--drop-cap-size': `${settings.dropCapSize}em`,
    '--drop-cap-weight': settings.dropCapBold ? '700' : 'inherit',
    '--drop-cap-style': settings.dropCapItalic ? 'italic' : 'normal',
  };
}

/** The web view's spelling and correction attributes for the editing area. */
export function spellcheckAttributes(enabled: boolean): Record<string, string> {
  return enabled
    ? { spellcheck: 'true', autocorrect: 'on', autocomplete: 'on' }
    : { spellcheck: 'false', autocorrect: 'off', autocomplete: 'off' };
}
