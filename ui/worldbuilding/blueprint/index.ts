/** The blueprint board: what other features may use. */
import { useLibrarySummary } from './library/summaryStore';
import { flushForLeave, resetBoardSaves } from './saveQueue';

export { BlueprintScreen } from './components/BlueprintScreen';
export { removeNodesBySourceId, NODES_REMOVED_EVENT, type NodesRemovedDetail } from './removeNodes';
export { useBoardSaves, flushBoardSave } from './saveQueue';
export { useLibrarySummary } from './library/summaryStore';

/**
 * Leaving: every board save still waiting, a failed one waiting to retry
 * included, is sent now under the leaving writer's session. True only when
 * the cloud confirmed all of it within `timeoutMs`; the rest stays in the
 * writer's local recovery copy and is offered back when they return.
 */
export function flushBlueprintSaves(
  userId: string | undefined,
  timeoutMs: number,
): Promise<boolean> {
  return flushForLeave(userId, timeoutMs);
}

/**
 * Sign-out: the shared library summary and the board queue of the last
 * writer are dropped. Run after the leave steps: what they confirmed is
 * stored, what they could not is kept in that writer's recovery copy.
 */
export function resetBlueprint(): void {
  useLibrarySummary.getState().reset();
  resetBoardSaves();
}
