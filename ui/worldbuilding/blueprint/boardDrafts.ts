/**
 * The board's local recovery copy: the last board of a project the cloud has
 * not confirmed yet, per writer. It survives a crash or a closed window and is
 * offered back when the writer opens the board again.
 */
import { draftStore, type DraftStorage, type DraftStore } from '../../foundation/edits/drafts';
import { idOf, isRecord } from './model/data';

export interface BoardDraft {
  projectId: string;
  rowId: string;
  nodes: unknown[];
  edges: unknown[];
}

function isBoardDraft(value: unknown): value is BoardDraft {
  return (
    isRecord(value) &&
    idOf(value.projectId) !== '' &&
    idOf(value.rowId) !== '' &&
    Array.isArray(value.nodes) &&
    Array.isArray(value.edges)
  );
}

let store: DraftStore<BoardDraft> | null = null;

export function boardDrafts(): DraftStore<BoardDraft> {
  store ??= draftStore('board', isBoardDraft);
  return store;
}

/** Tests hand in a storage of their own (one that fails, one that is fresh). */
export function setDraftStorage(storage: DraftStorage | null): void {
  store = draftStore('board', isBoardDraft, storage);
}
