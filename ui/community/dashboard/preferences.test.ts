import { beforeEach, describe, expect, it } from 'vitest';
import {
  SOCIAL_MENU_DEFAULTS,
  readHeroLastIndex,
  readOwnedSort,
  useSocialMenuPreferences,
} from './preferences';

beforeEach(() => localStorage.clear());

describe('dashboard device keys', () => {
  it.each([
    ['updated_at', 'updated_at'],
    ['created_at', 'created_at'],
    ['UPDATED_AT', 'created_at'],
    [null, 'created_at'],
  ])('owned sort %j reads as %s', (stored, sort) => {
    if (stored !== null) localStorage.setItem('nerith_dashboard_owned_sort', stored);
    expect(readOwnedSort()).toBe(sort);
  });

  it.each([
    ['3', 3],
    ['-1', null],
    ['x', null],
    [null, null],
  ])('hero index %j reads as %j', (stored, index) => {
    if (stored !== null) localStorage.setItem('nerith_dashboard_hero_last_idx', stored);
    expect(readHeroLastIndex()).toBe(index);
  });

  it.each([
    [
      '{"state":{"visibility":{"dashboardEvents":false}},"version":1}',
      { ...SOCIAL_MENU_DEFAULTS, dashboardEvents: false },
    ],
    // The social menu has one shape only: another version is ignored.
    ['{"state":{"visibility":{"dashboardEvents":false}},"version":0}', SOCIAL_MENU_DEFAULTS],
    ['{"state":{"visibility":{"settingsSocialTab":"no"}},"version":1}', SOCIAL_MENU_DEFAULTS],
  ])('social menu %s loads as %j', async (stored, visibility) => {
    localStorage.setItem('nerith-social-menu-preferences', stored);
    await useSocialMenuPreferences.persist.rehydrate();
    expect(useSocialMenuPreferences.getState().visibility).toEqual(visibility);
  });
});
