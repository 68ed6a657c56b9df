import { describe, expect, it } from 'vitest';
import {
  nearestSection,
  sectionAfterScroll,
  sectionScrollTarget,
  type PendingChoice,
  type ProjectSection,
  type ScrollArea,
  type SectionBox,
} from './sectionScroll';

// A dashboard 800 px tall: the hero, the owned carousel at 150–800 and the
// shared one at 840–1490, then the switcher's room; it scrolls to 1640 − 800.
const OWNED: SectionBox = { id: 'owned', top: 150, height: 650 };
const SHARED: SectionBox = { id: 'shared', top: 840, height: 650 };
const area = (scrollTop: number, scrollHeight = 1640, clientHeight = 800): ScrollArea => ({
  scrollTop,
  clientHeight,
  scrollHeight,
});

describe('sectionScrollTarget', () => {
  it.each<[string, SectionBox, ScrollArea, number]>([
    // 150 + 325 − 400 + 100
    ['owned, centred and raised by 100', OWNED, area(0), 175],
    // 840 + 325 − 400 + 50 = 815, inside the reach of 840
    ['shared, centred and raised by 50', SHARED, area(0), 815],
    ['shared, held at the end of the content', SHARED, area(0, 1500), 700],
    ['owned, held at the top', { id: 'owned', top: 20, height: 300 }, area(300), 0],
    ['anything, when it all fits', SHARED, area(0, 600, 800), 0],
    ['the same wherever the area stands', SHARED, area(640), 815],
  ])('%s', (_name, section, scroll, expected) => {
    expect(sectionScrollTarget(section, scroll)).toBe(expected);
  });
});

describe('nearestSection', () => {
  it.each<[number, ProjectSection]>([
    [0, 'owned'],
    [400, 'owned'],
    // middle at 900: owned's centre 475 is 425 away, shared's 1165 is 265 away
    [500, 'shared'],
    [840, 'shared'],
  ])('at scroll %i it is %s', (scrollTop, expected) => {
    expect(nearestSection([OWNED, SHARED], area(scrollTop))).toBe(expected);
  });

  it('has nothing to offer without sections', () => {
    expect(nearestSection([], area(0))).toBeNull();
  });
});

describe('sectionAfterScroll', () => {
  const toShared: PendingChoice = { section: 'shared', target: 815 };
  const atEnd: PendingChoice = { section: 'shared', target: 700 };

  it.each<[string, PendingChoice | null, ScrollArea, ProjectSection, PendingChoice | null]>([
    ['a choice holds while the scroll travels', toShared, area(120), 'shared', toShared],
    ['and stays once it arrived', toShared, area(815), 'shared', null],
    ['a fraction off still counts as arrived', toShared, area(814.5), 'shared', null],
    // At the end of the content owned is nearer the middle, yet shared was chosen.
    ['at the end of the content it stays chosen', atEnd, area(700, 1500), 'shared', null],
    ['content that shrank ends the journey early', toShared, area(600, 1400), 'shared', null],
    ['scrolling nobody chose follows the middle', null, area(120), 'owned', null],
    ['scrolling nobody chose reaches shared too', null, area(700), 'shared', null],
  ])('%s', (_name, pending, scroll, active, stillPending) => {
    expect(sectionAfterScroll(pending, [OWNED, SHARED], scroll)).toEqual({
      active,
      pending: stillPending,
    });
  });

  it('falls back to Projects when no section is laid out', () => {
    expect(sectionAfterScroll(null, [], area(0)).active).toBe('owned');
  });
});
