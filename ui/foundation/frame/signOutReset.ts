/**
 * The one reset run on sign-out and on an explicit sign-in: every per-user
 * cache and store is emptied so nothing of one writer shows to the next.
 * Each step stands alone; a failing step never stops the others.
 */
import { resetManuscriptRecordCaches } from '../../manuscript/records';
import { useEventContext, useProjectAccess } from '../../community/access';
import { useProjectCatalogue } from '../../community/dashboard';
import { clearDiscordActivity } from '../discord';
import { restoreDefaultAppIcon, useLogoVariant } from '../brand';
import { usePomodoro } from '../../focus/pomodoro';
import { resetBlueprint } from '../../worldbuilding/blueprint';
import { resetSocialStores } from '../../community/social';
import { resetWikiRevision } from '../../worldbuilding/wiki';

/**
 * Nobody is signed in: the logo variant is the default again and so is the
 * desktop window's icon. The frame restores the icon as well once the writer
 * is gone; doing it here too covers an explicit sign-in, where a writer
 * replaces another without a moment of nobody.
 */
function resetLogoAndIcon(): void {
  useLogoVariant.getState().reset();
  void restoreDefaultAppIcon();
}

export interface ResetStep {
  name: string;
  run(): void;
}

/**
 * Stores that arrive later (height comparator, friend requests, logo variant,
 * pomodoro, scheduled chapter saves) add their step here.
 */
export const SIGN_OUT_STEPS: ResetStep[] = [
  { name: 'manuscript caches', run: resetManuscriptRecordCaches },
  { name: 'event context', run: () => useEventContext.getState().clear() },
  { name: 'project access', run: () => useProjectAccess.getState().clear() },
  { name: 'project catalogue', run: () => useProjectCatalogue.getState().reset() },
  { name: 'application icon', run: resetLogoAndIcon },
  { name: 'discord activity', run: () => void clearDiscordActivity() },
  { name: 'pomodoro timer', run: () => usePomodoro.getState().resetStore() },
  { name: 'blueprint board', run: resetBlueprint },
  { name: 'social', run: resetSocialStores },
  { name: 'wiki revision signal', run: resetWikiRevision },
];

/** Runs every step; returns the names of the steps that failed. */
export function runSignOutReset(steps: readonly ResetStep[] = SIGN_OUT_STEPS): string[] {
  const failed: string[] = [];
  for (const step of steps) {
    try {
      step.run();
    } catch (error) {
      failed.push(step.name);
      console.warn(`[sign-out] no se pudo vaciar ${step.name}:`, error);
    }
  }
  return failed;
}
