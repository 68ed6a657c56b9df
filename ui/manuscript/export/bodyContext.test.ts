import { describe, expect, it } from 'vitest';
import { BASE_DEFAULTS, FONT_CHOICES, type ManuscriptSettings } from '../records';
import { bodyContext, exportFontName, pageGeometry } from './bodyContext';

describe('bodyContext', () => {
  it.each<[string, Partial<ManuscriptSettings>, Partial<ReturnType<typeof bodyContext>>]>([
    [
      'the defaults',
      BASE_DEFAULTS,
      { font: 'EB Garamond', halfPoints: 36, line: 360, spaceAfter: 0, firstLineIndent: null },
    ],
    ['an empty object reads as the defaults', {}, { font: 'EB Garamond', halfPoints: 36 }],
    ['a line height under one is a single line', { lineHeight: 0.8 }, { line: 240 }],
    [
      'one em after each paragraph at 12 pt',
      { fontSize: 12, espaciadoParrafos: 1 },
      { spaceAfter: 240 },
    ],
    ['indent on at 1.25 cm', { indentEnabled: true, indentValue: 1.25 }, { firstLineIndent: 709 }],
    [
      'indent on with no width is no indent',
      { indentEnabled: true, indentValue: 0 },
      { firstLineIndent: null },
    ],
    [
      'indent off keeps no indent whatever the width',
      { indentEnabled: false, indentValue: 2 },
      { firstLineIndent: null },
    ],
    ['half sizes round to half-points', { fontSize: 11.3 }, { halfPoints: 23 }],
    ['a tiny size never goes under 2 half-points', { fontSize: 0.2 }, { halfPoints: 2 }],
    ['Courier', { fontFamily: "'Courier New', monospace" }, { font: 'Courier New' }],
    ['Arial', { fontFamily: "'Arial', sans-serif" }, { font: 'Arial' }],
  ])('%s', (_, settings, expected) => {
    expect(bodyContext(settings)).toMatchObject(expected);
  });

  it.each([
    ['"Times New Roman", serif', 'Times New Roman'],
    ['  Georgia  ', 'Georgia'],
    ['', 'Garamond'],
    ["''", 'Garamond'],
    [undefined, 'Garamond'],
  ])('font name of %j is %j', (list, name) => {
    expect(exportFontName(list)).toBe(name);
  });

  it('names the web font first for every font choice', () => {
    expect(FONT_CHOICES.map((c) => exportFontName(c.value))).toEqual([
      'EB Garamond',
      'Georgia',
      'Crimson Pro',
      'Libre Baskerville',
      'Cardo',
      'PT Serif',
      'Courier New',
      'Arial',
    ]);
  });
});

describe('pageGeometry', () => {
  it.each<[string, Partial<ManuscriptSettings>, ReturnType<typeof pageGeometry>]>([
    [
      'A4 with the default margins',
      {},
      { width: 11906, height: 16838, left: 1701, right: 1134, top: 1701, bottom: 1701 },
    ],
    [
      'folio is printed as A4',
      { pageSize: 'folio' },
      { width: 11906, height: 16838, left: 1701, right: 1134, top: 1701, bottom: 1701 },
    ],
    [
      'A5 with a wider outer margin takes it above and below',
      { pageSize: 'A5', innerMargin: 1, outerMargin: 2.5 },
      { width: 8391, height: 11906, left: 567, right: 1418, top: 1418, bottom: 1418 },
    ],
    [
      'zero margins',
      { innerMargin: 0, outerMargin: 0 },
      { width: 11906, height: 16838, left: 0, right: 0, top: 0, bottom: 0 },
    ],
  ])('%s', (_, settings, expected) => {
    expect(pageGeometry(settings)).toEqual(expected);
  });
});
