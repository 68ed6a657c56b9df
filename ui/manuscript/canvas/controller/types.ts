// The shapes of the open project's controller: what the screen hands it,
// what it holds, and what it offers.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { Editor } from '@tiptap/react';
import type { StoreApi } from 'zustand/vanilla';
import type { ChapterRecord, ChapterStatus, DropPlace } from '../../records';
import type { ChapterVersion, RecoveryEntry, RecoveryStorage } from '../../saving';
import type { EditorChange, SharedDocument } from '../../editor';
import type { ClosingCopy, PendingStore } from '../../coediting';
import type { ToastMessage } from '../components/SaveToast';
import type { InputGuard } from '../eventLimits';
import type { CanvasLayout, PanelId } from '../layout';
import type { CanvasEvents } from './events';

/** How long leaving the canvas or the window waits for the last save before relying on the local copy. */
export const LEAVE_FLUSH_MS = 3000;
/**
 * How long switching chapters waits for the open chapter's save. A refusal
 * keeps the writer where they are; a request that does not answer in this
 * time lets them go on, its text safe in the recovery copy and retried.
 */
export const SWITCH_WAIT_MS = 3000;
/** How long a restore or a replacement waits for a save already under way. */
export const REWRITE_WAIT_MS = 10000;

/** What the screen learns from the rest of the app and hands to the controller. */
export interface CanvasFacts {
  editable: boolean;
  /** The project's event is over (by its status): the canvas says so and only shows. */
  ended: boolean;
  mayCreateFirst: boolean;
  wordCap: number | null;
  chapterLimit: number | null;
  /**
   * Changes whenever the project catalogue's readiness or its lists of owned
   * and shared projects change; the canvas then loads its chapters again.
   */
  catalogueKey: string;
}

export interface CanvasState {
  projectId: string;
  chapters: ChapterRecord[];
  openId: string | null;
  loading: boolean;
  projectTitle: string;
  projectNotes: string;
  /** Until the project's notes arrived the field takes no typing. */
  notesReady: boolean;
  /** Notes that could not be sent yet; they are kept on this device and retried. */
  projectNotesFailing: boolean;
  chapterNotesFailing: boolean;
  /** The open chapter's words, recounted at most every 200 ms while typing. */
  liveCount: number;
  /** The words of every other chapter, by their stored text. */
  otherWords: number;
  /** Grows when the editor must be rebuilt from the stored text. */
  remount: number;
  /** The text the editor is built from. */
  shownHtml: string;
  editor: Editor | null;
  toast: ToastMessage | null;
  notice: string | null;
  confirmDeleteId: string | null;
  recovery: RecoveryEntry | null;
  /** The open chapter's shared document, once it is read; the editor is bound to it. */
  shared: SharedDocument | null;
  /** The open chapter is shared and its document is still being read. */
  awaitingShared: boolean;
  /** A chapter whose changes the cloud refused: the page only shows it now. */
  refusedId: string | null;
  versionsOpen: boolean;
  replaceOpen: boolean;
  layout: CanvasLayout;
  facts: CanvasFacts;
}

export type Translate = (key: string, options?: Record<string, unknown>) => string;

export interface CanvasControllerOptions {
  cloud: SupabaseClient;
  userId: string;
  projectId: string;
  t: Translate;
  storage?: RecoveryStorage | null;
  windowWidth?: () => number;
  /** Where window-hidden and page-closing events come from; none in tests that drive them by hand. */
  page?: { window: Window; document: Document } | null;
  /** Chapters are shared live with their other writers; unsent changes are kept in `pending`. */
  coediting?: { pending: PendingStore | null; closing: ClosingCopy | null } | null;
}

export interface CanvasController {
  readonly store: StoreApi<CanvasState>;
  readonly events: CanvasEvents;
  readonly projectId: string;
  readonly userId: string;
  readonly inputGuard: InputGuard;
  /** The screen's facts changed; the first call starts loading. */
  setFacts(facts: CanvasFacts): void;
  /**
   * Chapters were imported behind the canvas's back: the list is read again,
   * the open chapter kept when it is still there, and its editor rebuilt.
   */
  reloadAfterImport(): Promise<void>;
  attachEditor(editor: Editor | null): void;
  editorChanged(change: EditorChange): void;
  /** Another writer's change reached the open chapter. */
  editorRemoteChanged(change: EditorChange): void;
  selectChapter(id: string): Promise<void>;
  createChapter(): Promise<void>;
  renameChapter(id: string, text: string): Promise<void>;
  setStatus(id: string, status: ChapterStatus): Promise<void>;
  askDelete(id: string): void;
  cancelDelete(): void;
  confirmDelete(): Promise<void>;
  reorder(draggedId: string, targetId: string, place: DropPlace): Promise<void>;
  changeProjectNotes(text: string): void;
  changeChapterNotes(text: string): void;
  leaveChapterNotes(): void;
  acceptRecovery(): void;
  discardRecovery(): void;
  openVersions(): void;
  closeVersions(): void;
  loadVersions(): Promise<ChapterVersion[]>;
  restoreVersion(version: ChapterVersion): Promise<void>;
  openReplace(): void;
  closeReplace(): void;
  /** The open chapter as the writer sees it now, unsaved typing included. */
  readOpenHtml(): string;
  /**
   * Before a replacement: every pending save is sent and the chapters are
   * answered as the cloud now holds them; null when a save did not get through.
   */
  settleSaves(): Promise<ChapterRecord[] | null>;
  /** Writes one replaced chapter, after any save of it already under way. */
  writeReplaced(chapterId: string, html: string): Promise<{ error: { message: string } | null }>;
  replaceApplied(result: { updated: ChapterRecord[]; openChanged: boolean; count: number }): void;
  changeLayout(update: (layout: CanvasLayout) => CanvasLayout): void;
  togglePanel(panel: PanelId): void;
  resetLayout(): void;
  dismissNotice(): void;
  /** The window is being hidden or closed. */
  windowHidden(): void;
  /** The canvas goes away: pending text, notes and layout are sent; timers stop. */
  dispose(): void;
}
