// The project and chapter notes on their way to the cloud: one quiet wait for
// each, then the sender that keeps them in order, retries them and holds a
// local copy until the cloud has them. Nothing is sent while the canvas is
// read-only.
import type { SupabaseClient } from '@supabase/supabase-js';
import { saveChapterNotes, saveProjectNotes } from '../../records';
import {
  CHAPTER_NOTES_DELAY_MS,
  createNotesTimer,
  PROJECT_NOTES_DELAY_MS,
  type NotesTimer,
} from '../notes';
import {
  createNotesSender,
  notesCopies,
  recoveredNotes,
  type NotesKind,
  type NotesSender,
} from '../notesSender';

export interface NotesSync {
  project: NotesTimer;
  chapter: NotesTimer;
  /** The cloud's text of a target as loaded: the base a later edit starts from. */
  loaded(kind: NotesKind, target: string, text: string): void;
  /** Text to show instead of the cloud's, from a local copy never sent, or null. */
  recovered(kind: NotesKind, target: string, cloudText: string): string | null;
  /** Sends whatever waits in both timers. */
  flush(): void;
  /** Sends everything and resolves once the cloud confirmed it (or the time is up). */
  flushAndWait(timeoutMs: number): Promise<boolean>;
  dispose(): void;
}

export interface NotesSyncOptions {
  cloud: SupabaseClient;
  userId: string;
  isEditable(): boolean;
  /** A chapter's notes were stored (the project counts as edited). */
  onChapterNotesSaved(): void;
  /** Some notes of this kind could not be sent and are being retried. */
  onFailing(kind: NotesKind, failing: boolean): void;
}

export function createNotesSync(options: NotesSyncOptions): NotesSync {
  const bases = new Map<string, string>();
  const report = (kind: NotesKind) => (value: boolean) => options.onFailing(kind, value);
  const senders: Record<NotesKind, NotesSender> = {
    project: createNotesSender({
      kind: 'project',
      userId: options.userId,
      save: (id, text) => saveProjectNotes(options.cloud, id, text),
      onFailing: report('project'),
      onSaved: (id, text) => bases.set(`project:${id}`, text),
    }),
    chapter: createNotesSender({
      kind: 'chapter',
      userId: options.userId,
      save: (id, text) => saveChapterNotes(options.cloud, id, text),
      onFailing: report('chapter'),
      onSaved: (id, text) => {
        bases.set(`chapter:${id}`, text);
        options.onChapterNotesSaved();
      },
    }),
  };
  const timer = (kind: NotesKind, delayMs: number) =>
    createNotesTimer((id, text) => {
      if (!options.isEditable()) return;
      senders[kind].send(id, text, bases.get(`${kind}:${id}`) ?? '');
    }, delayMs);
  const project = timer('project', PROJECT_NOTES_DELAY_MS);
  const chapter = timer('chapter', CHAPTER_NOTES_DELAY_MS);

  return {
    project,
    chapter,
    loaded(kind, target, text) {
      bases.set(`${kind}:${target}`, text);
    },
    recovered(kind, target, cloudText) {
      const copy = notesCopies().read(options.userId, `${kind}:${target}`)?.value ?? null;
      const shown = recoveredNotes(cloudText, copy);
      if (shown === null && copy) notesCopies().clearIf(options.userId, `${kind}:${target}`, copy);
      return shown;
    },
    flush() {
      project.flush();
      chapter.flush();
    },
    async flushAndWait(timeoutMs) {
      project.flush();
      chapter.flush();
      const results = await Promise.all([
        senders.project.flush(timeoutMs),
        senders.chapter.flush(timeoutMs),
      ]);
      return results.every(Boolean);
    },
    dispose() {
      senders.project.dispose();
      senders.chapter.dispose();
    },
  };
}
