/**
 * The board's one save queue for the whole interface. A board hands it the
 * latest nodes and connections after every real change; two seconds of quiet
 * later they are written to the row. The queue outlives the board's screen,
 * so a save scheduled just before the writer leaves or the board reloads is
 * still sent, and a failed save is kept and tried again until it lands or a
 * newer change replaces it.
 *
 * Every write of a board row goes through one chain, so nothing older lands
 * after something newer. A write lands only on the version of the row this
 * window last saw (its `updated_at`); when another window or a co-writer
 * stored the row meanwhile, the two boards are joined card by card, and only
 * when both changed the same card or connection is the writer asked.
 *
 * Until the cloud confirms a board, it is also kept as a local recovery copy
 * per writer, offered back when the board opens again.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { create } from 'zustand';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import { updateIfUnchanged } from '../../foundation/edits/conditionalSave';
import { mergeBoards, stableText, type Clash, type Side } from './model/merge';
import { normaliseBoard } from './model/normalise';
import { pictureAddresses } from './model/removal';
import { toStoredBoard, type StoredBoard } from './model/stored';
import {
  ENGLISH_TEXTS,
  type AsideItems,
  type BoardEdge,
  type BoardNode,
  type BoardTexts,
} from './model/types';
import { boardDrafts, type BoardDraft } from './boardDrafts';
import { removeBoardPictures } from './pictures';

export const SAVE_DELAY_MS = 2000;
const RETRY_DELAYS_MS = [3000, 6000, 15000, 30000];
const DRAFT_DELAY_MS = 250;
const TABLE = 'blueprint_canvas';

export interface PendingSave {
  cloud: SupabaseClient;
  projectId: string;
  rowId: string;
  /** The writer whose board this is: their session sends it, their recovery copy keeps it. */
  userId?: string;
  nodes: BoardNode[];
  edges: BoardEdge[];
  aside: AsideItems;
  texts?: BoardTexts;
}

export type SaveStatus = 'idle' | 'pending' | 'saving' | 'error' | 'refused' | 'conflict';

export interface BoardConflict {
  projectId: string;
  rowId: string;
  /** Cards and connections both sides changed, each differently. */
  clashes: Clash[];
}

interface SaveState {
  /** Grows by one after every successful save; the wiki's connections card watches it. */
  savedVersion: number;
  status: SaveStatus;
  /** The project of the pending or failing save, so a board shows only its own state. */
  projectId: string | null;
  lastError: string;
  /** Changes stored elsewhere were joined into the last save without a clash. */
  merged: boolean;
  conflict: BoardConflict | null;
}

export const useBoardSaves = create<SaveState>(() => ({
  savedVersion: 0,
  status: 'idle',
  projectId: null,
  lastError: '',
  merged: false,
  conflict: null,
}));

/** The row as this window last knew it stored: what its next write must land on. */
export interface RowBase {
  stamp: string;
  /** That row's board in the board's own stored form; null when not known (a restored copy). */
  board: StoredBoard | null;
}

/** A conflict waiting for the writer: the row as it is now. */
interface Held {
  save: PendingSave;
  stamp: string;
  current: StoredBoard;
}

let pending: PendingSave | null = null;
let timer: ReturnType<typeof setTimeout> | null = null;
let draftTimer: ReturnType<typeof setTimeout> | null = null;
let failures = 0;
// Writes go one at a time, so an older board can never land after a newer one.
let chain: Promise<unknown> = Promise.resolve();
// Sign-out starts a new epoch: an answer of the last writer's write changes nothing of the next's.
let epoch = 0;
const bases = new Map<string, RowBase>();
const held = new Map<string, Held>();
/** Pictures that left the board, removed once a committed row no longer names them. */
const letGo = new Map<
  string,
  { cloud: SupabaseClient; projectId: string; addresses: Set<string> }
>();

type ReplacedListener = (rowId: string, board: StoredBoard) => void;
const replacedListeners = new Set<ReplacedListener>();

/** An open board hears here when the queue replaced its content (a join or the writer's choice). */
export function onBoardReplaced(listener: ReplacedListener): () => void {
  replacedListeners.add(listener);
  return () => replacedListeners.delete(listener);
}

function announceReplaced(rowId: string, board: StoredBoard): void {
  for (const listener of replacedListeners) listener(rowId, board);
}

function clearTimer(): void {
  if (timer !== null) clearTimeout(timer);
  timer = null;
}

/** The board's stored form, the same whether it came from the canvas or the row. */
export function canonicalBoard(nodes: unknown, edges: unknown, texts: BoardTexts): StoredBoard {
  const loaded = normaliseBoard(nodes, edges, texts);
  return toStoredBoard(loaded.nodes, loaded.edges, loaded.aside);
}

