import { describe, expect, it } from 'vitest';
import { defaultSidebarState, parseSidebarState, SECTION_KEYS } from './sidebarState';
import { revisionConcerns } from './reloadTriggers';

describe('the remembered library panel', () => {
  it('has thirteen sections, all open, not collapsed, by default', () => {
    const state = defaultSidebarState();
    expect(SECTION_KEYS).toHaveLength(13);
    expect(state.collapsed).toBe(false);
    expect(Object.values(state.openSections).every(Boolean)).toBe(true);
  });

  it.each([
    ['nothing stored', null, false, []],
    ['unreadable text', '{oops', false, []],
    ['a list', '[true]', false, []],
    ['only notes closed', JSON.stringify({ openSections: { notas: false } }), false, ['notas']],
    ['collapsed as a word', JSON.stringify({ collapsed: 'yes' }), false, []],
    [
      'collapsed',
      JSON.stringify({
        collapsed: true,
        openSections: { chapters: false, unknown: false, flora: 'no' },
      }),
      true,
      ['chapters'],
    ],
  ])('%s', (_, raw, collapsed, closed) => {
    const state = parseSidebarState(raw);
    expect(state.collapsed).toBe(collapsed);
    expect(SECTION_KEYS.filter((k) => !state.openSections[k])).toEqual(closed);
    expect(Object.keys(state.openSections)).toEqual([...SECTION_KEYS]);
  });
});

describe('reloading on the wiki revision signal', () => {
  it.each([
    [null, true],
    ['', true],
    ['P', true],
    ['OTHER', false],
  ])('last project %j concerns project P: %s', (last, expected) => {
    expect(revisionConcerns(last, 'P')).toBe(expected);
  });
});
