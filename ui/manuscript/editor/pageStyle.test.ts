import { describe, expect, it } from 'vitest';
import { EDITOR_DEFAULTS, type ManuscriptSettings } from '../records';
import { pageStyle } from './pageStyle';

const settings = (change: Partial<ManuscriptSettings>): ManuscriptSettings => ({
  ...EDITOR_DEFAULTS,
  ...change,
});

describe('pageStyle', () => {
  it.each([
    ['A4 with the default margins', {}, { '--page-width': '21cm', '--text-min-height': '23.7cm' }],
    [
      'folio is laid out as A4',
      { pageSize: 'folio' },
      { '--page-width': '21cm', '--page-min-height': '29.7cm' },
    ],
    [
      'A5 with narrow margins',
      { pageSize: 'A5', innerMargin: 1.333 },
      { '--page-width': '14.8cm', '--text-min-height': '18.334cm' },
    ],
    [
      'indent switched off ignores its value',
      { indentEnabled: false, indentValue: 2 },
      { '--text-indent': '0' },
    ],
    ['indent switched on', { indentEnabled: true, indentValue: 0.5 }, { '--text-indent': '0.5cm' }],
    [
      'drop cap in italics without bold',
      { dropCapBold: false, dropCapItalic: true },
      { '--drop-cap-weight': 'inherit', '--drop-cap-style': 'italic' },
    ],
    [
      'type size, spacing and leading',
      { fontSize: 12, espaciadoParrafos: 0.5, lineHeight: 2 },
      { '--text-font-size': '12pt', '--paragraph-spacing': '0.5em', '--text-line-height': '2' },
    ],
  ] as const)('%s', (_, change, expected) => {
    expect(pageStyle(settings(change as Partial<ManuscriptSettings>))).toMatchObject(expected);
  });
});
