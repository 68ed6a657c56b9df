// Words written, counted as they are typed. Each chapter keeps, on this
// machine, the most words it ever held; only words beyond that mark count as
// written, so loaded, imported, restored or replaced text and deleted-then-
// retyped words never do. Gains wait in pending tallies per writer, project,
// chapter and day, and go to the cloud after a pause in typing.
//
// Tallies belong to the writer who typed them: they are kept per writer and
// sent only while that writer's own session is the client's, so words typed
// by one writer are never logged under the next one to sign in.
import type { TallyRow, CloudAnswer } from './api';

/** Pause after the last gain before the tallies are sent. */
export const TALLY_FLUSH_DELAY_MS = 4000;
/** Pauses between attempts after a refused tally; the last one repeats. */
export const TALLY_RETRY_DELAYS_MS: readonly number[] = [5000, 15000, 30000, 60000];

/** The chapters' high-water marks as this machine keeps them. */
export interface MarkStore {
  /** Chapter id → the most words it held; null when the store cannot be read. */
  read(): Record<string, number> | null;
  /** Throws when the marks could not be kept (a full or blocked store). */
  write(marks: Record<string, number>): void;
}

/** The service's code for a row whose reference is gone (here: the chapter). */
const MISSING_REFERENCE = '23503';

export interface TallyLoggerOptions {
  /** Logs one tally; refuses when the client's session is not `userId`'s. */
  insert(row: TallyRow, userId: string): Promise<CloudAnswer>;
  marks: MarkStore;
  /** Today's local calendar day as YYYY-MM-DD. */
  today?: () => string;
  /** After each flush (the statistics reload). */
  onFlushed?: () => void;
  delayMs?: number;
  retryDelaysMs?: readonly number[];
}

export interface RecordedWords {
  projectId: string;
  userId: string;
  chapterId: string;
  /** The chapter's whole count now, by the one word count. */
  words: number;
}

export interface TallyLogger {
  /** Raises a chapter's mark to its stored count; nothing is logged. */
  seed(chapterId: string, words: number): void;
  /**
   * Moves a chapter's mark by words another writer added or removed, so
   * they are neither counted as this writer's nor taken from what this
   * writer types next.
   */
  shift(chapterId: string, delta: number): void;
  /** The writer changed a chapter: any gain over its mark becomes a pending tally. */
  record(words: RecordedWords): void;
  /**
   * Sends the pending tallies of one writer (or of every writer whose
   * session the client holds); resolves true when none is left for them.
   */
  flush(userId?: string): Promise<boolean>;
  /** The words still waiting for a writer, by "project|chapter|date". */
  pending(userId: string): ReadonlyMap<string, number>;
  /** Stops the timers (tests, and a page going away after its last flush). */
  dispose(): void;
}

/** The writer's local calendar day of an instant. */
export function localDate(at: Date = new Date()): string {
  const y = at.getFullYear();
  const m = String(at.getMonth() + 1).padStart(2, '0');
  const d = String(at.getDate()).padStart(2, '0');
  return `${y}-${m}-${d}`;
}

const KEY_SEPARATOR = '|';

