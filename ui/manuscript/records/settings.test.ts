import { afterEach, describe, expect, it, vi } from 'vitest';
import {
  BASE_DEFAULTS,
  EDITOR_DEFAULTS,
  FONT_CHOICES,
  isSpellcheckOn,
  layoutPageSize,
  loadProjectSettings,
  readStoredNumber,
  resolveFontFamily,
  sanitizeSettings,
  saveProjectSettings,
  settingsFromRow,
  settingsToRow,
} from './settings';
import { fakeClient } from './testing/fakeClient';
import type { ManuscriptSettings } from './types';

const GARAMOND = "'EB Garamond', Garamond, serif";

afterEach(() => {
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('resolveFontFamily', () => {
  it.each<[string, string | null | undefined, string]>([
    ['old Garamond list', 'Garamond, serif', GARAMOND],
    ['old Garamond list with spaces around', '  Garamond, serif ', GARAMOND],
    [
      'old Minion list',
      "'Minion Pro', 'Times New Roman', serif",
      "'Crimson Pro', 'Minion Pro', 'Times New Roman', serif",
    ],
    [
      'old Baskerville list',
      "'Baskerville', 'Times New Roman', serif",
      "'Libre Baskerville', Baskerville, 'Times New Roman', serif",
    ],
    [
      'old Bembo list',
      "'Bembo', 'Palatino Linotype', serif",
      "'Cardo', Bembo, 'Palatino Linotype', serif",
    ],
    [
      'old Palatino list',
      "'Palatino Linotype', Palatino, serif",
      "'PT Serif', 'Palatino Linotype', Palatino, serif",
    ],
    ['a current list is kept', "'Georgia', serif", "'Georgia', serif"],
    ['an unknown list is kept, trimmed', '  Comic Sans MS, cursive ', 'Comic Sans MS, cursive'],
    ['a near miss of an alias is not mapped', 'Garamond,serif', 'Garamond,serif'],
    ['empty gives the default', '', GARAMOND],
    ['blank gives the default', '   ', GARAMOND],
    ['absent gives the default', undefined, GARAMOND],
    ['null gives the default', null, GARAMOND],
  ])('%s', (_name, value, expected) => {
    expect(resolveFontFamily(value)).toBe(expected);
  });

  it('leaves every offered choice as it is', () => {
    for (const choice of FONT_CHOICES) expect(resolveFontFamily(choice.value)).toBe(choice.value);
  });
});

describe('readStoredNumber', () => {
  it.each<[unknown, number | null]>([
    [1.5, 1.5],
    [0, 0],
    [-2, -2],
    ['1.5', 1.5],
    ['2', 2],
    ['2cm', 2],
    [' 3.25 em', 3.25],
    ['.5', 0.5],
    ['-1', -1],
    ['cm2', null],
    ['', null],
    [NaN, null],
    [Infinity, null],
    [true, null],
    [null, null],
    [{}, null],
  ])('%j reads as %j', (value, expected) => {
    expect(readStoredNumber(value)).toBe(expected);
  });
});

describe('settingsFromRow', () => {
  it.each<[string, unknown, Partial<ManuscriptSettings>]>([
    ['no row gives the base defaults', null, {}],
    ['an empty row gives the base defaults', {}, {}],
    ['folio is kept as folio', { page_size: 'folio' }, { pageSize: 'folio' }],
    ['A5 is kept', { page_size: 'A5' }, { pageSize: 'A5' }],
    ['an unknown page size is dropped', { page_size: 'Letter' }, {}],
    ['a lowercase page size is dropped', { page_size: 'a5' }, {}],
    ['line height as text', { line_height: '2' }, { lineHeight: 2 }],
    [
      'margin with a unit',
      { inner_margin: '2.5cm', outer_margin: '1cm' },
      { innerMargin: 2.5, outerMargin: 1 },
    ],
    [
      'margins may be zero',
      { inner_margin: 0, outer_margin: '0' },
      { innerMargin: 0, outerMargin: 0 },
    ],
    ['negative margins are ignored', { inner_margin: -1, outer_margin: '-0.5' }, {}],
    ['font size zero is ignored', { font_size: 0 }, {}],
    ['negative font size is ignored', { font_size: -12 }, {}],
    ['font size as text', { font_size: '14pt' }, { fontSize: 14 }],
    ['line height zero is ignored', { line_height: 0 }, {}],
    ['drop cap size must be above zero', { drop_cap_size: 0 }, {}],
    ['drop cap size', { drop_cap_size: 2 }, { dropCapSize: 2 }],
    ['paragraph spacing zero', { paragraph_spacing: 0 }, { espaciadoParrafos: 0 }],
    ['paragraph spacing', { paragraph_spacing: '0.8' }, { espaciadoParrafos: 0.8 }],
    ['negative paragraph spacing is ignored', { paragraph_spacing: -1 }, {}],
    [
      'unreadable numbers are ignored',
      { line_height: 'tall', font_size: true, indent_value: {} },
      {},
    ],
    ['indent switch off', { indent_enabled: false }, { indentEnabled: false }],
    ['indent switch on', { indent_enabled: true }, { indentEnabled: true }],
    [
      'indent switch missing, width above zero turns it on',
      { indent_enabled: null, indent_value: 0.5 },
      { indentEnabled: true, indentValue: 0.5 },
    ],
    [
      'indent switch missing, width as text above zero turns it on',
      { indent_value: '0.75cm' },
      { indentEnabled: true, indentValue: 0.75 },
    ],
    [
      'indent switch off wins over a width, which is kept',
      { indent_enabled: false, indent_value: 0.5 },
      { indentEnabled: false, indentValue: 0.5 },
    ],
    [
      'indent switch missing, zero width keeps it off',
      { indent_enabled: null, indent_value: 0 },
      { indentEnabled: false, indentValue: 0 },
    ],
    ['indent switch as text is not a boolean', { indent_enabled: 'true' }, {}],
    ['old font list is mapped', { font_family: 'Garamond, serif' }, { fontFamily: GARAMOND }],
    [
      'other font list kept',
      { font_family: "'Arial', sans-serif" },
      { fontFamily: "'Arial', sans-serif" },
    ],
    ['blank font list ignored', { font_family: '   ' }, {}],
    ['font list that is not text ignored', { font_family: 12 }, {}],
    ['view mode paginated', { view_mode: 'paginated' }, { viewMode: 'paginated' }],
    ['unknown view mode ignored', { view_mode: 'scroll' }, {}],
    ['spellcheck off', { spellcheck_enabled: false }, { spellcheckEnabled: false }],
    ['spellcheck as text is ignored', { spellcheck_enabled: 'false' }, {}],
    [
      'drop cap style',
      { drop_cap_bold: false, drop_cap_italic: true },
      { dropCapBold: false, dropCapItalic: true },
    ],
    ['drop cap style as numbers is ignored', { drop_cap_bold: 0, drop_cap_italic: 1 }, {}],
  ])('%s', (_name, row, changes) => {
    expect(settingsFromRow(row)).toEqual({ ...BASE_DEFAULTS, ...changes });
  });

  it('leaves spellcheck unset when the row has no usable value', () => {
    const loaded = settingsFromRow({ spellcheck_enabled: null });
    expect('spellcheckEnabled' in loaded).toBe(false);
    expect(isSpellcheckOn(loaded)).toBe(true);
  });

  it('does not hand out the shared defaults object', () => {
    const loaded = settingsFromRow(null);
    loaded.fontSize = 99;
    expect(BASE_DEFAULTS.fontSize).toBe(18);
  });
});

describe('sanitizeSettings', () => {
  it.each<[string, unknown, Partial<ManuscriptSettings>]>([
    ['nothing gives the editor defaults', undefined, {}],
    ['folio falls back to A4', { pageSize: 'folio' }, { pageSize: 'A4' }],
    ['A5 is kept', { pageSize: 'A5' }, { pageSize: 'A5' }],
    ['NaN is dropped', { fontSize: NaN, lineHeight: NaN }, {}],
    ['Infinity is dropped', { fontSize: Infinity, innerMargin: Infinity }, {}],
    ['text numbers are dropped here', { fontSize: '14', lineHeight: '2' }, {}],
    ['sizes must be above zero', { fontSize: 0, lineHeight: 0, dropCapSize: 0 }, {}],
    [
      'zero margins, indent and spacing are kept',
      { innerMargin: 0, outerMargin: 0, indentValue: 0, espaciadoParrafos: 0 },
      { innerMargin: 0, outerMargin: 0, indentValue: 0, espaciadoParrafos: 0 },
    ],
    [
      'negative margins, indent and spacing are dropped',
      { innerMargin: -1, outerMargin: -1, indentValue: -1, espaciadoParrafos: -1 },
      {},
    ],
    [
      'booleans only when boolean',
      { indentEnabled: 'yes', spellcheckEnabled: 0, dropCapBold: null, dropCapItalic: true },
      { dropCapItalic: true },
    ],
    ['spellcheck off is kept', { spellcheckEnabled: false }, { spellcheckEnabled: false }],
    ['old font list is mapped', { fontFamily: ' Garamond, serif ' }, { fontFamily: GARAMOND }],
    ['blank font list is dropped', { fontFamily: ' ' }, {}],
    ['unknown view mode is dropped', { viewMode: 'book' }, {}],
    ['unknown fields are not carried', { pageSize: 'A5', colour: 'red' }, { pageSize: 'A5' }],
  ])('%s', (_name, value, changes) => {
    expect(sanitizeSettings(value)).toEqual({ ...EDITOR_DEFAULTS, ...changes });
  });

  it('caches what was loaded, except folio, which lays out as A4', () => {
    const loaded = settingsFromRow({
      page_size: 'folio',
      font_size: '12',
      spellcheck_enabled: false,
    });
    expect(sanitizeSettings(loaded)).toEqual({
      ...EDITOR_DEFAULTS,
      fontSize: 12,
      spellcheckEnabled: false,
    });
  });
});

describe('layoutPageSize', () => {
  it.each([
    ['A4', 'A4'],
    ['A5', 'A5'],
    ['folio', 'A4'],
    [undefined, 'A4'],
  ] as const)('%s lays out as %s', (size, expected) => {
    expect(layoutPageSize(size)).toBe(expected);
  });
});

describe('settingsToRow', () => {
  const fixed = {
    header_text: '',
    footer_text: '',
    show_page_numbers: false,
    header_align: 'center',
    footer_align: 'center',
  };

  it('maps every field to its column and writes the fixed header and footer', () => {
    const settings: ManuscriptSettings = {
      pageSize: 'folio',
      fontFamily: "'Georgia', serif",
      fontSize: 12,
      lineHeight: 2,
      innerMargin: 2.5,
      outerMargin: 1.5,
      indentEnabled: true,
      indentValue: 0.8,
      espaciadoParrafos: 0.5,
      viewMode: 'paginated',
      spellcheckEnabled: false,
      dropCapSize: 2,
      dropCapBold: false,
      dropCapItalic: true,
    };
    expect(settingsToRow('p1', settings, '2026-12-15T02:00:00.000Z')).toEqual({
      project_id: 'p1',
      page_size: 'folio',
      font_family: "'Georgia', serif",
      font_size: 12,
      line_height: 2,
      inner_margin: 2.5,
      outer_margin: 1.5,
      indent_enabled: true,
      indent_value: 0.8,
      paragraph_spacing: 0.5,
      view_mode: 'paginated',
      spellcheck_enabled: false,
      drop_cap_size: 2,
      drop_cap_bold: false,
      drop_cap_italic: true,
      updated_at: '2026-12-15T02:00:00.000Z',
      ...fixed,
    });
  });

  it.each<[string, Partial<ManuscriptSettings>, Record<string, unknown>]>([
    [
      'missing spellcheck writes it on',
      { fontSize: 14 },
      { spellcheck_enabled: true, font_size: 14 },
    ],
    [
      'missing view mode writes infinite',
      { pageSize: 'A5' },
      { view_mode: 'infinite', page_size: 'A5' },
    ],
    ['a NaN size writes the default, not null', { fontSize: NaN }, { font_size: 18 }],
    [
      'an empty object writes the defaults',
      {},
      { page_size: 'A4', font_family: GARAMOND, drop_cap_size: 3.5 },
    ],
  ])('%s', (_name, settings, expected) => {
    const row = settingsToRow('p1', settings, 'now');
    expect(row).toMatchObject({ ...expected, ...fixed });
    expect(Object.values(row)).not.toContain(null);
    expect(Object.values(row)).not.toContain(undefined);
  });
});

describe('loadProjectSettings', () => {
  it('reads the one row of the project', async () => {
    const fake = fakeClient(() => ({
      data: { project_id: 'p1', page_size: 'A5', line_height: '2' },
    }));
    expect(await loadProjectSettings(fake.client, 'p1')).toEqual({
      ...BASE_DEFAULTS,
      pageSize: 'A5',
      lineHeight: 2,
    });
    expect(fake.calls).toEqual([
      {
        table: 'project_settings',
        action: 'select',
        columns: '*',
        filters: [{ op: 'eq', column: 'project_id', value: 'p1' }],
        order: [],
        single: 'maybeSingle',
      },
    ]);
  });

  it.each<[string, () => { data?: unknown; error?: { message: string; code: string } }, boolean]>([
    ['no row', () => ({ data: null }), false],
    ['a service error', () => ({ error: { message: 'boom', code: '42501' } }), true],
    [
      'a dropped connection',
      () => {
        throw new TypeError('Failed to fetch');
      },
      true,
    ],
  ])('never fails: %s gives the base defaults', async (_name, respond, logged) => {
    const log = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const fake = fakeClient(respond);
    expect(await loadProjectSettings(fake.client, 'p1')).toEqual(BASE_DEFAULTS);
    expect(log).toHaveBeenCalledTimes(logged ? 1 : 0);
  });
});

describe('saveProjectSettings', () => {
  it('upserts one complete row keyed by project, stamped with the current time', async () => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date('2026-12-15T03:04:05.678Z'));
    const fake = fakeClient();
    const answer = await saveProjectSettings(fake.client, 'p1', {
      ...EDITOR_DEFAULTS,
      pageSize: 'A5',
    });
    expect(answer).toEqual({ data: null, error: null });
    expect(fake.calls).toHaveLength(1);
    const call = fake.calls[0]!;
    expect(call).toMatchObject({ table: 'project_settings', action: 'upsert', filters: [] });
    expect(call.options).toEqual({ onConflict: 'project_id' });
    expect(call.values).toEqual(
      settingsToRow('p1', { ...EDITOR_DEFAULTS, pageSize: 'A5' }, '2026-12-15T03:04:05.678Z'),
    );
  });

  it('returns the service error', async () => {
    const fake = fakeClient(() => ({
      error: { message: 'new row violates policy', code: '42501' },
    }));
    expect(await saveProjectSettings(fake.client, 'p1', EDITOR_DEFAULTS)).toEqual({
      data: null,
      error: { message: 'new row violates policy', code: '42501' },
    });
  });
});
