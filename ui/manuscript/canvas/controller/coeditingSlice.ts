// The open chapter shared live: the controller's side of it. One session at
// a time is open (the chapter on the sheet); the saver stores a shared
// chapter by folding its merged document, never by writing the editor's copy
// over what the others typed.
import type { SupabaseClient } from '@supabase/supabase-js';
import {
  createChapterSession,
  fetchWriterName,
  sharedDocumentOf,
  writerColor,
  type ChapterSession,
  type ClosingCopy,
  type PendingStore,
} from '../../coediting';
import type { SharedDocument } from '../../editor';
import type { ChapterRecord, RecordsError } from '../../records';
import { withTitleHeading } from '../../editor';

export interface CoeditingSliceOptions {
  cloud: SupabaseClient;
  userId: string;
  projectId: string;
  pending: PendingStore | null;
  closing: ClosingCopy | null;
  canWrite(): boolean;
  /** The open chapter's shared document is ready to be shown. */
  onShared(chapterId: string, shared: SharedDocument): void;
  onRemoteChange(chapterId: string): void;
  /** The writer's own changes to the chapter were stored. */
  onSent(chapterId: string): void;
  onRefused(chapterId: string, error: RecordsError): void;
  onReplaced(chapterId: string): void;
}

export interface CoeditingSlice {
  /** Opens the chapter's shared document; the previous one is left. */
  open(chapter: ChapterRecord | null): void;
  /** The open chapter's session, when it is that chapter. */
  session(chapterId: string): ChapterSession | null;
  /** The page is closing: every session's unsent changes are written locally, synchronously. */
  keepLocally(): void;
  /** Stores a chapter that is (or was, a moment ago) shared; null when it has no session. */
  persist(chapterId: string): Promise<{ error: RecordsError | null }> | null;
  dispose(): void;
}

export function createCoeditingSlice(options: CoeditingSliceOptions): CoeditingSlice {
  const { cloud, userId, projectId } = options;
  let open: ChapterSession | null = null;
  /** Sessions left behind while a save of theirs may still be running. */
  const leaving = new Map<string, ChapterSession>();
  let disposed = false;
  const user = { name: '', color: writerColor(userId) };
  const named = fetchWriterName(cloud, userId)
    .then((name) => {
      user.name = name;
    })
    .catch(() => undefined);

  const leave = (session: ChapterSession) => {
    leaving.set(session.chapterId, session);
    // Whatever the saver still sends for it goes first; then it closes.
    void session
      .persist()
      .catch(() => undefined)
      .finally(() => {
        if (leaving.get(session.chapterId) === session) leaving.delete(session.chapterId);
        session.dispose();
      });
  };

  return {
    open(chapter) {
      if (open && open.chapterId === chapter?.id) return;
      if (open) leave(open);
      open = null;
      if (!chapter || disposed) return;
      const session = createChapterSession({
        cloud,
        chapterId: chapter.id,
        projectId,
        userId,
        user,
        html: withTitleHeading(chapter.content, chapter.title),
        pending: options.pending,
        closing: options.closing,
        canWrite: options.canWrite,
        onRemoteChange: () => options.onRemoteChange(chapter.id),
        onSent: () => options.onSent(chapter.id),
        onRefused: (error) => options.onRefused(chapter.id, error),
        onReplaced: () => options.onReplaced(chapter.id),
      });
      open = session;
      void Promise.all([session.ready, named]).then(() => {
        if (open === session && !disposed) {
          options.onShared(chapter.id, sharedDocumentOf(session, { ...user }));
        }
      });
    },

    session: (chapterId) => (open?.chapterId === chapterId ? open : null),

    keepLocally() {
      open?.keepLocally();
      for (const session of leaving.values()) session.keepLocally();
    },

    persist(chapterId) {
      const session = open?.chapterId === chapterId ? open : (leaving.get(chapterId) ?? null);
      return session ? session.persist() : null;
    },

    dispose() {
      if (disposed) return;
      disposed = true;
      if (open) leave(open);
      open = null;
    },
  };
}
