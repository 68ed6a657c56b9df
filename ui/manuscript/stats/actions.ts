// The dashboard's work with the cloud and the host: loading the figures,
// exporting, importing and deleting a writer's tallies of one project.
import type { SupabaseClient } from '@supabase/supabase-js';
import { downloadFile, saveFile, type SaveFileOutcome } from '../../foundation/host';
import { fetchProjectTitle } from '../records';
import {
  bumpStatsVersion,
  deleteTallies,
  fetchCumulativeProgress,
  fetchExportRows,
  fetchHistory,
  fetchProjectGoal,
  fetchUserGoal,
  insertTallies,
  resolveGoal,
  type DailyWords,
  type ProgressPoint,
  type ProjectGoalRow,
} from '../sessions';
import { exportFileName } from './fileName';
import type { ImportPlan } from './importParser';

export interface DashboardData {
  history: DailyWords;
  progress: ProgressPoint[];
  /** The goal that holds now: the project's, else the writer's, else this machine's. */
  goal: number;
}

/** Everything the dashboard reads, asked in parallel; a failed read gives empty data. */
export async function loadDashboard(
  cloud: SupabaseClient,
  projectId: string,
): Promise<DashboardData> {
  const [userGoal, projectGoal, history, progress] = await Promise.all([
    fetchUserGoal(cloud),
    fetchProjectGoal(cloud, projectId),
    fetchHistory(cloud, projectId),
    fetchCumulativeProgress(cloud, projectId),
  ]);
  return { history, progress, goal: resolveGoal(projectGoal, userGoal) };
}

/** The export file's content: the writer's own tallies of the project and its goal. */
export interface ExportDocument {
  project_id: string;
  /** Whose tallies these are: a shared project's other writers keep theirs to themselves. */
  user_id: string;
  scope: 'own_sessions';
  goals: ProjectGoalRow | null;
  sessions: unknown[];
}

export type ExportOutcome = { ok: true; outcome: SaveFileOutcome } | { ok: false; message: string };

const messageOf = (error: unknown) =>
  error instanceof Error ? error.message : typeof error === 'string' ? error : String(error);

const JSON_TYPE = 'application/json;charset=utf-8';

/**
 * Writes the writer's tallies of the project as JSON where the writer
 * chooses. A host dialog or write that fails falls back to a download, so
 * the data still reaches the writer; only when that fails too is it an error.
 */
export async function exportStats(
  cloud: SupabaseClient,
  userId: string,
  projectId: string,
  fallbackTitle: string,
  save: typeof saveFile = saveFile,
  download: typeof downloadFile = downloadFile,
): Promise<ExportOutcome> {
  let bytes: Uint8Array;
  let name: string;
  try {
    const [rows, goal, title] = await Promise.all([
      fetchExportRows(cloud, projectId, userId),
      fetchProjectGoal(cloud, projectId),
      fetchProjectTitle(cloud, projectId),
    ]);
    if (rows.error) return { ok: false, message: rows.error.message };
    const document: ExportDocument = {
      project_id: projectId,
      user_id: userId,
      scope: 'own_sessions',
      goals: goal,
      sessions: rows.data,
    };
    bytes = new TextEncoder().encode(JSON.stringify(document, null, 2));
    name = exportFileName(title.error ? '' : (title.data ?? ''), fallbackTitle);
  } catch (error) {
    return { ok: false, message: messageOf(error) };
  }
  try {
    const outcome = await save({
      suggestedName: name,
      filters: [{ name: 'JSON', extensions: ['json'] }],
      contents: bytes,
      mimeType: JSON_TYPE,
    });
    return { ok: true, outcome };
  } catch (hostError) {
    console.warn('[stats] el diálogo o la escritura fallaron; se descarga:', hostError);
    try {
      download(bytes, name, JSON_TYPE);
      return { ok: true, outcome: 'downloaded' };
    } catch (error) {
      return { ok: false, message: messageOf(error) };
    }
  }
}

export type ImportOutcome =
  | { kind: 'refused'; key: string }
  | { kind: 'refused'; warning: string }
  | { kind: 'failed'; message: string; inserted: number }
  | { kind: 'done'; inserted: number; days: number; rows: number; warnings: number };

/**
 * Inserts the days of a planned import under the writer. The chunks stored
 * before a refused one stay, so a failure says how many rows those were;
 * the statistics reload whenever anything was stored.
 */
export async function runImport(
  cloud: SupabaseClient,
  projectId: string,
  plan: ImportPlan,
): Promise<ImportOutcome> {
  if (!plan.ok) {
    if (plan.warning !== undefined) return { kind: 'refused', warning: plan.warning };
    const key = {
      bad_json: 'settings.stats_import_bad_json',
      too_large: 'settings.stats_import_too_large',
      empty: 'settings.stats_import_empty',
      warning: 'settings.stats_import_empty',
    }[plan.key];
    return { kind: 'refused', key };
  }
  const result = await insertTallies(
    cloud,
    plan.days.map((d) => ({ projectId, chapterId: null, sessionDate: d.date, words: d.words })),
  );
  if (result.inserted > 0) bumpStatsVersion();
  if (result.error)
    return { kind: 'failed', message: result.error.message, inserted: result.inserted };
  return {
    kind: 'done',
    inserted: result.inserted,
    days: plan.days.length,
    rows: plan.tallyCount,
    warnings: plan.warnings.length,
  };
}

/** Deletes the writer's tallies of the project; the statistics reload on success. */
export async function deleteHistory(
  cloud: SupabaseClient,
  userId: string,
  projectId: string,
): Promise<{ ok: true } | { ok: false; message: string }> {
  try {
    const answer = await deleteTallies(cloud, userId, projectId);
    if (answer.error) return { ok: false, message: answer.error.message };
  } catch (error) {
    return { ok: false, message: messageOf(error) };
  }
  bumpStatsVersion();
  return { ok: true };
}