export function createTallyLogger(options: TallyLoggerOptions): TallyLogger {
  const today = options.today ?? (() => localDate());
  const delayMs = options.delayMs ?? TALLY_FLUSH_DELAY_MS;
  const retryDelays = options.retryDelaysMs ?? TALLY_RETRY_DELAYS_MS;
  /** Writer → tally key → words. */
  const pending = new Map<string, Map<string, number>>();
  let timer: ReturnType<typeof setTimeout> | null = null;
  let retry: ReturnType<typeof setTimeout> | null = null;
  let failures = 0;
  let disposed = false;
  /** One flush at a time per writer: a second waits and sends what is left. */
  const flushing = new Map<string, Promise<boolean>>();
  /**
   * Marks the store refused to keep (full, blocked), laid over what it
   * holds. Without them every keystroke would count its gain again from the
   * old stored mark. Dropped once a write goes through, so marks another
   * window stores afterwards are read as they are.
   */
  let unwritten: Record<string, number> = {};

  /** The marks now, or null when the store cannot be read: nothing is counted then. */
  const readMarks = (): Record<string, number> | null => {
    let stored: Record<string, number> | null;
    try {
      stored = options.marks.read();
    } catch {
      stored = null;
    }
    return stored ? { ...stored, ...unwritten } : null;
  };

  const keepMarks = (marks: Record<string, number>) => {
    try {
      options.marks.write(marks);
      unwritten = {};
    } catch (error) {
      if (Object.keys(unwritten).length === 0)
        console.warn('[sessions] las marcas de palabras no se guardaron en este equipo:', error);
      unwritten = { ...marks };
    }
  };

  const add = (userId: string, key: string, words: number) => {
    let tallies = pending.get(userId);
    if (!tallies) {
      tallies = new Map();
      pending.set(userId, tallies);
    }
    tallies.set(key, (tallies.get(key) ?? 0) + words);
  };

  const stopTimer = () => {
    if (timer !== null) clearTimeout(timer);
    timer = null;
  };

  const planRetry = () => {
    if (disposed || retry !== null) return;
    const wait = retryDelays[Math.min(failures - 1, retryDelays.length - 1)] ?? 60000;
    retry = setTimeout(() => {
      retry = null;
      void logger.flush();
    }, wait);
  };

  const flushWriter = async (userId: string): Promise<boolean> => {
    const tallies = pending.get(userId);
    if (!tallies || tallies.size === 0) return true;
    // New words typed during the flush go into a fresh map.
    pending.delete(userId);
    let left = false;
    let foreignSession = false;
    for (const [key, words] of tallies) {
      if (words === 0) continue;
      const parts = key.split(KEY_SEPARATOR);
      if (parts.length !== 3 || parts.some((p) => p === '')) continue;
      const [projectId, chapterId, sessionDate] = parts as [string, string, string];
      const send = async (chapter: string | null): Promise<CloudAnswer> => {
        try {
          return await options.insert(
            { projectId, chapterId: chapter, sessionDate, words },
            userId,
          );
        } catch (error) {
          return { error: { message: String(error) } };
        }
      };
      let answer = await send(chapterId);
      // The chapter was deleted before its words were sent. They were still
      // written that day, so they are kept without it, as the tallies of a
      // chapter deleted later are; asking again would be refused forever.
      if (answer.error?.code === MISSING_REFERENCE) answer = await send(null);
      if (answer.error) {
        // Kept for this writer only; they go out with a later flush.
        add(userId, key, words);
        left = true;
        if (answer.error.code === 'other_writer' || answer.error.code === 'no_session') {
          foreignSession = true;
        } else {
          console.error(
            '[sessions] no se pudo registrar la sesión de escritura:',
            answer.error.message,
          );
        }
      }
    }
    // Another writer's session will not become this one's by waiting; their
    // words are sent when they are back, not retried meanwhile.
    if (left && !foreignSession) {
      failures += 1;
      planRetry();
    } else if (!left) {
      failures = 0;
    }
    return !left;
  };

  const logger: TallyLogger = {
    seed(chapterId, words) {
      if (!chapterId || !Number.isFinite(words)) return;
      const marks = readMarks();
      if (!marks || words <= (marks[chapterId] ?? 0)) return;
      marks[chapterId] = words;
      keepMarks(marks);
    },

    shift(chapterId, delta) {
      if (!chapterId || !Number.isFinite(delta) || delta === 0) return;
      const marks = readMarks();
      if (!marks) return;
      marks[chapterId] = Math.max(0, (marks[chapterId] ?? 0) + delta);
      keepMarks(marks);
    },

    record({ projectId, userId, chapterId, words }) {
      if (!chapterId || disposed) return;
      // The day the words were typed, not the day they are sent.
      const date = today();
      // Without the marks there is no telling typed words from loaded ones,
      // so nothing counts rather than the whole chapter.
      const marks = readMarks();
      if (!marks) return;
      const mark = marks[chapterId] ?? 0;
      if (!(words > mark)) return;
      marks[chapterId] = words;
      keepMarks(marks);
      if (!projectId || !userId) return;
      add(userId, [projectId, chapterId, date].join(KEY_SEPARATOR), words - mark);
      stopTimer();
      timer = setTimeout(() => {
        timer = null;
        void logger.flush();
      }, delayMs);
    },

    async flush(userId) {
      stopTimer();
      if (retry !== null) clearTimeout(retry);
      retry = null;
      const writers = userId === undefined ? [...pending.keys()] : [userId];
      const results = await Promise.all(
        writers.map((writer) => {
          const run = (flushing.get(writer) ?? Promise.resolve(true))
            .then(() => flushWriter(writer))
            .finally(() => {
              if (flushing.get(writer) === run) flushing.delete(writer);
            });
          flushing.set(writer, run);
          return run;
        }),
      );
      if (writers.length > 0) options.onFlushed?.();
      return results.every(Boolean);
    },

    pending: (userId) => new Map(pending.get(userId) ?? []),

    dispose() {
      disposed = true;
      stopTimer();
      if (retry !== null) clearTimeout(retry);
      retry = null;
    },
  };
  return logger;
}
