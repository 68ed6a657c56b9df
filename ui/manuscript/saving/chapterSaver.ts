// The chapter saver: the one place that decides when a chapter's text goes to
// the cloud. The editor reports every change; the saver keeps the latest text
// of each chapter until the cloud has confirmed exactly that text, writes it
// to a local recovery copy meanwhile, sends it 500 ms after the writer pauses,
// retries a failed save with growing pauses while the chapter stays open, and
// lets the canvas flush everything before it switches chapters or goes away.
// It holds no React state, so the rules can be exercised with fake timers.
//
// A change may hand over a reader instead of the text: a long chapter costs
// tens of milliseconds to serialise, and most keystrokes are followed by
// another before anything needs the text. The reader is called only when the
// text is sent or copied locally, at most once for each change.

import { clearRecovery, writeRecovery, type RecoveryStorage } from './recovery';

/** Pause after the last change before the chapter is written. */
export const AUTOSAVE_DELAY_MS = 500;

/**
 * While the writer types without a pause nothing is sent; the local copy is
 * still brought up to date this often, so a crash loses at most this much.
 */
export const RECOVERY_MAX_WAIT_MS = 5000;

/** Pauses between attempts after a failed save; the last one repeats. */
export const RETRY_DELAYS_MS: readonly number[] = [1000, 2000, 5000, 10000, 30000];

/** What the save function answers: the service's error, or none. */
export interface SaveAnswer {
  error: { message: string } | null;
}

/** A chapter's whole HTML, or a reader that makes it when it is needed. */
export type ChapterText = string | (() => string);

/** Writes one chapter's whole HTML; it derives and sends the title itself. */
export type ChapterSaveFn = (chapterId: string, html: string) => Promise<SaveAnswer>;

/** The save state of the open chapter, as the canvas toast shows it. */
export type SaveState =
  | { kind: 'idle' }
  | { kind: 'saving' }
  | { kind: 'saved' }
  | {
      kind: 'failed';
      /** "service" when the cloud refused, "unexpected" when the call itself broke. */
      reason: 'service' | 'unexpected';
      message: string;
      /** When the next attempt starts, or null when none is planned. */
      retryInMs: number | null;
    };

export interface ChapterSaverOptions {
  save: ChapterSaveFn;
  /** The writer the recovery copies belong to. */
  userId: string;
  storage: RecoveryStorage | null;
  delayMs?: number;
  recoveryMaxWaitMs?: number;
  retryDelaysMs?: readonly number[];
  now?: () => number;
  /** Save states of the open chapter only; a chapter left behind saves quietly. */
  onState?: (chapterId: string, state: SaveState) => void;
  /** A confirmed save of the chapter that is still open. */
  onSaved?: (chapterId: string, html: string) => void;
  /**
   * Every confirmed save, of any chapter: the canvas keeps its records in
   * step, so a chapter saved after the writer left it reopens with that text.
   */
  onStored?: (chapterId: string, html: string) => void;
}

/** How a bounded flush ended. */
export type FlushOutcome = 'saved' | 'failed' | 'timedOut';

export interface ChapterSaver {
  /** Makes a chapter the open one (or none). Text still pending elsewhere keeps being saved. */
  open(chapterId: string | null): void;
  /** The writer changed the open chapter; `text` is its whole document. */
  change(text: ChapterText): void;
  /**
   * Sends the open chapter's pending text now. Resolves true once the cloud
   * holds the latest text (or nothing was pending), false when the save
   * failed or did not answer within `timeoutMs`.
   */
  flush(timeoutMs?: number): Promise<boolean>;
  /**
   * Like `flush`, but tells a refusal from a request that is still out when
   * the bound passes: a refused save keeps the writer on the chapter, a hung
   * one must not (its text stays in the recovery copy and is retried).
   */
  flushOutcome(timeoutMs: number): Promise<FlushOutcome>;
  /** Sends every chapter's pending text; same answer as `flush`. */
  flushAll(timeoutMs?: number): Promise<boolean>;
  /** Stops the open chapter's timers without forgetting the text (before a restore or a replace). */
  cancel(): void;
  /**
   * Stores `html` as the chapter's whole text on purpose (a restored version,
   * a replacement), replacing whatever was typed before. It waits for a save
   * already under way, so that older text can never land after it; resolves
   * false when the cloud refused it or the earlier save did not end within
   * `timeoutMs`, and then the typed text is pending again as before.
   */
  write(chapterId: string, html: string, timeoutMs?: number): Promise<boolean>;
  /** The chapter's text the cloud has not confirmed yet, or null. */
  unconfirmed(chapterId: string): string | null;
  /** Forgets the pending text of a chapter whose stored content was replaced on purpose. */
  discard(chapterId: string): void;
  /** Whether the open chapter has text the cloud has not confirmed. */
  hasUnsaved(): boolean;
  /**
   * Writes the local copy of every unconfirmed text now, synchronously: the
   * page is closing and may not live to see a request answered.
   */
  keepLocally(): void;
  /**
   * The canvas is going away: timers off, and whatever is pending is sent
   * one last time. Text the cloud does not confirm stays in its recovery copy.
   */
  dispose(): void;
}

