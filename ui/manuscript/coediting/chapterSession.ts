// One open chapter shared live with its other writers. The editor is bound to
// a mergeable document; every change typed here is kept locally at once,
// appended to the cloud's list of changes a moment later (never written over
// anyone's), and heard by the other writers through the chapter's channel.
// Saving the chapter folds the merged document into the stored one and
// writes the chapter's HTML and title from it, so the stored text always
// holds every writer's words.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  Awareness,
  applyAwarenessUpdate,
  encodeAwarenessUpdate,
  removeAwarenessStates,
} from 'y-protocols/awareness';
import * as Y from 'yjs';
import { titleFromContent } from '../editor/chapterHtml';
import type { RecordsError } from '../records/types';
import {
  appendChapterChange,
  compactChapter,
  fetchChapterChanges,
  fetchChapterDocument,
  readStoredChange,
  type StoredChange,
} from './api';
import { joinChapterChannel, type ChannelMembership } from './chapterChannel';
import { documentHtmlOf, seedUpdate } from './document';
import { fromBase64, packState, toBase64, unpackState } from './encoding';
import type { ClosingCopy, PendingStore } from './pendingStore';

/** Changes made here are sent this long after the first unsent one: a burst of keys is one row. */
export const SEND_DELAY_MS = 40;
/** Pauses between attempts to send after a failure; the last one repeats. */
export const SEND_RETRY_MS: readonly number[] = [500, 1000, 2000, 5000, 10000];
const retryWait = (attempt: number): number =>
  SEND_RETRY_MS[Math.min(attempt, SEND_RETRY_MS.length - 1)] ?? 10000;
/** Compactions tried in a row while other writers keep moving the stored document. */
const COMPACT_ATTEMPTS = 5;

/** Changes that came from the cloud or from this machine's earlier sessions are not sent again. */
const FROM_CLOUD = Symbol('from the cloud');
const FROM_STORE = Symbol('kept locally');

/** Who the writer is to the others: the name and colour at their caret. */
export interface CoWriter {
  name: string;
  color: string;
}

export interface ChapterSessionOptions {
  cloud: SupabaseClient;
  chapterId: string;
  projectId: string;
  userId: string;
  user: CoWriter;
  /** The stored HTML, title heading included: the start of a chapter that has no document yet. */
  html: string;
  pending: PendingStore | null;
  /** Where unsent changes go, synchronously, when the page is closing. */
  closing?: ClosingCopy | null;
  /** Whether this writer may change the chapter now. */
  canWrite(): boolean;
  /** Another writer's words reached the document. */
  onRemoteChange?(): void;
  /** Changes typed here were stored. */
  onSent?(): void;
  /** The cloud refused this writer's changes (no longer a writer, the event ended). */
  onRefused?(error: RecordsError): void;
  /** The stored text was replaced from elsewhere; the chapter has to be read again. */
  onReplaced?(): void;
  sendDelayMs?: number;
}

export interface ChapterSession {
  readonly chapterId: string;
  readonly doc: Y.Doc;
  readonly awareness: Awareness;
  /** Settles once the stored document, its stored changes and the unsent local ones are merged. */
  readonly ready: Promise<void>;
  /** Whether changes made here still wait for the cloud. */
  hasUnsent(): boolean;
  /** The page is closing: what is unsent is written locally now, synchronously. */
  keepLocally(): void;
  /**
   * Sends what is unsent, then stores the merged document with the chapter's
   * HTML and title. Answers the cloud's error, or none.
   */
  persist(): Promise<{ error: RecordsError | null }>;
  /** The merged document's HTML. */
  html(): string;
  /** Leaves the channel; unsent changes stay in the local store for the next opening. */
  dispose(): void;
}

interface Unsent {
  update: Uint8Array;
  /** The local store's key, once it has the change (null when it could not keep it). */
  key: Promise<number | null>;
}

/** Refusals that no retry can turn around: the row rules said no. */
export function isRefusal(error: RecordsError): boolean {
  return error.code === '42501' || /row-level security|event_ended/i.test(error.message);
}

