// Every request the interface makes on `chapters`. Screens call these rather
// than building queries, so the columns, filters and ordering stay the same
// everywhere and a row is normalised once, on arrival.

import type { SupabaseClient } from '@supabase/supabase-js';
import {
  failed,
  isObject,
  ok,
  readId,
  readInteger,
  readOptionalText,
  readText,
  updatedOne,
  type ClientError,
} from './answer';
import {
  CHAPTER_STATUSES,
  type ChapterContentOfProject,
  type ChapterRecord,
  type ChapterStatus,
  type ChapterSummary,
  type ExportChapter,
  type NewChapter,
  type RecordsResult,
} from './types';

const TABLE = 'chapters';

/**
 * The longest title a chapter row keeps. A heading can be any length (an
 * imported paragraph, a pasted block), but a title is a name shown in lists
 * and file names; a save must never fail or grow without bound because of it.
 */
export const MAX_CHAPTER_TITLE_LENGTH = 500;

/**
 * A title as it is stored: at most 500 characters, cut on a character
 * boundary so a letter outside the basic plane is never split in half.
 */
export function clampChapterTitle(title: string): string {
  if (title.length <= MAX_CHAPTER_TITLE_LENGTH) return title;
  return Array.from(title).slice(0, MAX_CHAPTER_TITLE_LENGTH).join('');
}

export function isChapterStatus(value: unknown): value is ChapterStatus {
  return typeof value === 'string' && (CHAPTER_STATUSES as readonly string[]).includes(value);
}

/**
 * A stored row as a chapter record. Anything that is not a row with an id
 * gives null: such a chapter could never be saved back, so lists drop it.
 */
export function toChapterRecord(row: unknown): ChapterRecord | null {
  if (!isObject(row)) return null;
  const id = readId(row.id);
  if (id === null) return null;
  const record: ChapterRecord = {
    id,
    project_id: readId(row.project_id) ?? '',
    title: readText(row.title),
    content: readText(row.content),
    notes: readText(row.notes),
    order_index: readInteger(row.order_index, 0),
    created_at: readText(row.created_at),
  };
  const updatedAt = readOptionalText(row.updated_at);
  if (updatedAt) record.updated_at = updatedAt;
  if (isChapterStatus(row.status)) record.status = row.status;
  return record;
}

/** Normalises a list, dropping rows that are not chapters, keeping the service's order. */
export function toChapterRecords(rows: unknown): ChapterRecord[] {
  if (!Array.isArray(rows)) return [];
  const out: ChapterRecord[] = [];
  for (const row of rows) {
    const record = toChapterRecord(row);
    if (record) out.push(record);
  }
  return out;
}

function answerOf<T>(
  answer: { data: unknown; error: ClientError | null },
  shape: (data: unknown) => T,
): RecordsResult<T> {
  return answer.error ? failed(answer.error) : ok(shape(answer.data));
}

function noData(answer: { error: ClientError | null }): RecordsResult<null> {
  return answer.error ? failed(answer.error) : ok(null);
}

