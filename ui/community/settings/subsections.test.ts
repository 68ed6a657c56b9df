import { describe, expect, it } from 'vitest';
import { mostVisibleSubSection, subSectionsOf } from './subsections';

const order = ['a', 'b', 'c'];

describe('scroll spy choice', () => {
  it.each([
    ['the most visible wins', { a: 0.15, b: 0.5, c: 0.35 }, 'b'],
    ['a tie goes to the higher section', { a: 0.35, b: 0.35 }, 'a'],
    ['an anchor just touching the band still counts', { a: -1, b: 0 }, 'b'],
    ['anchors that left the band do not count', { a: -1, b: -1, c: 0.15 }, 'c'],
    ['nothing in the band keeps the current choice', { a: -1, b: -1 }, null],
    ['nothing measured yet', {}, null],
    ['ids outside the tab are ignored', { z: 1, c: 0.15 }, 'c'],
  ])('%s', (_n, shares, expected) => {
    expect(mostVisibleSubSection(new Map(Object.entries(shares)), order)).toBe(expected);
  });
});

describe('sub-sections', () => {
  it.each([
    ['exportar', ['manuscript-format', 'manuscript-word-export']],
    // Only the sections the Privacy pane carries are listed.
    ['privacidad', ['privacy-public-profile', 'privacy-social', 'privacy-connections']],
    ['usuario', []],
    [null, []],
  ] as const)('of %s', (tab, ids) => {
    expect(subSectionsOf(tab).map((s) => s.id)).toEqual(ids);
  });

  it('label each sub-section from the nav_sub texts', () => {
    expect(subSectionsOf('personalizacion').map((s) => s.labelKey)).toContain(
      'settings.nav_sub.personalization_chrome_appearance',
    );
  });
});