/**
 * Caret colours, readable under white text and on the light and the dark
 * themes. Six-digit hex: the caret layer refuses any other colour notation.
 */
const WRITER_COLORS = [
  '#c2410c',
  '#0369a1',
  '#15803d',
  '#a21caf',
  '#b45309',
  '#4338ca',
  '#be123c',
  '#0f766e',
  '#6d28d9',
  '#4d7c0f',
] as const;

/** A stable colour per writer. */
export function writerColor(userId: string): string {
  let hash = 0;
  for (let i = 0; i < userId.length; i++) hash = (hash * 31 + userId.charCodeAt(i)) >>> 0;
  return WRITER_COLORS[hash % WRITER_COLORS.length] ?? WRITER_COLORS[0];
}

export function createChapterSession(options: ChapterSessionOptions): ChapterSession {
  const { cloud, chapterId, projectId, userId, pending } = options;
  const doc = new Y.Doc();
  const awareness = new Awareness(doc);
  /** Stored changes this document holds, removed from the cloud with the next compaction. */
  const merged = new Set<number>();
  let unsent: Unsent[] = [];
  /** The rev of the stored document this one started from, or null when there was none. */
  let rev: number | null = null;
  let disposed = false;
  /** The cloud's refusal of this writer's changes; nothing is sent after it. */
  let refusal: RecordsError | null = null;
  let sendTimer: ReturnType<typeof setTimeout> | null = null;
  let retryStep = 0;
  let sending: Promise<RecordsError | null> | null = null;
  let channel: ChannelMembership | null = null;

  /** A change another writer stored, heard on the chapter's channel. */
  const applyStored = (change: StoredChange | null) => {
    if (!change || disposed) return;
    const bytes = fromBase64(change.data);
    if (!bytes) return;
    merged.add(change.id);
    Y.applyUpdate(doc, bytes, FROM_CLOUD);
  };

  doc.on('update', (update: Uint8Array, origin: unknown) => {
    if (origin === FROM_CLOUD) {
      if (!disposed) options.onRemoteChange?.();
      return;
    }
    if (origin === FROM_STORE || disposed) return;
    const key = pending
      ? pending.add(chapterId, update).catch((error: unknown) => {
          console.warn('[coediting] no se pudo guardar el cambio localmente:', error);
          return null;
        })
      : Promise.resolve(null);
    unsent.push({ update, key });
    scheduleSend(options.sendDelayMs ?? SEND_DELAY_MS);
  });

  const scheduleSend = (delay: number) => {
    if (sendTimer !== null || disposed || refusal) return;
    sendTimer = setTimeout(() => {
      sendTimer = null;
      void send().then((error) => {
        if (!error || disposed || refusal) return;
        scheduleSend(retryWait(retryStep++));
      });
    }, delay);
  };

  /** Sends every unsent change as one row; one send at a time, so rows keep the order typed. */
  const send = (): Promise<RecordsError | null> => {
    sending ??= sendBatch().finally(() => {
      sending = null;
    });
    return sending;
  };

  const sendBatch = async (): Promise<RecordsError | null> => {
    // Words the cloud refused are not stored: saying otherwise would let the
    // save report success over them.
    if (refusal) return unsent.length > 0 ? refusal : null;
    while (unsent.length > 0) {
      const batch = unsent.slice();
      const data = toBase64(Y.mergeUpdates(batch.map((u) => u.update)));
      let answer;
      try {
        answer = await appendChapterChange(cloud, { chapterId, projectId, userId, data });
      } catch (error) {
        return { message: String(error), code: '' };
      }
      if (answer.error) {
        if (isRefusal(answer.error)) {
          refusal = answer.error;
          options.onRefused?.(answer.error);
        }
        return answer.error;
      }
      retryStep = 0;
      merged.add(answer.data);
      unsent = unsent.slice(batch.length);
      if (!disposed) options.onSent?.();
      if (unsent.length === 0) options.closing?.forget(chapterId);
      const keys = (await Promise.all(batch.map((u) => u.key))).filter(
        (key): key is number => key !== null,
      );
      if (pending) {
        await pending.remove(keys).catch((error: unknown) => {
          console.warn('[coediting] no se pudo limpiar la copia local:', error);
        });
      }
    }
    return null;
  };

  /**
   * Reads what the cloud holds (the document and the changes not folded into
   * it) and merges it; merging what is already here changes nothing. The
   * first read starts a chapter without a document from its HTML.
   */
  const mergeStored = async (first: boolean): Promise<RecordsError | null> => {
    const [stored, changes] = await Promise.all([
      fetchChapterDocument(cloud, chapterId),
      fetchChapterChanges(cloud, chapterId),
    ]);
    if (stored.error) return stored.error;
    if (changes.error) return changes.error;
    if (disposed) return null;
    // Heard later, the others' words are news to the page; read at the opening, they are the chapter.
    const origin = first ? FROM_STORE : FROM_CLOUD;
    const bytes = stored.data ? await unpackState(stored.data.state) : null;
    if (stored.data && bytes) {
      if (stored.data.rev !== rev) {
        Y.applyUpdate(doc, bytes, origin);
        rev = stored.data.rev;
      }
    } else if (first) {
      Y.applyUpdate(doc, seedUpdate(options.html), FROM_STORE);
    }
    for (const change of changes.data) {
      const data = fromBase64(change.data);
      if (!data || disposed) continue;
      merged.add(change.id);
      Y.applyUpdate(doc, data, origin);
    }
    return null;
  };

  const restoreUnsent = async () => {
    const kept = pending ? await pending.load(chapterId).catch(() => []) : [];
    for (const change of kept) {
      Y.applyUpdate(doc, change.update, FROM_STORE);
      unsent.push({ update: change.update, key: Promise.resolve(change.key) });
    }
    // Kept by a page that closed too fast for its database: it goes to the
    // database now, and the copy stays until the cloud has it.
    const closed = options.closing?.take(chapterId);
    if (closed) {
      Y.applyUpdate(doc, closed, FROM_STORE);
      const key = pending
        ? pending.add(chapterId, closed).catch(() => null)
        : Promise.resolve(null);
      unsent.push({ update: closed, key });
    }
  };

  const listen = () => {
    channel = joinChapterChannel(cloud, chapterId, {
      change: (row) => applyStored(readStoredChange(row)),
      awareness: (payload) => {
        const data =
          payload &&
          typeof payload === 'object' &&
          'data' in payload &&
          typeof payload.data === 'string'
            ? fromBase64(payload.data)
            : null;
        if (data && !disposed) applyAwarenessUpdate(awareness, data, FROM_CLOUD);
      },
      joined: () => {
        if (disposed) return;
        // What was stored between the first read and the join, or while the
        // connection was away, arrives through this read. Changes folded
        // meanwhile are gone from the list and only in the document, so both
        // are read; merging what is already here changes nothing.
        void mergeStored(false);
        announce(true);
      },
    });
  };

  /** Tells the others where this writer's caret is; the whole state when someone new may be listening. */
  const announce = (everything: boolean, clients: number[] = [doc.clientID]) => {
    if (!channel || disposed || !options.canWrite()) return;
    const ids = everything ? [doc.clientID] : clients;
    channel.sendAwareness(toBase64(encodeAwarenessUpdate(awareness, ids)));
  };

  awareness.on(
    'update',
    (change: { added: number[]; updated: number[]; removed: number[] }, origin: unknown) => {
      if (origin === FROM_CLOUD) {
        // Someone new: they have not seen this writer's caret yet.
        if (change.added.length > 0) announce(true);
        return;
      }
      announce(false, [...change.added, ...change.updated, ...change.removed]);
    },
  );

  // Until the stored document is read the chapter is not shown: typing into
  // a blank page would write in front of text that is merely late. A cloud
  // that is away is asked again, less often the longer it stays away.
  const ready = (async () => {
    for (let attempt = 0; ; attempt++) {
      let error: RecordsError | null;
      try {
        error = await mergeStored(true);
      } catch (thrown) {
        error = { message: String(thrown), code: '' };
      }
      if (!error || disposed) break;
      console.warn('[coediting] no se pudo leer el capítulo compartido:', error.message);
      await new Promise((resolve) => setTimeout(resolve, retryWait(attempt)));
    }
    if (disposed) return;
    await restoreUnsent();
    if (disposed) return;
    listen();
    if (unsent.length > 0) scheduleSend(0);
    // Changes not yet folded (this machine's kept ones, or others' whose
    // writer closed before folding them), or an old chapter opened for the
    // first time: the stored text is brought up to date now, not at the
    // writer's next key.
    if (options.canWrite() && (unsent.length > 0 || merged.size > 0 || rev === null)) {
      void settle();
    }
  })();

  /** Folds the document until it is stored, the writer is refused, or the chapter closes. */
  async function settle(): Promise<void> {
    for (let attempt = 0; !disposed && !refusal; attempt++) {
      const { error } = await session.persist();
      if (!error) return;
      await new Promise((resolve) => setTimeout(resolve, retryWait(attempt)));
    }
  }

  const compactOnce = async (): Promise<'done' | 'moved' | RecordsError> => {
    const content = documentHtmlOf(doc);
    const ids = [...merged];
    const answer = await compactChapter(cloud, {
      chapterId,
      expectedRev: rev,
      state: await packState(Y.encodeStateAsUpdate(doc)),
      content,
      title: titleFromContent(content),
      merged: ids,
    });
    if (answer.error) return answer.error;
    if (answer.data === null) return 'moved';
    rev = answer.data;
    for (const id of ids) merged.delete(id);
    return 'done';
  };

  let folding: Promise<unknown> = Promise.resolve();
  const persistNow = async (): Promise<{ error: RecordsError | null }> => {
    if (sendTimer !== null) {
      clearTimeout(sendTimer);
      sendTimer = null;
    }
    const sendError = await send();
    if (sendError) return { error: sendError };
    for (let attempt = 0; attempt < COMPACT_ATTEMPTS; attempt++) {
      const outcome = await compactOnce();
      if (outcome === 'done') return { error: null };
      if (outcome !== 'moved') {
        if (isRefusal(outcome) && !refusal) {
          refusal = outcome;
          options.onRefused?.(outcome);
        }
        return { error: outcome };
      }
      // Another writer stored a newer document: merge it and fold again.
      const stored = await fetchChapterDocument(cloud, chapterId);
      if (stored.error) return { error: stored.error };
      const bytes = stored.data ? await unpackState(stored.data.state) : null;
      if (!stored.data || !bytes) {
        if (rev !== null) {
          // The text was replaced outside the shared document (an import,
          // a replacement): this document no longer describes the chapter.
          options.onReplaced?.();
          return { error: null };
        }
        continue;
      }
      Y.applyUpdate(doc, bytes, FROM_STORE);
      rev = stored.data.rev;
    }
    return { error: { message: 'the chapter kept changing while it was stored', code: '' } };
  };

  const session: ChapterSession = {
    chapterId,
    doc,
    awareness,
    ready,
    hasUnsent: () => unsent.length > 0,

    keepLocally() {
      if (unsent.length === 0 || !options.closing) return;
      options.closing.keep(chapterId, Y.mergeUpdates(unsent.map((u) => u.update)));
    },
    html: () => documentHtmlOf(doc),

    persist() {
      // One fold at a time: a second starts from the rev the first stored.
      const run = folding.then(() => ready).then(persistNow);
      folding = run.catch(() => undefined);
      return run;
    },

    dispose() {
      if (disposed) return;
      if (sendTimer !== null) clearTimeout(sendTimer);
      sendTimer = null;
      // The others stop showing this writer's caret now, not after a timeout.
      removeAwarenessStates(awareness, [doc.clientID], 'left');
      disposed = true;
      channel?.leave();
      channel = null;
      awareness.destroy();
      doc.destroy();
    },
  };
  return session;
}
