/**
 * Where the section switcher scrolls to, and which section it marks while
 * and after the scroll area moves. Kept apart from the screen so the rule is
 * plain numbers: the screen measures, this decides.
 */

export type ProjectSection = 'owned' | 'shared';

/** A section's place inside the scroll area's content, in CSS pixels. */
export interface SectionBox {
  id: ProjectSection;
  top: number;
  height: number;
}

/** The scroll area: where it stands, what it shows and how far it reaches. */
export interface ScrollArea {
  scrollTop: number;
  clientHeight: number;
  scrollHeight: number;
}

/**
 * How far above the middle each section is placed: the owned carousel sits
 * higher because the hero above it reads as part of the same block.
 */
export const SECTION_RAISE: Record<ProjectSection, number> = { owned: 100, shared: 50 };

/** Scroll positions closer than this count as the same; browsers land on fractions. */
const ARRIVED_WITHIN = 1;

/** The furthest the area can scroll; never negative, even when everything fits. */
function maxScroll(area: ScrollArea): number {
  return Math.max(0, area.scrollHeight - area.clientHeight);
}

/**
 * The scroll offset that puts `section` in the middle of the area, raised
 * by its lift, held within what the area can actually scroll to.
 */
export function sectionScrollTarget(section: SectionBox, area: ScrollArea): number {
  const centred =
    section.top + section.height / 2 - area.clientHeight / 2 + SECTION_RAISE[section.id];
  return Math.min(maxScroll(area), Math.max(0, Math.round(centred)));
}

/** The section whose vertical middle is nearest the middle of what the area shows. */
export function nearestSection(
  sections: readonly SectionBox[],
  area: ScrollArea,
): ProjectSection | null {
  const middle = area.scrollTop + area.clientHeight / 2;
  let best: ProjectSection | null = null;
  let bestDistance = Infinity;
  for (const section of sections) {
    const distance = Math.abs(section.top + section.height / 2 - middle);
    if (distance < bestDistance) {
      best = section.id;
      bestDistance = distance;
    }
  }
  return best;
}

/** A switcher choice still travelling to its scroll offset. */
export interface PendingChoice {
  section: ProjectSection;
  target: number;
}

export interface SpyVerdict {
  active: ProjectSection;
  /** Still travelling: keep this and ask again on the next scroll. */
  pending: PendingChoice | null;
}

/**
 * The active section after the area scrolled. A choice made in the switcher
 * holds while the smooth scroll travels towards it, since the intermediate
 * positions still have the old section nearest the middle; once it has
 * arrived it stays chosen, even when the end of the content kept it from
 * reaching the middle. Only scrolling that no choice started falls back to
 * the nearest section.
 */
export function sectionAfterScroll(
  pending: PendingChoice | null,
  sections: readonly SectionBox[],
  area: ScrollArea,
  fallback: ProjectSection = 'owned',
): SpyVerdict {
  if (pending) {
    // Content that shrank under the scroll moves the end closer than the target.
    const reachable = Math.min(pending.target, maxScroll(area));
    const travelling = Math.abs(area.scrollTop - reachable) > ARRIVED_WITHIN;
    return { active: pending.section, pending: travelling ? pending : null };
  }
  return { active: nearestSection(sections, area) ?? fallback, pending: null };
}
