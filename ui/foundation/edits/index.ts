/**
 * How every edit outside the chapter editor is kept safe. One rule set for
 * the wiki form, the board, notes, the comparator, goals, pomodoro modes,
 * playlists and the settings forms:
 *
 * 1. What the writer typed after a save was sent stays on screen and stays
 *    unsaved (`settleAfterSave`).
 * 2. A failed save is visible, keeps the typed values, and is retried or
 *    offered again; a refusal is never reported as saved.
 * 3. Leaving (tab, project, sign-out, window close) first flushes or asks;
 *    work that must reach the cloud registers a leave step with the frame.
 * 4. Nothing older lands after something newer from the same writer: saves
 *    of one record go one after the other.
 * 5. Where the row carries `updated_at`, a save lands only on the version it
 *    was loaded from (`updateIfUnchanged`); otherwise the writer is told and
 *    chooses (keep mine over the current row / take theirs), and a record
 *    removed elsewhere is never silently brought back.
 * 6. A stored file is removed only after a committed row no longer points at it.
 * 7. Unsaved edits of a form or the board live in a local draft until the
 *    cloud confirms them (`draftStore`), offered back on return.
 */
export {
  sameStamp,
  updateIfUnchanged,
  type ConditionalOutcome,
  type ConditionalUpdate,
  type StoredRow,
} from './conditionalSave';
export {
  clashingFields,
  differingFields,
  mineOverCurrent,
  settleAfterSave,
  type Fields,
} from './fields';
export { draftKey, draftStore, type Draft, type DraftStorage, type DraftStore } from './drafts';
