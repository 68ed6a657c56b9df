/**
 * A playlist being renamed in place: the name in the field and the version
 * of the playlist it was opened on. The field stays open after a save when
 * the writer typed on while it travelled, when the save failed, or when
 * another window renamed the playlist first: the typed name is never lost.
 */
import { settleAfterSave } from '../../foundation/edits/fields';
import type { Playlist, PlaylistWrite } from './api';

export interface RenameEdit {
  id: string;
  name: string;
  base: Playlist;
}

export type RenameNotice = 'changed' | 'gone' | 'failed' | null;

export interface RenameSettled {
  /** The field after the answer; null closes it. */
  editing: RenameEdit | null;
  /** The playlist as stored now, for the list; null when it is gone or unknown. */
  stored: Playlist | null;
  /** The playlist left the cloud and leaves the list. */
  removed: boolean;
  notice: RenameNotice;
}

/**
 * The rename after a save of `sent` ended with `result`; `onScreen` is the
 * field as it is now (null when the writer closed it meanwhile).
 */
export function renameAfterSave(
  sentFrom: RenameEdit,
  sent: string,
  onScreen: RenameEdit | null,
  result: PlaylistWrite,
): RenameSettled {
  const open = onScreen?.id === sentFrom.id ? onScreen : null;
  switch (result.kind) {
    case 'saved': {
      if (!open) return { editing: null, stored: result.playlist, removed: false, notice: null };
      const { dirty } = settleAfterSave(
        { name: open.name.trim() },
        { name: sent },
        { name: result.playlist.name },
        ['name'],
      );
      return {
        editing: dirty.length === 0 ? null : { ...open, base: result.playlist },
        stored: result.playlist,
        removed: false,
        notice: null,
      };
    }
    case 'changed':
      // Their name shows in the list; the writer's stays in the field, now
      // measured against their version, to be saved again or dismissed.
      return {
        editing: { id: sentFrom.id, name: open?.name ?? sent, base: result.current },
        stored: result.current,
        removed: false,
        notice: 'changed',
      };
    case 'gone':
      return { editing: null, stored: null, removed: true, notice: 'gone' };
    case 'failed':
      return {
        editing: { id: sentFrom.id, name: open?.name ?? sent, base: sentFrom.base },
        stored: null,
        removed: false,
        notice: 'failed',
      };
  }
}
