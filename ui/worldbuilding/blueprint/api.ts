// The board's reads and its one insert. Saves go through the save queue.
import type { SupabaseClient } from '@supabase/supabase-js';

const TABLE = 'blueprint_canvas';
const ROW_COLUMNS = 'id,nodes,edges,updated_at';

export interface BoardRow {
  id: string;
  nodes: unknown;
  edges: unknown;
  /** The version the board's next save must land on. */
  updatedAt: string;
}

export interface CloudFailure {
  message: string;
  code: string;
}

export type RowAnswer =
  { row: BoardRow; error: null } | { row: null; error: null } | { row: null; error: CloudFailure };

const failure = (error: { message?: unknown; code?: unknown }): CloudFailure => ({
  message: typeof error.message === 'string' ? error.message : '',
  code: typeof error.code === 'string' ? error.code : '',
});

function toRow(data: unknown): BoardRow | null {
  if (typeof data !== 'object' || data === null) return null;
  const r = data as Record<string, unknown>;
  if (typeof r.id !== 'string' || r.id === '') return null;
  return { id: r.id, nodes: r.nodes, edges: r.edges, updatedAt: String(r.updated_at ?? '') };
}

/** The project's board row, or none when it has not been made yet. */
export async function loadBoardRow(cloud: SupabaseClient, projectId: string): Promise<RowAnswer> {
  const { data, error } = await cloud
    .from(TABLE)
    .select(ROW_COLUMNS)
    .eq('project_id', projectId)
    .maybeSingle();
  if (error) return { row: null, error: failure(error) };
  return { row: toRow(data), error: null };
}

/**
 * Makes the project's empty board. Two writers opening the board for the
 * first time at once both get here; the one-row rule refuses the second
 * insert, and that writer then opens the row the first one made.
 */
export async function createBoardRow(cloud: SupabaseClient, projectId: string): Promise<RowAnswer> {
  const { data, error } = await cloud
    .from(TABLE)
    .insert({ project_id: projectId, nodes: [], edges: [] })
    .select(ROW_COLUMNS)
    .single();
  if (!error) return { row: toRow(data), error: null };
  if (error.code === '23505') {
    const again = await loadBoardRow(cloud, projectId);
    if (again.row || again.error) return again;
  }
  return { row: null, error: failure(error) };
}

export interface ChapterRow {
  id: string;
  title: string;
  order_index: number | null;
  content: string;
}

/** When each chapter of the project last changed: the cheap question the card refresh asks first. */
export async function loadChapterStamps(
  cloud: SupabaseClient,
  projectId: string,
): Promise<Map<string, string> | null> {
  const { data, error } = await cloud
    .from('chapters')
    .select('id,updated_at')
    .eq('project_id', projectId);
  if (error || !Array.isArray(data)) return null;
  const stamps = new Map<string, string>();
  for (const row of data as Record<string, unknown>[]) {
    if (typeof row.id === 'string') stamps.set(row.id, String(row.updated_at ?? ''));
  }
  return stamps;
}

/** The chapters named, with the fields their cards show. */
export async function loadChapters(
  cloud: SupabaseClient,
  projectId: string,
  ids: readonly string[],
): Promise<ChapterRow[] | null> {
  if (ids.length === 0) return [];
  const { data, error } = await cloud
    .from('chapters')
    .select('id,title,order_index,content')
    .eq('project_id', projectId)
    .in('id', ids);
  if (error || !Array.isArray(data)) return null;
  return (data as Record<string, unknown>[])
    .filter((r) => typeof r.id === 'string')
    .map((r) => ({
      id: r.id as string,
      title: typeof r.title === 'string' ? r.title : '',
      order_index: typeof r.order_index === 'number' ? r.order_index : null,
      content: typeof r.content === 'string' ? r.content : '',
    }));
}
