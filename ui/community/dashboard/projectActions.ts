/**
 * Creating, editing and deleting a project from the dashboard, with its cover
 * file. The steps are ordered so that a failure never leaves a half-made
 * project: a cover is uploaded before the row is written, a cover whose row
 * write then fails is removed again, and an old cover is removed only after
 * the row stopped pointing at it.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { removeStoredFile } from '../../foundation/cloud';
import {
  createProject,
  deleteProject,
  fetchProjectTitle,
  updateProject,
  type NewProject,
  type ProjectEdit,
} from '../../manuscript/records';
import { uploadCover } from './api';
import type { ProjectSummary } from './catalogue';

export interface ActionContext {
  cloud: SupabaseClient;
  /** The configured cloud's address: only its objects are ever removed. */
  cloudUrl: string;
  userId: string;
  now(): number;
  /** Told when the save moves from uploading the cover to writing the row. */
  onPhase?(phase: 'uploading' | 'saving'): void;
}

/** What the writer entered in the project dialog. */
export interface ProjectDialogValues {
  title: string;
  description: string;
  genre: string;
  coverFile: File | null;
  coverPosition: number;
}

export type SaveOutcome =
  | { ok: true; createdId: string | null }
  | { ok: false; problem: 'title_required' | 'unexpected' }
  | { ok: false; problem: 'upload' | 'update' | 'create'; message: string; code?: string };

/** The message and the code: the screen reads a code of ours in the writer's language. */
const shownError = (error: { message: string; code: string }) => ({
  message: error.message,
  code: error.code,
});

const orNull = (text: string) => (text.trim() === '' ? null : text.trim());

function clampPosition(value: number): number {
  return Number.isFinite(value) ? Math.min(100, Math.max(0, Math.round(value))) : 50;
}

/** A cover uploaded for a row that was then not written must not stay behind. */
async function dropUnusedCover(context: ActionContext, url: string | null): Promise<void> {
  if (url !== null) await removeStoredFile(context.cloud, context.cloudUrl, url);
}

/**
 * Saves the dialog: edits `editing` when given, otherwise creates a project
 * (inside the event `eventId` when given).
 */
export async function saveProjectDialog(
  context: ActionContext,
  values: ProjectDialogValues,
  target: { editing: ProjectSummary | null; eventId: string | null },
): Promise<SaveOutcome> {
  const title = values.title.trim();
  if (title === '') return { ok: false, problem: 'title_required' };
  let uploaded: string | null = null;
  try {
    if (values.coverFile) {
      context.onPhase?.('uploading');
      const upload = await uploadCover(context.cloud, values.coverFile, context.now());
      if (upload.error !== null) return { ok: false, problem: 'upload', message: upload.error };
      uploaded = upload.url;
    }
    context.onPhase?.('saving');
    const fields = {
      title,
      description: orNull(values.description),
      genre: orNull(values.genre),
      cover_position: clampPosition(values.coverPosition),
    };

    if (target.editing) {
      const edit: ProjectEdit = { ...fields };
      if (uploaded !== null) edit.cover_url = uploaded;
      const answer = await updateProject(context.cloud, target.editing.id, edit);
      if (answer.error) {
        await dropUnusedCover(context, uploaded);
        return { ok: false, problem: 'update', ...shownError(answer.error) };
      }
      const old = target.editing.cover_url;
      if (uploaded !== null && old && old !== uploaded) {
        await removeStoredFile(context.cloud, context.cloudUrl, old);
      }
      return { ok: true, createdId: null };
    }

    const project: NewProject = { ...fields, cover_url: uploaded, user_id: context.userId };
    if (target.eventId) project.event_id = target.eventId;
    const created = await createProject(context.cloud, project);
    if (created.error) {
      await dropUnusedCover(context, uploaded);
      return { ok: false, problem: 'create', ...shownError(created.error) };
    }
    if (created.data === null) {
      await dropUnusedCover(context, uploaded);
      return { ok: false, problem: 'unexpected' };
    }
    return { ok: true, createdId: created.data };
  } catch (error) {
    console.error('[dashboard] error inesperado al guardar el proyecto:', error);
    return { ok: false, problem: 'unexpected' };
  }
}

export type DeleteOutcome =
  | { ok: true }
  | { ok: false; problem: 'kept' | 'unexpected' }
  | { ok: false; problem: 'delete'; message: string; code?: string };

/**
 * Deletes a project row, then its cover. The service reports a delete its
 * rules refused as a delete of nothing, so the row is looked up again before
 * the cover goes: a cover is never removed from a project that still exists.
 */
export async function deleteProjectWithCover(
  context: ActionContext,
  project: Pick<ProjectSummary, 'id' | 'cover_url'>,
): Promise<DeleteOutcome> {
  try {
    const answer = await deleteProject(context.cloud, project.id);
    if (answer.error) return { ok: false, problem: 'delete', ...shownError(answer.error) };
    const still = await fetchProjectTitle(context.cloud, project.id);
    if (still.error) {
      console.warn('[dashboard] no se pudo comprobar el borrado; la portada se conserva');
      return { ok: true };
    }
    if (still.data !== null) return { ok: false, problem: 'kept' };
    if (project.cover_url)
      await removeStoredFile(context.cloud, context.cloudUrl, project.cover_url);
    return { ok: true };
  } catch (error) {
    console.error('[dashboard] error inesperado al eliminar el proyecto:', error);
    return { ok: false, problem: 'unexpected' };
  }
}