interface TextSource {
  read(): string;
}

/** A change's text, read at most once. */
function sourceOf(text: ChapterText): TextSource {
  if (typeof text === 'string') return { read: () => text };
  let html: string | null = null;
  return {
    read: () => {
      html ??= text();
      return html;
    },
  };
}

interface ChapterEntry {
  /** The newest change the cloud has not confirmed, or null. */
  pending: TextSource | null;
  inFlight: Promise<boolean> | null;
  /** The change whose text the request in flight carries. */
  sending: TextSource | null;
  /** The change whose text the recovery copy holds. */
  copied: TextSource | null;
  /** When the pending change was made. */
  changedAt: number;
  attempts: number;
  /** The next attempt after a failure; each chapter keeps its own, open or not. */
  retry: Timer | null;
}

type Timer = ReturnType<typeof setTimeout>;

const live = new Set<ChapterSaver>();

/**
 * Flushes every live saver; the frame calls it before signing out so the
 * session that owns the rows is still valid while the last text goes out.
 */
export async function flushAllChapterSavers(timeoutMs = 3000): Promise<boolean> {
  const results = await Promise.all([...live].map((saver) => saver.flushAll(timeoutMs)));
  return results.every(Boolean);
}

function within<T>(work: Promise<T>, timeoutMs: number | undefined, late: T): Promise<T> {
  if (timeoutMs === undefined) return work;
  return new Promise((resolve) => {
    const timer = setTimeout(() => resolve(late), timeoutMs);
    void work.then((value) => {
      clearTimeout(timer);
      resolve(value);
    });
  });
}

function withTimeout(work: Promise<boolean>, timeoutMs: number | undefined): Promise<boolean> {
  return within(work, timeoutMs, false);
}

