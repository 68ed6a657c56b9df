import { beforeEach, describe, expect, it } from 'vitest';
import { CHROME_LAYOUT_DEFAULTS, useChromeLayout } from './chromeLayout';
import { MENU_VISIBILITY_DEFAULTS, useMenuPreferences } from './menuPreferences';

const stores = {
  chrome: { key: 'nerith-chrome-layout', store: useChromeLayout, version: 3 },
  menu: { key: 'nerith-menu-preferences', store: useMenuPreferences, version: 3 },
};

type StoreName = keyof typeof stores;

async function load(name: StoreName, stored: string | null) {
  const { key, store } = stores[name];
  localStorage.clear();
  if (stored !== null) localStorage.setItem(key, stored);
  await store.persist.rehydrate();
  const { ...state } = store.getState() as unknown as Record<string, unknown>;
  for (const field of Object.keys(state))
    if (typeof state[field] === 'function') delete state[field];
  return state;
}

const envelope = (state: unknown, version?: number) =>
  JSON.stringify(version === undefined ? { state } : { state, version });
const visible = (changes: Partial<typeof MENU_VISIBILITY_DEFAULTS>) => ({
  visibility: { ...MENU_VISIBILITY_DEFAULTS, ...changes },
});

beforeEach(() => localStorage.clear());

describe('stored preference objects', () => {
  it.each([
    // chrome layout
    {
      name: 'chrome: no entry gives the defaults',
      store: 'chrome',
      stored: null,
      expected: CHROME_LAYOUT_DEFAULTS,
    },
    {
      name: 'chrome: malformed text keeps the defaults',
      store: 'chrome',
      stored: '{"state":',
      expected: CHROME_LAYOUT_DEFAULTS,
    },
    {
      name: 'chrome: current version lays stored fields over the defaults',
      store: 'chrome',
      stored: envelope({ chromePosition: 'left' }, 3),
      expected: { ...CHROME_LAYOUT_DEFAULTS, chromePosition: 'left' },
    },
    {
      name: 'chrome: an unknown position becomes top',
      store: 'chrome',
      stored: envelope({ chromePosition: 'middle', chromeAppearance: 'floating' }, 2),
      expected: { ...CHROME_LAYOUT_DEFAULTS, chromeAppearance: 'floating' },
    },
    {
      name: 'chrome: an island position with a text coordinate is dropped',
      store: 'chrome',
      stored: envelope(
        { floatingIslandPosition: { x: '10', y: 5 }, navLabelMode: 'icons_labels' },
        1,
      ),
      expected: { ...CHROME_LAYOUT_DEFAULTS, navLabelMode: 'icons_labels' },
    },
    {
      name: 'chrome: a numeric island position is kept',
      store: 'chrome',
      stored: envelope({ chromePosition: 'bottom', floatingIslandPosition: { x: 10, y: 5 } }, 2),
      expected: {
        ...CHROME_LAYOUT_DEFAULTS,
        chromePosition: 'bottom',
        floatingIslandPosition: { x: 10, y: 5 },
      },
    },
    {
      name: 'chrome: a state that is not an object gives the defaults',
      store: 'chrome',
      stored: envelope('bottom', 1),
      expected: CHROME_LAYOUT_DEFAULTS,
    },
    {
      name: 'chrome: appearance other than floating is fixed',
      store: 'chrome',
      stored: envelope({ chromeAppearance: 'Floating' }, 2),
      expected: CHROME_LAYOUT_DEFAULTS,
    },
    // menu visibility
    {
      name: 'menu: no entry gives the defaults',
      store: 'menu',
      stored: null,
      expected: visible({}),
    },
    {
      name: 'menu: version 1 without music hides music and timeline',
      store: 'menu',
      stored: envelope({ visibility: { wiki: false } }, 1),
      expected: visible({ wiki: false, music: false }),
    },
    {
      name: 'menu: version 1 naming music keeps its value',
      store: 'menu',
      stored: envelope({ visibility: { music: true } }, 1),
      expected: visible({}),
    },
    {
      name: 'menu: an envelope without a version counts as version 0',
      store: 'menu',
      stored: envelope({ visibility: { pomodoro: false } }),
      expected: visible({ pomodoro: false, music: false }),
    },
    {
      name: 'menu: version 2 loses its avatars entry and keeps music',
      store: 'menu',
      stored: envelope({ visibility: { avatars: true, esquema: false } }, 2),
      expected: visible({ esquema: false }),
    },
    {
      name: 'menu: an empty stored state leaves the defaults',
      store: 'menu',
      stored: envelope({}, 1),
      expected: visible({}),
    },
    {
      name: 'menu: a stored list leaves the defaults',
      store: 'menu',
      stored: envelope([1, 2], 1),
      expected: visible({}),
    },
    {
      name: 'menu: the timeline can never be switched on',
      store: 'menu',
      stored: envelope({ visibility: { timeline: true } }, 3),
      expected: visible({}),
    },
    {
      name: 'menu: a partial current entry keeps the other defaults',
      store: 'menu',
      stored: envelope({ visibility: { nameGenerator: false, wiki: 'no' } }, 3),
      expected: visible({ nameGenerator: false }),
    },
  ] as const)('$name', async ({ store, stored, expected }) => {
    expect(await load(store as StoreName, stored)).toEqual(expected);
  });

  it('writes a migrated object back at once with the current version', async () => {
    await load('menu', envelope({ visibility: { avatars: true, wiki: false } }, 2));
    expect(JSON.parse(localStorage.getItem('nerith-menu-preferences')!)).toEqual({
      state: visible({ wiki: false }),
      version: 3,
    });
  });

  it('leaves a current entry as stored until something changes', async () => {
    const stored = envelope({ chromePosition: 'right' }, 3);
    await load('chrome', stored);
    expect(localStorage.getItem('nerith-chrome-layout')).toBe(stored);
  });

  it('rewrites the whole object on every change', async () => {
    await load('chrome', null);
    useChromeLayout.getState().setNavLabelMode('icons_labels');
    expect(JSON.parse(localStorage.getItem('nerith-chrome-layout')!)).toEqual({
      state: { ...CHROME_LAYOUT_DEFAULTS, navLabelMode: 'icons_labels' },
      version: 3,
    });
  });
});
