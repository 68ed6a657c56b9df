/**
 * Taking a deleted wiki entry's cards off a project's board, whether or not
 * the board is open. The stored row is changed here; an open board of the
 * project hears of it through a window event and drops the same nodes from
 * its view without saving again.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { pictureAddresses, withoutSource } from './model/removal';
import { toStoredBoard } from './model/stored';
import { removeBoardPictures } from './pictures';
import { scheduleBoardSave, takePendingBoardSave, writeBoard } from './saveQueue';

export const NODES_REMOVED_EVENT = 'nerith-blueprint-nodes-removed';

export interface NodesRemovedDetail {
  projectId: string;
  sourceId: string;
}

/** Removes every card of `sourceId` and its connections from the project's stored board. */
export async function removeNodesBySourceId(
  cloud: SupabaseClient,
  projectId: string,
  sourceId: string,
): Promise<void> {
  const source = String(sourceId);
  if (!projectId || source === '') return;
  try {
    const { data, error } = await cloud
      .from('blueprint_canvas')
      .select('id, nodes, edges')
      .eq('project_id', projectId)
      .maybeSingle();
    if (error) {
      console.error('[blueprint] no se pudo leer el esquema para quitar nodos:', error.message);
      return;
    }
    if (!data) return;
    const row = data as { id: string; nodes: unknown; edges: unknown };

    // A save waiting for this row holds the writer's latest board: rather than
    // throwing it away (and the edits in it), the removal is made on it and
    // the result written in its place.
    const waiting = takePendingBoardSave(String(row.id));
    let removed: unknown[];
    let failure: { message: string } | null;
    if (waiting) {
      const cards = withoutSource(waiting.nodes, waiting.edges, source);
      const aside = withoutSource(waiting.aside.nodes, waiting.aside.edges, source);
      const next = {
        ...waiting,
        nodes: cards.nodes,
        edges: cards.edges,
        aside: { nodes: aside.nodes, edges: aside.edges },
      };
      removed = [...cards.removed, ...aside.removed];
      failure = await writeBoard(
        cloud,
        next.rowId,
        toStoredBoard(next.nodes, next.edges, next.aside),
      );
      // The writer's edits must not be lost with a failed write: they go back
      // in the queue, without the removed cards, and are tried again.
      if (failure) scheduleBoardSave(next);
    } else {
      const result = withoutSource(
        Array.isArray(row.nodes) ? row.nodes : [],
        Array.isArray(row.edges) ? row.edges : [],
        source,
      );
      removed = result.removed;
      if (removed.length === 0) return;
      failure = await writeBoard(cloud, String(row.id), {
        nodes: result.nodes,
        edges: result.edges,
      });
      if (failure) {
        console.error('[blueprint] no se pudieron quitar los nodos del esquema:', failure.message);
        return;
      }
    }
    if (failure) {
      console.error('[blueprint] no se pudieron quitar los nodos del esquema:', failure.message);
    } else {
      void removeBoardPictures(cloud, projectId, pictureAddresses(removed));
    }
    if (typeof window !== 'undefined' && removed.length > 0) {
      window.dispatchEvent(
        new CustomEvent<NodesRemovedDetail>(NODES_REMOVED_EVENT, {
          detail: { projectId, sourceId: source },
        }),
      );
    }
  } catch (error) {
    console.error('[blueprint] error inesperado al quitar nodos del esquema:', error);
  }
}