/** A project's chapters in reading order (ascending `order_index`, as the service sorts them). */
export async function fetchProjectChapters(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<ChapterRecord[]>> {
  const answer = await client
    .from(TABLE)
    .select('*')
    .eq('project_id', projectId)
    .order('order_index', { ascending: true });
  return answerOf(answer, toChapterRecords);
}

/** Creates one chapter and gives it back as stored (null if the service returned no row). */
export async function createChapter(
  client: SupabaseClient,
  chapter: NewChapter,
): Promise<RecordsResult<ChapterRecord | null>> {
  const answer = await client.from(TABLE).insert(newChapterRow(chapter)).select('*').maybeSingle();
  return answerOf(answer, toChapterRecord);
}

/** Creates several chapters in one request and gives back every stored row. */
export async function createChapters(
  client: SupabaseClient,
  chapters: readonly NewChapter[],
): Promise<RecordsResult<ChapterRecord[]>> {
  const answer = await client.from(TABLE).insert(chapters.map(newChapterRow)).select('*');
  return answerOf(answer, toChapterRecords);
}

// Only the five creation columns go out, whatever else the caller's object holds.
function newChapterRow(chapter: NewChapter): NewChapter {
  return {
    project_id: chapter.project_id,
    title: clampChapterTitle(chapter.title),
    content: chapter.content,
    order_index: chapter.order_index,
    user_id: chapter.user_id,
  };
}

/** The highest `order_index` of a project, or null when it has no chapters. */
export async function fetchHighestChapterIndex(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<number | null>> {
  const answer = await client
    .from(TABLE)
    .select('order_index')
    .eq('project_id', projectId)
    .order('order_index', { ascending: false })
    .limit(1)
    .maybeSingle();
  return answerOf(answer, (row) =>
    isObject(row) && typeof row.order_index === 'number' ? row.order_index : null,
  );
}

/**
 * Positions for chapters appended after everything a project holds: the
 * highest index plus one (0 for an empty project), then one more per chapter.
 */
export function appendedPositions(highest: number | null, count: number): number[] {
  const first = highest === null ? 0 : highest + 1;
  return Array.from({ length: count }, (_, i) => first + i);
}

/**
 * Saves a chapter's document. The title goes along only when the one derived
 * from the content is non-empty, so clearing the heading never blanks the
 * title the writer gave the chapter.
 */
export async function saveChapterContent(
  client: SupabaseClient,
  chapterId: string,
  content: string,
  derivedTitle?: string | null,
): Promise<RecordsResult<null>> {
  const values: { content: string; title?: string } = { content };
  if (typeof derivedTitle === 'string' && derivedTitle.trim() !== '') {
    values.title = clampChapterTitle(derivedTitle);
  }
  return updatedOne(
    await client.from(TABLE).update(values).eq('id', chapterId).select('id').single(),
  );
}

export async function renameChapter(
  client: SupabaseClient,
  chapterId: string,
  title: string,
): Promise<RecordsResult<null>> {
  return updatedOne(
    await client
      .from(TABLE)
      .update({ title: clampChapterTitle(title) })
      .eq('id', chapterId)
      .select('id')
      .single(),
  );
}

/** Sets or clears (null) a chapter's status. */
export async function setChapterStatus(
  client: SupabaseClient,
  chapterId: string,
  status: ChapterStatus | null,
): Promise<RecordsResult<null>> {
  return updatedOne(
    await client.from(TABLE).update({ status }).eq('id', chapterId).select('id').single(),
  );
}

export async function saveChapterNotes(
  client: SupabaseClient,
  chapterId: string,
  notes: string,
): Promise<RecordsResult<null>> {
  return updatedOne(
    await client.from(TABLE).update({ notes }).eq('id', chapterId).select('id').single(),
  );
}

/** Writes one chapter's position; a reorder sends one of these per chapter. */
export async function setChapterPosition(
  client: SupabaseClient,
  chapterId: string,
  orderIndex: number,
): Promise<RecordsResult<null>> {
  return updatedOne(
    await client
      .from(TABLE)
      .update({ order_index: orderIndex })
      .eq('id', chapterId)
      .select('id')
      .single(),
  );
}

export async function deleteChapter(
  client: SupabaseClient,
  chapterId: string,
): Promise<RecordsResult<null>> {
  return noData(await client.from(TABLE).delete().eq('id', chapterId));
}

/** The chapters as the manuscript export needs them, in reading order. */
export async function fetchChaptersForExport(
  client: SupabaseClient,
  projectId: string,
): Promise<RecordsResult<ExportChapter[]>> {
  const answer = await client
    .from(TABLE)
    .select('id, project_id, title, content, order_index')
    .eq('project_id', projectId)
    .order('order_index', { ascending: true });
  return answerOf(answer, (rows) =>
    toChapterRecords(rows).map(({ id, project_id, title, content, order_index }) => ({
      id,
      project_id,
      title,
      content,
      order_index,
    })),
  );
}

/**
 * The content of every chapter of the given projects, for word totals. No
 * projects means no chapters, answered without asking the service.
 */
export async function fetchChapterContents(
  client: SupabaseClient,
  projectIds: readonly string[],
): Promise<RecordsResult<ChapterContentOfProject[]>> {
  if (projectIds.length === 0) return ok([]);
  const answer = await client
    .from(TABLE)
    .select('project_id, content')
    .in('project_id', [...projectIds]);
  return answerOf(answer, (rows) => {
    if (!Array.isArray(rows)) return [];
    const out: ChapterContentOfProject[] = [];
    for (const row of rows) {
      const projectId = isObject(row) ? readId(row.project_id) : null;
      if (isObject(row) && projectId !== null) {
        out.push({ project_id: projectId, content: readText(row.content) });
      }
    }
    return out;
  });
}

/**
 * Id, title, position and content of a project's chapters for the wiki
 * library summary (which wants reading order) and the board's chapter cards
 * (which do not).
 */
export async function fetchChapterSummaries(
  client: SupabaseClient,
  projectId: string,
  options: { ordered: boolean },
): Promise<RecordsResult<ChapterSummary[]>> {
  const query = client
    .from(TABLE)
    .select('id,title,order_index,content')
    .eq('project_id', projectId);
  const answer = options.ordered
    ? await query.order('order_index', { ascending: true })
    : await query;
  return answerOf(answer, (rows) =>
    toChapterRecords(rows).map(({ id, title, order_index, content }) => ({
      id,
      title,
      order_index,
      content,
    })),
  );
}
