/**
 * The sub-sections listed under a tab, and which of them the reader is
 * looking at while the pane scrolls.
 */
import { PRIVACY_SECTIONS } from './privacySections';
import type { SettingsTabId } from './tabs';

export interface SubSection {
  id: string;
  labelKey: string;
}

const sub = (id: string): SubSection => ({
  id,
  labelKey: `settings.nav_sub.${id.replace(/-/g, '_')}`,
});

/** Sub-sections of each tab, in the order their anchors appear in the pane. */
export const SUB_SECTIONS: Readonly<Partial<Record<SettingsTabId, readonly SubSection[]>>> = {
  exportar: [sub('manuscript-format'), sub('manuscript-word-export')],
  personalizacion: [
    sub('personalization-chrome-appearance'),
    sub('personalization-chrome-position'),
    sub('personalization-menu-visibility'),
    sub('personalization-social-menu'),
  ],
  privacidad: [sub('privacy-public-profile'), sub('privacy-social'), sub('privacy-connections')],
};

export function subSectionsOf(tab: SettingsTabId | null): readonly SubSection[] {
  if (tab === null) return [];
  const all = SUB_SECTIONS[tab] ?? [];
  // The Privacy tab lists only the sections this build carries, so the
  // navigation never offers a jump to a heading that is not there.
  if (tab === 'privacidad') return all.filter((s) => PRIVACY_SECTIONS.some((p) => p.id === s.id));
  return all;
}

/** The element id a pane gives the heading of a sub-section. */
export function subSectionAnchorId(id: string): string {
  return `settings-sub-${id}`;
}

/**
 * What counts as "in view" for the scroll spy: the top tenth of the content
 * area sits under the header's shadow and the lower part is where the next
 * section merely starts to peek in, so only the band between decides.
 */
export const SPY_ROOT_MARGIN = '-10% 0px -58% 0px';
export const SPY_THRESHOLDS = [0, 0.15, 0.35, 0.5];

/**
 * The sub-section shown most inside the band, by the share of its anchor
 * that is visible (negative or missing means not in the band at all). A tie
 * goes to the one higher up in the pane; null when none is in the band, so
 * the current choice stays.
 */
export function mostVisibleSubSection(
  visibility: ReadonlyMap<string, number>,
  order: readonly string[],
): string | null {
  let best: string | null = null;
  let bestShare = -1;
  for (const id of order) {
    const share = visibility.get(id);
    if (share === undefined || share < 0) continue;
    if (share > bestShare) {
      best = id;
      bestShare = share;
    }
  }
  return best;
}
