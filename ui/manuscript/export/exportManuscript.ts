// Exporting a project as a Word document: the last typed words are saved
// first, the chapters are read in order and converted one at a time (the
// page gets a turn between chapters, so a long book never freezes it), the
// package is built in a worker, and the bytes go where the writer chooses,
// or to a download in a browser.
import type { SupabaseClient } from '@supabase/supabase-js';
import { saveFileOrDownload, type SaveFileOutcome } from '../../foundation/host';
import {
  fetchChaptersForExport,
  fetchProjectTitle,
  type ExportChapter,
  type ManuscriptSettings,
} from '../records';
import { flushAllChapterSavers } from '../saving';
import { chapterParagraphs, pageBreakParagraph, type ParagraphSpec } from './blocks';
import { bodyContext, pageGeometry } from './bodyContext';
import { manuscriptFileName } from './fileName';
import { DOCX_MIME } from './pack';
import { packOffThread } from './packOffThread';

/** How far an export has come: chapters converted out of the total. */
export interface ExportProgress {
  done: number;
  total: number;
}

export class NoChaptersError extends Error {
  constructor() {
    super('No hay capítulos para exportar.');
    this.name = 'NoChaptersError';
  }
}

/** Gives the page a turn to paint and take input. */
function nextTurn(): Promise<void> {
  return new Promise((resolve) => setTimeout(resolve, 0));
}

/**
 * The Word file of the given chapters, in the order given. A page break
 * paragraph stands before every chapter but the first.
 */
export async function buildManuscript(
  chapters: readonly Pick<ExportChapter, 'content'>[],
  settings: Partial<ManuscriptSettings>,
  onProgress?: (progress: ExportProgress) => void,
): Promise<Uint8Array> {
  if (chapters.length === 0) throw new NoChaptersError();
  const ctx = bodyContext(settings);
  const paragraphs: ParagraphSpec[] = [];
  for (const [index, chapter] of chapters.entries()) {
    if (index > 0) paragraphs.push(pageBreakParagraph());
    paragraphs.push(...chapterParagraphs(chapter.content, ctx));
    onProgress?.({ done: index + 1, total: chapters.length });
    await nextTurn();
  }
  // The packing runs in one go; off the page's thread it cannot freeze it.
  return packOffThread({ paragraphs, ctx, page: pageGeometry(settings) });
}

export interface ExportOptions {
  settings: Partial<ManuscriptSettings>;
  /** Name of the file filter in the save dialog ("Word document"). */
  filterName: string;
  onProgress?: (progress: ExportProgress) => void;
}

/**
 * Exports the project. Throws when the chapters cannot be read or the file
 * cannot be built (no chapters included); a failed save dialog or write falls
 * back to a download, so the writer always gets the file.
 */
export async function exportManuscript(
  cloud: SupabaseClient,
  projectId: string,
  options: ExportOptions,
): Promise<SaveFileOutcome> {
  // Words typed a moment ago may still be waiting for their autosave; the
  // file must hold them, so they are written before the chapters are read.
  await flushAllChapterSavers(5000);
  const [titleAnswer, chaptersAnswer] = await Promise.all([
    fetchProjectTitle(cloud, projectId),
    fetchChaptersForExport(cloud, projectId),
  ]);
  if (chaptersAnswer.error) throw new Error(chaptersAnswer.error.message);
  if (titleAnswer.error) {
    console.error('[export] no se pudo leer el título del proyecto:', titleAnswer.error.message);
  }
  const bytes = await buildManuscript(chaptersAnswer.data, options.settings, options.onProgress);
  const fileName = manuscriptFileName(titleAnswer.data);
  return saveFileOrDownload({
    suggestedName: fileName,
    filters: [{ name: options.filterName, extensions: ['docx'] }],
    contents: bytes,
    mimeType: DOCX_MIME,
  });
}
