/** The blueprint board: what other features may use. */
import { useLibrarySummary } from './library/summaryStore';
import { resetBoardSaves } from './saveQueue';

export { BlueprintScreen } from './components/BlueprintScreen';
export { removeNodesBySourceId, NODES_REMOVED_EVENT, type NodesRemovedDetail } from './removeNodes';
export { useBoardSaves, flushBoardSave } from './saveQueue';
export { useLibrarySummary } from './library/summaryStore';

/** Sign-out: the shared library summary and any board save of the last writer are dropped. */
export function resetBlueprint(): void {
  useLibrarySummary.getState().reset();
  resetBoardSaves();
}
