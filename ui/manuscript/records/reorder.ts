// Moving a chapter by drag and drop. The new order shows at once; every
// chapter's position is then written, and if any write fails the screen goes
// back to the order it had, so the writer is never shown an order that was
// not saved. Writes that did succeed stay; the next load shows what is stored.

import type { SupabaseClient } from '@supabase/supabase-js';
import { toRecordsError } from './answer';
import { setChapterPosition } from './chapters';
import type { RecordsError } from './types';

/** Anything listed by position. */
export interface Positioned {
  id: string;
  order_index: number;
}

/** Where the dragged chapter lands relative to the chapter it was dropped on. */
export type DropPlace = 'before' | 'after';

/**
 * The list after moving `draggedId` before or after `targetId`, with every
 * chapter renumbered 0, 1, 2… Null when there is nothing to do: dropped on
 * itself, either chapter no longer listed, or the order would not change.
 */
export function planReorder<T extends Positioned>(
  list: readonly T[],
  draggedId: string,
  targetId: string,
  place: DropPlace,
): T[] | null {
  if (draggedId === targetId) return null;
  const dragged = list.find((chapter) => chapter.id === draggedId);
  if (!dragged || !list.some((chapter) => chapter.id === targetId)) return null;

  const rest = list.filter((chapter) => chapter.id !== draggedId);
  const targetAt = rest.findIndex((chapter) => chapter.id === targetId);
  rest.splice(place === 'after' ? targetAt + 1 : targetAt, 0, dragged);

  if (rest.every((chapter, i) => chapter.id === list[i]?.id)) return null;
  return rest.map((chapter, i) => ({ ...chapter, order_index: i }));
}

export type ReorderOutcome<T extends Positioned> =
  | { kind: 'unchanged' }
  | { kind: 'saved'; chapters: T[] }
  | { kind: 'rolledBack'; error: RecordsError };

export interface ReorderRequest<T extends Positioned> {
  /** The list as shown now. */
  chapters: readonly T[];
  draggedId: string;
  targetId: string;
  place: DropPlace;
  /** Shows a list on screen: first the new order, then the old one again on failure. */
  show: (chapters: T[]) => void;
  /** Called after every position was written, to mark the project edited. */
  onSaved?: () => void;
}

function exceptionError(error: unknown): RecordsError {
  return { message: error instanceof Error ? error.message : String(error), code: '' };
}

/**
 * Moves a chapter and writes the positions of all chapters, in parallel,
 * including those that kept their place (their stored index may be stale
 * after a delete). Resolves once every write has answered.
 */
export async function reorderChapters<T extends Positioned>(
  client: SupabaseClient,
  request: ReorderRequest<T>,
): Promise<ReorderOutcome<T>> {
  const before = [...request.chapters];
  const next = planReorder(before, request.draggedId, request.targetId, request.place);
  if (!next) return { kind: 'unchanged' };

  request.show(next);
  let failure: RecordsError | null = null;
  try {
    const answers = await Promise.allSettled(
      next.map((chapter) => setChapterPosition(client, chapter.id, chapter.order_index)),
    );
    for (const answer of answers) {
      if (answer.status === 'rejected') failure ??= exceptionError(answer.reason);
      else if (answer.value.error) failure ??= toRecordsError(answer.value.error);
    }
  } catch (error) {
    failure = exceptionError(error);
  }

  if (failure) {
    request.show(before);
    return { kind: 'rolledBack', error: failure };
  }
  request.onSaved?.();
  return { kind: 'saved', chapters: next };
}
