/** The blueprint board: what other features may use. */
export { removeNodesBySourceId, NODES_REMOVED_EVENT, type NodesRemovedDetail } from './removeNodes';
export { useBoardSaves, flushBoardSave, resetBoardSaves } from './saveQueue';
