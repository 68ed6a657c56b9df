// The project and chapter notes on their way to the cloud: one quiet wait for
// each, nothing sent while the canvas is read-only, failures only logged.
import type { SupabaseClient } from '@supabase/supabase-js';
import { saveChapterNotes, saveProjectNotes } from '../../records';
import {
  CHAPTER_NOTES_DELAY_MS,
  createNotesTimer,
  PROJECT_NOTES_DELAY_MS,
  type NotesTimer,
} from '../notes';

export interface NotesSync {
  project: NotesTimer;
  chapter: NotesTimer;
  /** Sends whatever is waiting in both. */
  flush(): void;
}

export interface NotesSyncOptions {
  cloud: SupabaseClient;
  isEditable(): boolean;
  /** A chapter's notes were stored (the project counts as edited). */
  onChapterNotesSaved(): void;
}

function logged(area: string) {
  return (error: unknown) => console.error(`[canvas] no se pudieron guardar ${area}:`, error);
}

export function createNotesSync(options: NotesSyncOptions): NotesSync {
  const project = createNotesTimer((id, text) => {
    if (!options.isEditable()) return;
    saveProjectNotes(options.cloud, id, text).then((answer) => {
      if (answer.error) logged('las notas')(answer.error.message);
    }, logged('las notas'));
  }, PROJECT_NOTES_DELAY_MS);
  const chapter = createNotesTimer((id, text) => {
    if (!options.isEditable()) return;
    saveChapterNotes(options.cloud, id, text).then((answer) => {
      if (answer.error) logged('las notas del capítulo')(answer.error.message);
      else options.onChapterNotesSaved();
    }, logged('las notas del capítulo'));
  }, CHAPTER_NOTES_DELAY_MS);
  return {
    project,
    chapter,
    flush() {
      project.flush();
      chapter.flush();
    },
  };
}