const storedOf = (save: PendingSave): StoredBoard =>
  toStoredBoard(save.nodes, save.edges, save.aside);

function draftOf(save: PendingSave): BoardDraft {
  const board = storedOf(save);
  return { projectId: save.projectId, rowId: save.rowId, nodes: board.nodes, edges: board.edges };
}

function writeDraftNow(save: PendingSave): void {
  if (!save.userId) return;
  boardDrafts().write(save.userId, save.projectId, {
    value: draftOf(save),
    baseUpdatedAt: bases.get(save.rowId)?.stamp ?? null,
    changedAt: Date.now(),
  });
}

function writeDraftSoon(): void {
  // A drag changes the board on every frame; the copy follows a little behind.
  if (draftTimer !== null) return;
  draftTimer = setTimeout(() => {
    draftTimer = null;
    if (pending) writeDraftNow(pending);
  }, DRAFT_DELAY_MS);
}

function writePendingDraft(): void {
  if (draftTimer !== null) clearTimeout(draftTimer);
  draftTimer = null;
  if (pending) writeDraftNow(pending);
}

/** Records what the row holds as this window's starting point (a load, a confirmed write). */
export function adoptRow(rowId: string, stamp: string, board: StoredBoard | null): void {
  bases.set(rowId, { stamp, board });
}

/** The version of the row this window's next write must land on, and its board. */
export function rowBase(rowId: string): RowBase | null {
  return bases.get(rowId) ?? null;
}

/** Pictures taken off a row's board: removed once a committed row no longer names them. */
export function letPicturesGo(
  rowId: string,
  cloud: SupabaseClient,
  projectId: string,
  addresses: readonly string[],
): void {
  if (addresses.length === 0) return;
  const entry = letGo.get(rowId) ?? { cloud, projectId, addresses: new Set<string>() };
  for (const address of addresses) entry.addresses.add(address);
  letGo.set(rowId, entry);
}

/**
 * Stores the latest board and restarts the two-second wait. `dropped` names
 * pictures the change took off the board; their files go only once a
 * committed row no longer names them.
 */
export function scheduleBoardSave(save: PendingSave, dropped: readonly string[] = []): void {
  pending = save;
  failures = 0;
  letPicturesGo(save.rowId, save.cloud, save.projectId, dropped);
  clearTimer();
  writeDraftSoon();
  // While the writer has a conflict to settle, the board waits for their answer.
  if (held.has(save.rowId)) return;
  timer = setTimeout(() => void flushBoardSave(), SAVE_DELAY_MS);
  useBoardSaves.setState({ status: 'pending', projectId: save.projectId, merged: false });
}

/** The save waiting to be sent, if any. */
export function pendingBoardSave(): PendingSave | null {
  return pending;
}

/** Runs a board write in the one chain, after every write queued before it. */
export function inBoardChain<T>(work: () => Promise<T>): Promise<T> {
  const run = chain.then(work);
  chain = run.catch(() => undefined);
  return run;
}

/** The stamp a write sends: now, and always later than the one it replaces. */
export function nextStamp(previous: string | null, now: number = Date.now()): string {
  const before = previous === null ? NaN : Date.parse(previous);
  return new Date(Number.isNaN(before) || now > before ? now : before + 1).toISOString();
}

export type WriteOutcome =
  | { kind: 'saved'; stamp: string }
  | { kind: 'changed'; stamp: string; current: { nodes: unknown; edges: unknown } }
  | { kind: 'gone' | 'refused' }
  | { kind: 'failed'; message: string };

/** Writes a board onto the version `stamp` of its row, and on nothing else. */
export async function writeBoardIfUnchanged(
  cloud: SupabaseClient,
  rowId: string,
  stamp: string,
  board: StoredBoard,
): Promise<WriteOutcome> {
  const updatedAt = nextStamp(stamp);
  const outcome = await updateIfUnchanged<{
    updated_at?: unknown;
    nodes?: unknown;
    edges?: unknown;
  }>(cloud, {
    table: TABLE,
    match: { id: rowId },
    loadedAt: stamp,
    fields: { nodes: board.nodes, edges: board.edges, updated_at: updatedAt },
    columns: 'id,nodes,edges,updated_at',
  });
  switch (outcome.kind) {
    case 'saved':
      return { kind: 'saved', stamp: String(outcome.row.updated_at ?? updatedAt) };
    case 'changed':
      return {
        kind: 'changed',
        stamp: String(outcome.current.updated_at ?? ''),
        current: { nodes: outcome.current.nodes, edges: outcome.current.edges },
      };
    case 'failed':
      return {
        kind: 'failed',
        message:
          typeof outcome.error.message === 'string' && outcome.error.message !== ''
            ? outcome.error.message
            : 'network error',
      };
    default:
      return { kind: outcome.kind };
  }
}

