/**
 * A mode card of the mode editor while it is edited: what the writer typed
 * and the version of the mode it was filled from. The card outlives saves of
 * other cards and reloads of the list, so what is sent is always measured
 * against the version the writer saw, never against a newer one that came in
 * meanwhile (which would undo that newer save without anyone noticing).
 */
import { mineOverCurrent, settleAfterSave } from '../../foundation/edits/fields';
import type { PomodoroMode } from './rules';
import type { ModeSaveResult } from './store';

/** A card's fields as the inputs hold them. */
export type CardDraft = {
  name: string;
  minutes: string;
  seconds: string;
  color: string;
};

export interface CardEdit {
  draft: CardDraft;
  base: PomodoroMode;
}

/** What the card tells the writer after a save. */
export type CardNotice = 'changed' | 'gone' | 'failed' | null;

const KEYS = ['name', 'minutes', 'seconds', 'color'] as const;

export function draftOf(mode: PomodoroMode): CardDraft {
  return {
    name: mode.name,
    minutes: String(mode.duration_minutes),
    seconds: String(mode.duration_seconds),
    color: mode.color,
  };
}

/**
 * The card after a save of `sent` ended with `result`; `onScreen` is what
 * the inputs hold now and `stored` the mode as the list holds it after the
 * save. A null edit means the card simply shows the stored mode.
 */
export function cardAfterSave(
  edit: CardEdit,
  sent: CardDraft,
  onScreen: CardDraft,
  result: ModeSaveResult,
  stored: PomodoroMode | undefined,
): { edit: CardEdit | null; notice: CardNotice } {
  switch (result.kind) {
    case 'saved': {
      if (!stored) return { edit: null, notice: null };
      const { values, dirty } = settleAfterSave(onScreen, sent, draftOf(stored), KEYS);
      return { edit: dirty.length === 0 ? null : { draft: values, base: stored }, notice: null };
    }
    case 'changed':
      // Their version with the writer's own changes on top, so saving again
      // keeps both sides' work instead of putting back what they replaced.
      return {
        edit: {
          draft: mineOverCurrent(draftOf(edit.base), onScreen, draftOf(result.current), KEYS),
          base: result.current,
        },
        notice: 'changed',
      };
    case 'gone':
      return { edit: null, notice: 'gone' };
    case 'failed':
      return { edit: { draft: onScreen, base: edit.base }, notice: 'failed' };
  }
}