export function createChapterSaver(options: ChapterSaverOptions): ChapterSaver {
  const delayMs = options.delayMs ?? AUTOSAVE_DELAY_MS;
  const recoveryMaxWait = options.recoveryMaxWaitMs ?? RECOVERY_MAX_WAIT_MS;
  const retryDelays = options.retryDelaysMs ?? RETRY_DELAYS_MS;
  const now = options.now ?? Date.now;
  const entries = new Map<string, ChapterEntry>();
  let openId: string | null = null;
  let debounce: Timer | null = null;
  let copyTimer: Timer | null = null;
  let disposed = false;

  const entryOf = (chapterId: string): ChapterEntry => {
    let entry = entries.get(chapterId);
    if (!entry) {
      entry = {
        pending: null,
        inFlight: null,
        sending: null,
        copied: null,
        changedAt: 0,
        attempts: 0,
        retry: null,
      };
      entries.set(chapterId, entry);
    }
    return entry;
  };

  const report = (chapterId: string, state: SaveState) => {
    if (chapterId === openId && !disposed) options.onState?.(chapterId, state);
  };

  const stopRetry = (entry: ChapterEntry | undefined) => {
    if (entry?.retry != null) clearTimeout(entry.retry);
    if (entry) entry.retry = null;
  };

  /** The typing timers, which only ever belong to the open chapter. */
  const stopTypingTimers = () => {
    if (debounce !== null) clearTimeout(debounce);
    if (copyTimer !== null) clearTimeout(copyTimer);
    debounce = null;
    copyTimer = null;
  };

  const stopOpenTimers = () => {
    stopTypingTimers();
    if (openId !== null) stopRetry(entries.get(openId));
  };

  const stopAllTimers = () => {
    stopTypingTimers();
    for (const entry of entries.values()) stopRetry(entry);
  };

  /** Brings the chapter's recovery copy up to its newest unconfirmed text. */
  const copyLocally = (chapterId: string, entry: ChapterEntry) => {
    const source = entry.pending;
    if (source === null || entry.copied === source) return;
    entry.copied = source;
    writeRecovery(options.storage, options.userId, {
      chapterId,
      html: source.read(),
      changedAt: entry.changedAt,
    });
  };

  const planRetry = (chapterId: string, entry: ChapterEntry): number | null => {
    // A chapter the writer has left keeps being retried too: its text may
    // have been under way when the writer moved on, and it must reach the
    // cloud without waiting for the next flush. The open chapter is not
    // retried while a newer change is about to be sent anyway.
    if (disposed || entry.pending === null) return null;
    if (chapterId === openId && debounce !== null) return null;
    const wait = retryDelays[Math.min(entry.attempts - 1, retryDelays.length - 1)] ?? 30000;
    stopRetry(entry);
    entry.retry = setTimeout(() => {
      entry.retry = null;
      void send(chapterId);
    }, wait);
    return wait;
  };

  // One request per chapter at a time: a change made while a save is under
  // way is sent after it, never alongside it, so an older text can never
  // overwrite a newer one in the cloud.
  const send = (chapterId: string): Promise<boolean> => {
    const entry = entryOf(chapterId);
    if (entry.inFlight) {
      const sending = entry.sending;
      return entry.inFlight.then((ok) => {
        if (entry.pending === null) return true;
        // The same text just failed: trying it again at once would only
        // double the requests; the retry timer or the next flush will.
        if (!ok && entry.pending === sending) return false;
        return send(chapterId);
      });
    }
    const source = entry.pending;
    if (source === null) return Promise.resolve(true);
    // The copy goes first: if the page dies during the request, it is all
    // that is left of the text.
    copyLocally(chapterId, entry);
    const html = source.read();
    report(chapterId, { kind: 'saving' });
    const attempt = (async (): Promise<boolean> => {
      let failure: SaveState | null = null;
      try {
        const answer = await options.save(chapterId, html);
        if (answer.error) {
          console.error('[saving] no se pudo guardar el capítulo:', answer.error.message);
          failure = {
            kind: 'failed',
            reason: 'service',
            message: answer.error.message,
            retryInMs: null,
          };
        }
      } catch (error) {
        console.error('[saving] error inesperado al guardar el capítulo:', error);
        failure = {
          kind: 'failed',
          reason: 'unexpected',
          message: error instanceof Error ? error.message : String(error),
          retryInMs: null,
        };
      }
      entry.inFlight = null;
      entry.sending = null;
      if (failure) {
        entry.attempts += 1;
        report(chapterId, { ...failure, retryInMs: planRetry(chapterId, entry) });
        return false;
      }
      entry.attempts = 0;
      if (!disposed) options.onStored?.(chapterId, html);
      if (entry.pending === source) {
        entry.pending = null;
        entry.copied = null;
        clearRecovery(options.storage, options.userId, chapterId);
      } else {
        // Newer text arrived during the request; the copy must not stay
        // behind the cloud's.
        copyLocally(chapterId, entry);
      }
      // The answer for a chapter the writer has left changes nothing on screen.
      if (chapterId === openId && !disposed) {
        options.onSaved?.(chapterId, html);
        if (entry.pending === null) report(chapterId, { kind: 'saved' });
      }
      return entry.pending === null;
    })();
    entry.inFlight = attempt;
    entry.sending = source;
    return attempt;
  };

  const saver: ChapterSaver = {
    open(chapterId) {
      stopTypingTimers();
      const left = openId;
      openId = chapterId;
      // Text of the chapter being left that nobody flushed still goes out.
      if (left && left !== chapterId && entries.get(left)?.pending != null) void send(left);
    },
    change(text) {
      if (disposed || openId === null) return;
      const chapterId = openId;
      const entry = entryOf(chapterId);
      entry.pending = sourceOf(text);
      entry.changedAt = now();
      if (debounce !== null) clearTimeout(debounce);
      stopRetry(entry);
      debounce = setTimeout(() => {
        debounce = null;
        if (chapterId === openId) void send(chapterId);
      }, delayMs);
      // The copy timer is not restarted by each keystroke, so it fires
      // during a long run of typing too.
      copyTimer ??= setTimeout(() => {
        copyTimer = null;
        if (chapterId === openId) copyLocally(chapterId, entry);
      }, recoveryMaxWait);
    },
    flush(timeoutMs) {
      stopOpenTimers();
      if (openId === null) return Promise.resolve(true);
      const entry = entries.get(openId);
      if (entry) copyLocally(openId, entry);
      return withTimeout(send(openId), timeoutMs);
    },
    flushOutcome(timeoutMs) {
      stopOpenTimers();
      if (openId === null) return Promise.resolve('saved');
      const entry = entries.get(openId);
      if (entry) copyLocally(openId, entry);
      const outcome = send(openId).then((ok): FlushOutcome => (ok ? 'saved' : 'failed'));
      return within<FlushOutcome>(outcome, timeoutMs, 'timedOut');
    },
    flushAll(timeoutMs) {
      stopAllTimers();
      saver.keepLocally();
      const ids = [...entries.entries()]
        .filter(([, entry]) => entry.pending !== null || entry.inFlight !== null)
        .map(([id]) => id);
      return withTimeout(
        Promise.all(ids.map((id) => send(id))).then((all) => all.every(Boolean)),
        timeoutMs,
      );
    },
    cancel() {
      stopOpenTimers();
    },
    async write(chapterId, html, timeoutMs) {
      const entry = entryOf(chapterId);
      if (chapterId === openId) stopTypingTimers();
      stopRetry(entry);
      // The typed text is held back, not dropped: if this write fails it is
      // pending again, and its recovery copy stays until a save confirms it.
      const held = entry.pending;
      entry.pending = null;
      const restore = () => {
        if (entry.pending === null) entry.pending = held;
      };
      const earlier = async () => {
        while (entry.inFlight) await entry.inFlight;
        return true;
      };
      if (!(await within(earlier(), timeoutMs, false))) {
        restore();
        return false;
      }
      const source = sourceOf(html);
      const attempt = (async (): Promise<boolean> => {
        try {
          const answer = await options.save(chapterId, html);
          if (answer.error) {
            console.error('[saving] no se pudo guardar el capítulo:', answer.error.message);
            return false;
          }
          return true;
        } catch (error) {
          console.error('[saving] error inesperado al guardar el capítulo:', error);
          return false;
        } finally {
          entry.inFlight = null;
          entry.sending = null;
        }
      })();
      entry.inFlight = attempt;
      entry.sending = source;
      const ok = await attempt;
      if (!ok) {
        restore();
        return false;
      }
      if (!disposed) options.onStored?.(chapterId, html);
      if (entry.pending === null) {
        entry.copied = null;
        clearRecovery(options.storage, options.userId, chapterId);
      }
      return true;
    },
    unconfirmed(chapterId) {
      return entries.get(chapterId)?.pending?.read() ?? null;
    },
    discard(chapterId) {
      const entry = entries.get(chapterId);
      if (entry) {
        entry.pending = null;
        entry.copied = null;
        stopRetry(entry);
      }
      if (chapterId === openId) stopTypingTimers();
      clearRecovery(options.storage, options.userId, chapterId);
    },
    hasUnsaved() {
      if (openId === null) return false;
      const entry = entries.get(openId);
      return !!entry && (entry.pending !== null || entry.inFlight !== null);
    },
    keepLocally() {
      for (const [chapterId, entry] of entries) copyLocally(chapterId, entry);
    },
    dispose() {
      if (disposed) return;
      disposed = true;
      stopAllTimers();
      void saver.flushAll().finally(() => live.delete(saver));
    },
  };
  live.add(saver);
  return saver;
}