/**
 * Writes a board whatever version its row is at. Only for a row nobody can
 * have edited yet (one just made); every save of an open board goes through
 * `writeBoardIfUnchanged`. An update that reached no row is a failure.
 */
export async function writeBoard(
  cloud: SupabaseClient,
  rowId: string,
  board: StoredBoard,
): Promise<{ message: string; code: string } | null> {
  const { data, error } = await cloud
    .from(TABLE)
    .update({ nodes: board.nodes, edges: board.edges, updated_at: new Date().toISOString() })
    .eq('id', rowId)
    .select('id');
  if (error) return { message: error.message, code: error.code ?? '' };
  if (!Array.isArray(data) || data.length === 0) {
    return { message: 'the board was not saved', code: CLOUD_ERROR_CODES.nothingSaved };
  }
  return null;
}

/** A committed row: pictures let go of and no longer named by it are removed now. */
function committed(rowId: string, board: StoredBoard): void {
  const entry = letGo.get(rowId);
  if (!entry) return;
  letGo.delete(rowId);
  const named = new Set(pictureAddresses(board.nodes));
  const free = [...entry.addresses].filter((a) => !named.has(a));
  if (free.length > 0) void removeBoardPictures(entry.cloud, entry.projectId, free);
}

/** Applies a removal to the waiting save of a row, if there is one (a card taken off elsewhere). */
export function amendPendingSave(rowId: string, change: (save: PendingSave) => PendingSave): void {
  if (pending && pending.rowId === rowId) {
    pending = change(pending);
    writeDraftSoon();
  }
  const waiting = held.get(rowId);
  if (waiting) waiting.save = change(waiting.save);
}

function retryLater(save: PendingSave, message: string): void {
  // A newer change already waits and carries everything this one did.
  if (!pending) {
    pending = save;
    const delay = RETRY_DELAYS_MS[Math.min(failures, RETRY_DELAYS_MS.length - 1)]!;
    failures += 1;
    clearTimer();
    timer = setTimeout(() => void flushBoardSave(), delay);
  }
  useBoardSaves.setState({ status: 'error', projectId: save.projectId, lastError: message });
}

/** Sends one board; true once the cloud confirmed it. Runs inside the chain. */
async function send(save: PendingSave, mergedBefore = false): Promise<boolean> {
  const started = epoch;
  const base = bases.get(save.rowId);
  if (!base) {
    // A board is always adopted when it opens; without its stamp it cannot be sent safely.
    retryLater(save, 'the board was not loaded');
    return false;
  }
  useBoardSaves.setState({ status: 'saving', projectId: save.projectId, conflict: null });
  const board = storedOf(save);
  let outcome: WriteOutcome;
  try {
    outcome = await writeBoardIfUnchanged(save.cloud, save.rowId, base.stamp, board);
  } catch (error) {
    outcome = { kind: 'failed', message: error instanceof Error ? error.message : String(error) };
  }
  const draft = draftOf(save);
  if (outcome.kind === 'saved') {
    if (save.userId) boardDrafts().clearIf(save.userId, save.projectId, draft);
    if (started !== epoch) return true;
    failures = 0;
    bases.set(save.rowId, { stamp: outcome.stamp, board });
    committed(save.rowId, board);
    useBoardSaves.setState((s) => ({
      savedVersion: s.savedVersion + 1,
      status: pending ? 'pending' : 'idle',
      lastError: '',
      merged: mergedBefore,
    }));
    return true;
  }
  // Not confirmed: the recovery copy keeps it, whoever is signed in next.
  writeDraftNow(save);
  if (started !== epoch) return false;
  if (outcome.kind === 'failed') {
    console.error('[blueprint] no se pudo guardar el esquema:', outcome.message);
    retryLater(save, outcome.message);
    return false;
  }
  if (outcome.kind !== 'changed') {
    // The row is gone or the writer may no longer change it: trying again cannot help.
    console.error('[blueprint] el esquema ya no se puede guardar:', outcome.kind);
    if (!pending) pending = save;
    clearTimer();
    useBoardSaves.setState({
      status: 'refused',
      projectId: save.projectId,
      lastError: outcome.kind,
    });
    return false;
  }
  return joinWithCurrent(pending && pending.rowId === save.rowId ? pending : save, outcome);
}

