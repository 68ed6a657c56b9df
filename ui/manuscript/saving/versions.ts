// Version snapshots of chapters. A chapter the writer changed gets a version
// when they leave it, and while they keep writing one more at the first
// change after each fifteen-minute span. A chapter opened and left untouched
// gets none, and the same text is never stored twice in a row.
import type { SupabaseClient } from '@supabase/supabase-js';
import type { ChapterText } from './chapterSaver';

/** Writing time between two interval snapshots of one chapter. */
export const VERSION_INTERVAL_MS = 900_000;

export interface VersionAnswer {
  error: { message: string } | null;
}

/** Stores one version; blank content is skipped and counts as stored. */
export async function insertChapterVersion(
  cloud: SupabaseClient,
  chapterId: string,
  content: string,
): Promise<VersionAnswer> {
  if (content.trim() === '') return { error: null };
  const answer = await cloud.from('chapter_versions').insert({ chapter_id: chapterId, content });
  return { error: answer.error ? { message: answer.error.message } : null };
}

export interface VersionKeeperOptions {
  insert(chapterId: string, content: string): Promise<VersionAnswer>;
  /** Snapshots are only taken while the canvas may change the chapter. */
  isEditable(): boolean;
  now?: () => number;
  intervalMs?: number;
}

interface SnapshotState {
  at: number;
  content: string | null;
  /**
   * A snapshot under way. A second trigger waits for it and then decides
   * again: skipping would lose the closing version of text typed meanwhile,
   * going ahead at once could store the same text twice.
   */
  busy: Promise<void> | null;
}

export interface VersionKeeper {
  /** A chapter became the open one, showing `content`; its first span starts now. */
  markOpened(chapterId: string, content: string): void;
  /**
   * The writer changed the chapter; stores a version once a span has passed.
   * Called on every keystroke, so a reader is read only when a span is over.
   */
  trackActivity(chapterId: string, text: ChapterText): Promise<void>;
  /** The writer leaves the chapter; stores a version when its text changed. */
  snapshotOnClose(chapterId: string, text: ChapterText): Promise<void>;
}

export function createVersionKeeper(options: VersionKeeperOptions): VersionKeeper {
  const now = options.now ?? Date.now;
  const interval = options.intervalMs ?? VERSION_INTERVAL_MS;
  const states = new Map<string, SnapshotState>();

  const stateOf = (chapterId: string): SnapshotState => {
    let state = states.get(chapterId);
    if (!state) {
      state = { at: now(), content: null, busy: null };
      states.set(chapterId, state);
    }
    return state;
  };

  const snapshot = async (chapterId: string, text: ChapterText, reason: 'interval' | 'close') => {
    if (!options.isEditable()) return;
    const state = stateOf(chapterId);
    // The cheap test first: most keystrokes fall inside a span.
    if (reason === 'interval' && now() - state.at < interval) return;
    while (state.busy) await state.busy;
    if (reason === 'interval' && now() - state.at < interval) return;
    const html = typeof text === 'string' ? text : text();
    if (html === state.content) return;
    const work = (async () => {
      try {
        const answer = await options.insert(chapterId, html);
        if (answer.error) {
          console.error('[versions] no se pudo guardar la versión:', answer.error.message);
          return;
        }
        state.at = now();
        state.content = html;
      } catch (error) {
        console.error('[versions] error inesperado al guardar la versión:', error);
      } finally {
        state.busy = null;
      }
    })();
    state.busy = work;
    await work;
  };

  return {
    markOpened(chapterId, content) {
      states.set(chapterId, { at: now(), content, busy: null });
    },
    trackActivity: (chapterId, html) => snapshot(chapterId, html, 'interval'),
    snapshotOnClose: (chapterId, html) => snapshot(chapterId, html, 'close'),
  };
}

/** One stored version as the history dialog lists it. */
export interface ChapterVersion {
  id: string;
  chapter_id: string;
  content: string;
  created_at: string;
}

/** The history shows at most this many versions, newest first. */
export const VERSION_LIST_LIMIT = 40;

function toVersion(row: unknown): ChapterVersion | null {
  if (typeof row !== 'object' || row === null) return null;
  const r = row as Record<string, unknown>;
  const id = typeof r.id === 'string' || typeof r.id === 'number' ? String(r.id) : null;
  if (id === null) return null;
  return {
    id,
    chapter_id: String(r.chapter_id ?? ''),
    content: typeof r.content === 'string' ? r.content : '',
    created_at: typeof r.created_at === 'string' ? r.created_at : '',
  };
}

/**
 * The newest versions of a chapter. A refusal of the service is logged and
 * reads as no versions; a broken call throws, so the dialog can offer a retry.
 */
export async function listChapterVersions(
  cloud: SupabaseClient,
  chapterId: string,
): Promise<ChapterVersion[]> {
  const answer = await cloud
    .from('chapter_versions')
    .select('id, chapter_id, content, created_at')
    .eq('chapter_id', chapterId)
    .order('created_at', { ascending: false })
    .limit(VERSION_LIST_LIMIT);
  if (answer.error) {
    console.error('[versions] no se pudieron cargar las versiones:', answer.error.message);
    return [];
  }
  return (Array.isArray(answer.data) ? answer.data : [])
    .map(toVersion)
    .filter((v): v is ChapterVersion => v !== null);
}
