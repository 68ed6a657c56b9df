/**
 * Taking a deleted wiki entry's cards off a project's board, whether or not
 * the board is open. The stored row is changed here; an open board of the
 * project hears of it through a window event and drops the same nodes from
 * its view without saving again.
 */
import type { SupabaseClient } from '@supabase/supabase-js';
import { sameStamp } from '../../foundation/edits/conditionalSave';
import { pictureAddresses, withoutSource } from './model/removal';
import type { StoredBoard } from './model/stored';
import { removeBoardPictures } from './pictures';
import {
  adoptRow,
  amendPendingSave,
  flushBoardSave,
  inBoardChain,
  letPicturesGo,
  pendingBoardSave,
  rowBase,
  writeBoardIfUnchanged,
  type PendingSave,
} from './saveQueue';

export const NODES_REMOVED_EVENT = 'nerith-blueprint-nodes-removed';

export interface NodesRemovedDetail {
  projectId: string;
  sourceId: string;
}

/** The waiting save without the source's cards. */
function withoutSourceSave(save: PendingSave, source: string): PendingSave {
  const cards = withoutSource(save.nodes, save.edges, source);
  const aside = withoutSource(save.aside.nodes, save.aside.edges, source);
  if (cards.removed.length === 0 && aside.removed.length === 0) return save;
  return {
    ...save,
    nodes: cards.nodes,
    edges: cards.edges,
    aside: { nodes: aside.nodes, edges: aside.edges },
  };
}

/** Another window or writer may store the row between our read and write; the removal is simply made again. */
const ATTEMPTS = 3;

function announce(projectId: string, sourceId: string): void {
  if (typeof window === 'undefined') return;
  window.dispatchEvent(
    new CustomEvent<NodesRemovedDetail>(NODES_REMOVED_EVENT, { detail: { projectId, sourceId } }),
  );
}

/**
 * Removes every card of `sourceId` and its connections from the project's
 * stored board. It is a board write like any other: it waits its turn in the
 * save queue's chain, so a save already on its way can never land after it.
 */
export async function removeNodesBySourceId(
  cloud: SupabaseClient,
  projectId: string,
  sourceId: string,
): Promise<void> {
  const source = String(sourceId);
  if (!projectId || source === '') return;
  // A save waiting for this project holds the writer's latest board: rather
  // than throwing it away (and the edits in it), the removal is made on it.
  const waiting = pendingBoardSave();
  if (waiting && waiting.projectId === projectId) {
    const cards = withoutSource(waiting.nodes, waiting.edges, source);
    const aside = withoutSource(waiting.aside.nodes, waiting.aside.edges, source);
    const removed = [...cards.removed, ...aside.removed];
    if (removed.length > 0) {
      amendPendingSave(waiting.rowId, (save) => withoutSourceSave(save, source));
      // Their pictures go once the committed row no longer names them.
      letPicturesGo(waiting.rowId, cloud, projectId, pictureAddresses(removed));
      announce(projectId, source);
      await flushBoardSave();
    }
  }
  try {
    await inBoardChain(() => removeFromRow(cloud, projectId, source));
  } catch (error) {
    console.error('[blueprint] error inesperado al quitar nodos del esquema:', error);
  }
}

async function removeFromRow(
  cloud: SupabaseClient,
  projectId: string,
  source: string,
): Promise<void> {
  for (let attempt = 0; attempt < ATTEMPTS; attempt += 1) {
    const { data, error } = await cloud
      .from('blueprint_canvas')
      .select('id, nodes, edges, updated_at')
      .eq('project_id', projectId)
      .maybeSingle();
    if (error) {
      console.error('[blueprint] no se pudo leer el esquema para quitar nodos:', error.message);
      return;
    }
    if (!data) return;
    const row = data as { id: string; nodes: unknown; edges: unknown; updated_at: unknown };
    const rowId = String(row.id);
    const stamp = String(row.updated_at ?? '');
    const result = withoutSource(
      Array.isArray(row.nodes) ? row.nodes : [],
      Array.isArray(row.edges) ? row.edges : [],
      source,
    );
    if (result.removed.length === 0) return;
    const board: StoredBoard = { nodes: result.nodes, edges: result.edges };
    const outcome = await writeBoardIfUnchanged(cloud, rowId, stamp, board);
    if (outcome.kind === 'changed') continue;
    if (outcome.kind !== 'saved') {
      console.error('[blueprint] no se pudieron quitar los nodos del esquema:', outcome.kind);
      return;
    }
    // This window's board stood on the version just replaced: it now stands on
    // the new one, as the open board drops the same cards without saving.
    const known = rowBase(rowId);
    if (known && sameStamp(known.stamp, stamp)) {
      const base = known.board && withoutSource(known.board.nodes, known.board.edges, source);
      adoptRow(rowId, outcome.stamp, base && { nodes: base.nodes, edges: base.edges });
    }
    // A change made while the write travelled must not bring the cards back.
    amendPendingSave(rowId, (save) => withoutSourceSave(save, source));
    const named = new Set(pictureAddresses(result.nodes));
    const free = pictureAddresses(result.removed).filter((a) => !named.has(a));
    if (free.length > 0) void removeBoardPictures(cloud, projectId, free);
    announce(projectId, source);
    return;
  }
  console.error('[blueprint] el esquema cambió mientras se quitaban nodos; se deja como está');
}
