/**
 * The board's one save queue for the whole interface. A board hands it the
 * latest nodes and connections after every real change; two seconds of quiet
 * later they are written to the row. The queue outlives the board's screen,
 * so a save scheduled just before the writer leaves or the board reloads is
 * still sent, and a failed save is kept and tried again until it lands or a
 * newer change replaces it.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { create } from 'zustand';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import { toStoredBoard, type StoredBoard } from './model/stored';
import type { AsideItems, BoardEdge, BoardNode } from './model/types';

export const SAVE_DELAY_MS = 2000;
const RETRY_DELAYS_MS = [3000, 6000, 15000, 30000];

export interface PendingSave {
  cloud: SupabaseClient;
  projectId: string;
  rowId: string;
  nodes: BoardNode[];
  edges: BoardEdge[];
  aside: AsideItems;
}

export type SaveStatus = 'idle' | 'pending' | 'saving' | 'error';

interface SaveState {
  /** Grows by one after every successful save; the wiki's connections card watches it. */
  savedVersion: number;
  status: SaveStatus;
  /** The project of the pending or failing save, so a board shows only its own state. */
  projectId: string | null;
  lastError: string;
}

export const useBoardSaves = create<SaveState>(() => ({
  savedVersion: 0,
  status: 'idle',
  projectId: null,
  lastError: '',
}));

let pending: PendingSave | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let failures = 0;
// Writes go one at a time, so an older board can never land after a newer one.
let chain: Promise<unknown> = Promise.resolve();

function clearTimer(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

/** Stores the latest board and restarts the two-second wait. */
export function scheduleBoardSave(save: PendingSave): void {
  pending = save;
  failures = 0;
  clearTimer();
  timer = setTimeout(() => void flushBoardSave(), SAVE_DELAY_MS);
  useBoardSaves.setState({ status: 'pending', projectId: save.projectId });
}

/** The save waiting to be sent, if any. */
export function pendingBoardSave(): PendingSave | null {
  return pending;
}

/**
 * Takes the waiting save of a row out of the queue, for a caller that writes
 * the row itself with this save folded in.
 */
export function takePendingBoardSave(rowId: string): PendingSave | null {
  if (!pending || pending.rowId !== rowId) return null;
  const taken = pending;
  pending = null;
  clearTimer();
  useBoardSaves.setState({ status: 'idle' });
  return taken;
}

/** Writes a board to its row; an update that reached no row is a failure, not a save. */
export async function writeBoard(
  cloud: SupabaseClient,
  rowId: string,
  board: StoredBoard,
): Promise<{ message: string; code: string } | null> {
  const { data, error } = await cloud
    .from('blueprint_canvas')
    .update({ nodes: board.nodes, edges: board.edges, updated_at: new Date().toISOString() })
    .eq('id', rowId)
    .select('id');
  if (error) return { message: error.message, code: error.code ?? '' };
  if (!Array.isArray(data) || data.length === 0) {
    return { message: 'the board was not saved', code: CLOUD_ERROR_CODES.nothingSaved };
  }
  return null;
}

async function send(save: PendingSave): Promise<boolean> {
  useBoardSaves.setState({ status: 'saving', projectId: save.projectId });
  let failure: { message: string; code: string } | null;
  try {
    failure = await writeBoard(
      save.cloud,
      save.rowId,
      toStoredBoard(save.nodes, save.edges, save.aside),
    );
  } catch (error) {
    failure = { message: error instanceof Error ? error.message : String(error), code: '' };
  }
  if (!failure) {
    failures = 0;
    useBoardSaves.setState((s) => ({
      savedVersion: s.savedVersion + 1,
      status: pending ? 'pending' : 'idle',
      lastError: '',
    }));
    return true;
  }
  console.error('[blueprint] no se pudo guardar el esquema:', failure.message);
  // A newer change already waits and carries everything this one did.
  if (!pending) {
    pending = save;
    const delay = RETRY_DELAYS_MS[Math.min(failures, RETRY_DELAYS_MS.length - 1)]!;
    failures += 1;
    clearTimer();
    timer = setTimeout(() => void flushBoardSave(), delay);
  }
  useBoardSaves.setState({
    status: 'error',
    projectId: save.projectId,
    lastError: failure.message,
  });
  return false;
}

/**
 * Sends the waiting save now (leaving the board, reloading it). Resolves once
 * every earlier write has finished; true when nothing was left unsaved.
 */
export function flushBoardSave(): Promise<boolean> {
  clearTimer();
  const save = pending;
  pending = null;
  const run = chain.then(() => (save ? send(save) : true));
  chain = run.catch(() => undefined);
  return run;
}

/** Sign-out: nothing of one writer's board may be sent under the next writer's session. */
export function resetBoardSaves(): void {
  clearTimer();
  pending = null;
  failures = 0;
  useBoardSaves.setState({ status: 'idle', projectId: null, lastError: '' });
}