/** Another save landed first: join both boards, and ask the writer only about clashes. */
async function joinWithCurrent(
  mine: PendingSave,
  outcome: { stamp: string; current: { nodes: unknown; edges: unknown } },
): Promise<boolean> {
  const texts = mine.texts ?? ENGLISH_TEXTS;
  const current = canonicalBoard(outcome.current.nodes, outcome.current.edges, texts);
  const base = bases.get(mine.rowId)?.board ?? null;
  const merged = mergeBoards(base, storedOf(mine), current, 'mine');
  if (merged.clashes.length === 0) {
    if (pending?.rowId === mine.rowId) pending = null;
    bases.set(mine.rowId, { stamp: outcome.stamp, board: current });
    const joined = asRawSave(mine, merged.board);
    announceReplaced(mine.rowId, merged.board);
    return send(joined, true);
  }
  if (pending?.rowId === mine.rowId) pending = null;
  clearTimer();
  held.set(mine.rowId, { save: mine, stamp: outcome.stamp, current });
  useBoardSaves.setState({
    status: 'conflict',
    projectId: mine.projectId,
    conflict: { projectId: mine.projectId, rowId: mine.rowId, clashes: merged.clashes },
  });
  return false;
}

/** A save of a stored board as it is: every item travels as it came. */
function asRawSave(save: PendingSave, board: StoredBoard): PendingSave {
  return { ...save, nodes: [], edges: [], aside: { nodes: board.nodes, edges: board.edges } };
}

/**
 * The writer's answer to a conflict. "mine" keeps their version of every card
 * both sides changed, "theirs" the other one's; every change only one side
 * made is kept either way. The result is shown and saved onto the current row.
 */
export function settleConflict(rowId: string, side: Side): Promise<boolean> {
  const waiting = held.get(rowId);
  if (!waiting) return Promise.resolve(true);
  held.delete(rowId);
  const mine = pending && pending.rowId === rowId ? pending : waiting.save;
  if (pending?.rowId === rowId) pending = null;
  const base = bases.get(rowId)?.board ?? null;
  const merged = mergeBoards(base, storedOf(mine), waiting.current, side);
  bases.set(rowId, { stamp: waiting.stamp, board: waiting.current });
  announceReplaced(rowId, merged.board);
  if (stableText(merged.board) === stableText(waiting.current)) {
    // Nothing of this window's is left to write: the row already holds the answer.
    if (mine.userId) boardDrafts().clear(mine.userId, mine.projectId);
    committed(rowId, waiting.current);
    useBoardSaves.setState({ conflict: null, status: 'idle', lastError: '' });
    return Promise.resolve(true);
  }
  useBoardSaves.setState({ conflict: null, status: 'pending' });
  pending = asRawSave(mine, merged.board);
  writeDraftNow(pending);
  return flushBoardSave();
}

/**
 * Sends the waiting save now (leaving the board, reloading it). Resolves once
 * every earlier write has finished; true when nothing was left unsaved.
 */
export function flushBoardSave(): Promise<boolean> {
  clearTimer();
  // The window may be closing: the recovery copy is brought up to date first.
  writePendingDraft();
  return inBoardChain(async () => {
    // Taken when its turn comes, so the write carries the newest board.
    const save = pending;
    pending = null;
    if (save && held.has(save.rowId)) {
      pending = save;
      return false;
    }
    const sent = save ? await send(save) : true;
    return sent && pending === null && held.size === 0;
  });
}

/**
 * Leaving (sign-out): everything pending, a failed save waiting to retry
 * included, is sent now under the leaving writer's session. True only when
 * the cloud confirmed it all within `timeoutMs`; what it did not confirm
 * stays in the writer's recovery copy.
 */
export async function flushForLeave(
  userId: string | undefined,
  timeoutMs: number,
): Promise<boolean> {
  writePendingDraft();
  for (const waiting of held.values()) writeDraftNow(waiting.save);
  // Another writer's board is never sent under this session.
  if (pending && pending.userId && pending.userId !== userId) return false;
  let expire: ReturnType<typeof setTimeout> | undefined;
  const timeout = new Promise<boolean>((resolve) => {
    expire = setTimeout(() => resolve(false), timeoutMs);
  });
  try {
    return await Promise.race([flushBoardSave(), timeout]);
  } finally {
    clearTimeout(expire);
  }
}

/**
 * Sign-out: nothing of one writer's board may be sent under the next
 * writer's session. What was not confirmed is in that writer's recovery copy.
 */
export function resetBoardSaves(): void {
  writePendingDraft();
  for (const waiting of held.values()) writeDraftNow(waiting.save);
  epoch += 1;
  clearTimer();
  pending = null;
  failures = 0;
  bases.clear();
  held.clear();
  letGo.clear();
  useBoardSaves.setState({
    status: 'idle',
    projectId: null,
    lastError: '',
    merged: false,
    conflict: null,
  });
}

/** Whether a conflict of this row is waiting for the writer. */
export function conflictOf(rowId: string): boolean {
  return held.has(rowId);
}
