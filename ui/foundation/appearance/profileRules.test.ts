import { describe, expect, it } from 'vitest';
import { CHROME_LAYOUT_DEFAULTS } from './chromeLayout';
import { MENU_VISIBILITY_DEFAULTS } from './menuPreferences';
import {
  isMissingColumnError,
  personalizationWriteBack,
  readProfilePersonalization,
} from './profileRules';

describe('a read that failed for a missing column', () => {
  it.each([
    [{ code: '42703', message: 'anything' }, true],
    [{ code: 'PGRST204', message: 'column user_profiles.app_theme does not exist' }, true],
    [{ message: 'app_chrome_position does not exist' }, true],
    [{ message: 'privacy_show_email does not exist' }, true],
    [{ message: 'relation "user_profiles" does not exist' }, false],
    [{ code: '42501', message: 'permission denied for column app_theme' }, false],
    [{ code: 'PGRST301', message: 'JWT expired' }, false],
    [null, false],
  ])('%j → %s', (error, missing) => {
    expect(isMissingColumnError(error)).toBe(missing);
  });
});

describe('chrome and menu columns of a profile row', () => {
  const menu = (changes: Partial<typeof MENU_VISIBILITY_DEFAULTS>) => ({
    ...MENU_VISIBILITY_DEFAULTS,
    ...changes,
  });
  it.each([
    [
      'all valid',
      {
        app_chrome_position: 'left',
        app_chrome_appearance: 'floating',
        app_header_nav_labels: 'icons_labels',
        app_menu_visibility: { wiki: false },
      },
      {
        chromePosition: 'left',
        chromeAppearance: 'floating',
        navLabelMode: 'icons_labels',
        menuVisibility: menu({ wiki: false }),
      },
    ],
    [
      'a position with spaces is trimmed',
      { app_chrome_position: ' left ' },
      { chromePosition: 'left' },
    ],
    ['an unknown position is ignored', { app_chrome_position: 'middle' }, {}],
    ['a position in capitals is not a position', { app_chrome_position: 'Left' }, {}],
    [
      'any other non-empty appearance is fixed',
      { app_chrome_appearance: 'Floating' },
      { chromeAppearance: 'fixed' },
    ],
    ['an empty appearance is ignored', { app_chrome_appearance: '' }, {}],
    [
      'unknown labels read as icons on hover',
      { app_header_nav_labels: 'words' },
      { navLabelMode: 'icons_hover' },
    ],
    [
      'null columns give nothing',
      {
        app_chrome_position: null,
        app_chrome_appearance: null,
        app_header_nav_labels: null,
        app_menu_visibility: null,
      },
      {},
    ],
    ['a menu given as a list is ignored', { app_menu_visibility: [false, false] }, {}],
    [
      'a flag written as text keeps its default',
      {
        app_menu_visibility: { wiki: 'no', music: false },
      },
      { menuVisibility: menu({ music: false }) },
    ],
    [
      'the timeline stays off whatever the profile says',
      {
        app_menu_visibility: { timeline: true },
      },
      { menuVisibility: menu({}) },
    ],
  ])('%s', (_name, row, expected) => {
    expect(readProfilePersonalization(row)).toEqual(expected);
  });
});

describe('what goes back to the profile', () => {
  const local = { ...CHROME_LAYOUT_DEFAULTS, chromePosition: 'right' as const };
  const localMenu = { ...MENU_VISIBILITY_DEFAULTS, pomodoro: false };

  it('fills every null or missing column with this device’s value', () => {
    expect(personalizationWriteBack({ app_chrome_appearance: null }, local, localMenu)).toEqual({
      p_chrome_position: 'right',
      p_chrome_appearance: 'fixed',
      p_header_nav_labels: 'icons_hover',
      p_menu_visibility: localMenu,
    });
  });

  it('leaves a present but unusable value alone and writes nothing when all are present', () => {
    expect(
      personalizationWriteBack(
        {
          app_chrome_position: 'middle',
          app_chrome_appearance: 'fixed',
          app_header_nav_labels: 'icons_labels',
          app_menu_visibility: [1],
        },
        local,
        localMenu,
      ),
    ).toBeNull();
  });

  it('sends only the gaps', () => {
    expect(
      personalizationWriteBack(
        { app_chrome_position: 'top', app_chrome_appearance: 'fixed', app_menu_visibility: {} },
        local,
        localMenu,
      ),
    ).toEqual({ p_header_nav_labels: 'icons_hover' });
  });
});
