// Notes on their way to the cloud once the quiet wait is over. Each target
// (a project, a chapter) has one send in flight at most and only its newest
// text waiting behind it, so an older text never lands after a newer one. A
// failed send is retried with growing waits and said on screen; a local copy
// of every unsent text is kept per writer until the cloud confirms that very
// text, so a closed window or a lost connection never costs a note.
import { draftStore, type DraftStore } from '../../foundation/edits/drafts';
import { CLOUD_ERROR_CODES } from '../../foundation/cloud/errorText';
import type { RecordsResult } from '../records/types';

export type NotesKind = 'project' | 'chapter';

/** Waits before each new try of a failed send; the last one repeats. */
export const NOTES_RETRY_MS = [2000, 5000, 15000, 30000] as const;

export interface NotesCopy {
  text: string;
  /** The notes as the cloud had them when this text was begun. */
  base: string;
}

const isCopy = (value: unknown): value is NotesCopy =>
  typeof value === 'object' &&
  value !== null &&
  typeof (value as NotesCopy).text === 'string' &&
  typeof (value as NotesCopy).base === 'string';

let sharedCopies: DraftStore<NotesCopy> | null = null;
/** The page's store of unsent notes (created on first use, so tests may pass their own). */
export function notesCopies(): DraftStore<NotesCopy> {
  sharedCopies ??= draftStore<NotesCopy>('notes', isCopy);
  return sharedCopies;
}

export interface NotesSenderOptions {
  kind: NotesKind;
  userId: string;
  save(target: string, text: string): Promise<RecordsResult<null>>;
  copies?: DraftStore<NotesCopy>;
  /** Whether any send is failing now (the screen says so). */
  onFailing?(failing: boolean): void;
  onSaved?(target: string, text: string): void;
  setTimer?: (run: () => void, ms: number) => unknown;
  clearTimer?: (handle: unknown) => void;
}

export interface NotesSender {
  /** `text` is the newest for `target`; `base` is what the cloud held when it was begun. */
  send(target: string, text: string, base: string): void;
  /** Sends everything waiting now (retries included) and resolves once all were confirmed. */
  flush(timeoutMs: number): Promise<boolean>;
  pending(): boolean;
  dispose(): void;
}

const live = new Set<NotesSender>();

/** Every sender with work left; the frame's leave step sends them before sign-out. */
export async function flushAllNotes(timeoutMs: number): Promise<boolean> {
  const results = await Promise.all([...live].map((sender) => sender.flush(timeoutMs)));
  return results.every(Boolean);
}

export function createNotesSender(options: NotesSenderOptions): NotesSender {
  const copies = options.copies ?? notesCopies();
  const setTimer = options.setTimer ?? ((run, ms) => setTimeout(run, ms));
  const clearTimer =
    options.clearTimer ?? ((handle) => clearTimeout(handle as ReturnType<typeof setTimeout>));
  const waiting = new Map<string, NotesCopy>();
  const failures = new Map<string, number>();
  const retryTimers = new Map<string, unknown>();
  const inFlight = new Set<string>();
  let idleWaiters: Array<() => void> = [];
  let disposed = false;
  const key = (target: string) => `${options.kind}:${target}`;

  const settleIdle = () => {
    if (waiting.size > 0 || inFlight.size > 0) return;
    live.delete(sender);
    const waiters = idleWaiters;
    idleWaiters = [];
    waiters.forEach((resolve) => resolve());
  };
  const reportFailing = () => options.onFailing?.(failures.size > 0);

  const start = (target: string) => {
    if (inFlight.has(target) || retryTimers.has(target)) return;
    const copy = waiting.get(target);
    if (!copy) return settleIdle();
    waiting.delete(target);
    inFlight.add(target);
    void options.save(target, copy.text).then(
      (answer) => finish(target, copy, answer.error),
      (error: unknown) => finish(target, copy, { message: String(error), code: '' }),
    );
  };

  const finish = (
    target: string,
    copy: NotesCopy,
    error: { code?: string; message?: string } | null,
  ) => {
    inFlight.delete(target);
    if (!error) {
      failures.delete(target);
      copies.clearIf(options.userId, key(target), copy);
      options.onSaved?.(target, copy.text);
    } else if (error.code === CLOUD_ERROR_CODES.nothingSaved) {
      // The chapter is gone or no longer the writer's to change: nothing to retry.
      failures.delete(target);
      console.warn(`[canvas] las notas de ${key(target)} ya no se pueden guardar`);
    } else {
      const tries = (failures.get(target) ?? 0) + 1;
      failures.set(target, tries);
      // A newer text waiting goes in the next try; otherwise this one again.
      if (!waiting.has(target)) waiting.set(target, copy);
      if (!disposed || idleWaiters.length > 0) {
        const delay = NOTES_RETRY_MS[Math.min(tries, NOTES_RETRY_MS.length) - 1] ?? 30000;
        retryTimers.set(
          target,
          setTimer(() => {
            retryTimers.delete(target);
            start(target);
          }, delay),
        );
      }
    }
    reportFailing();
    if (waiting.has(target) && !retryTimers.has(target)) start(target);
    else settleIdle();
  };

  const sender: NotesSender = {
    send(target, text, base) {
      const copy = { text, base };
      copies.write(options.userId, key(target), {
        value: copy,
        baseUpdatedAt: null,
        changedAt: Date.now(),
      });
      waiting.set(target, copy);
      live.add(sender);
      start(target);
    },
    flush(timeoutMs) {
      // Whatever waits for a retry goes now.
      for (const [target, handle] of retryTimers) {
        clearTimer(handle);
        retryTimers.delete(target);
        start(target);
      }
      if (waiting.size === 0 && inFlight.size === 0) return Promise.resolve(true);
      return new Promise((resolve) => {
        const timer = setTimer(() => resolve(false), timeoutMs);
        idleWaiters.push(() => {
          clearTimer(timer);
          resolve(failures.size === 0);
        });
      });
    },
    pending: () => waiting.size > 0 || inFlight.size > 0 || retryTimers.size > 0,
    dispose() {
      disposed = true;
      // Sends in flight finish; failed ones stay in the local copy and in
      // the live set until a flush (sign-out) tries them once more.
      if (!sender.pending()) live.delete(sender);
    },
  };
  return sender;
}

/**
 * What the notes field shows when a local copy of unsent notes is found
 * beside the cloud's text, or null when the copy adds nothing. Untouched
 * elsewhere since the copy was begun, the copy is simply newer; changed
 * elsewhere too, both are kept, the cloud's text first.
 */
export function recoveredNotes(cloudText: string, copy: NotesCopy | null): string | null {
  if (!copy || copy.text === cloudText) return null;
  if (copy.base === cloudText) return copy.text;
  if (copy.text.trim() === '' || cloudText.includes(copy.text)) return null;
  return cloudText.trim() === '' ? copy.text : `${cloudText}\n\n${copy.text}`;
}
