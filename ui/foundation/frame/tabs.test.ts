import { describe, expect, it } from 'vitest';
import { MENU_VISIBILITY_DEFAULTS } from '../appearance';
import { effectiveTab, visibleTabs, type TabRules } from './tabs';

const ids = (rules: Partial<TabRules>) =>
  visibleTabs({ menu: MENU_VISIBILITY_DEFAULTS, slim: false, restrictions: null, ...rules }).map(
    (t) => t.id,
  );

describe('navigation tabs', () => {
  it.each([
    {
      name: 'owner with default menu',
      rules: {},
      expected: [
        'canvas',
        'wiki',
        'esquema',
        'heightComparator',
        'nameGenerator',
        'pomodoro',
        'music',
      ],
    },
    { name: 'slim navigation', rules: { slim: true }, expected: ['canvas', 'wiki', 'esquema'] },
    {
      name: 'slim navigation shows wiki and blueprint even when the menu hides them',
      rules: { slim: true, menu: { ...MENU_VISIBILITY_DEFAULTS, wiki: false, esquema: false } },
      expected: ['canvas', 'wiki', 'esquema'],
    },
    {
      name: 'menu switches hide tools for the owner',
      rules: { menu: { ...MENU_VISIBILITY_DEFAULTS, wiki: false, music: false } },
      expected: ['canvas', 'esquema', 'heightComparator', 'nameGenerator', 'pomodoro'],
    },
    {
      name: 'event restrictions hide tools, also in the slim navigation',
      rules: { slim: true, restrictions: { disable_wiki: true, disable_pomodoro: true } },
      expected: ['canvas', 'esquema'],
    },
    {
      name: 'event restrictions for the owner',
      rules: {
        restrictions: {
          disable_blueprint: true,
          disable_height_comparator: true,
          disable_name_generator: true,
          disable_pomodoro: true,
        },
      },
      expected: ['canvas', 'wiki', 'music'],
    },
  ])('$name', ({ rules, expected }) => {
    expect(ids(rules)).toEqual(expected);
  });

  it('switches a hidden active tab to the canvas', () => {
    const slim = visibleTabs({ menu: MENU_VISIBILITY_DEFAULTS, slim: true, restrictions: null });
    expect(effectiveTab('pomodoro', slim)).toBe('canvas');
    expect(effectiveTab('wiki', slim)).toBe('wiki');
  });
});
