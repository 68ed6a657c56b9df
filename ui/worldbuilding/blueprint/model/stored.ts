/**
 * The board as it is written to its row: only the fields it reads back, so
 * selection, dragging and measuring state never travel, and the items set
 * aside at load go back exactly as they came.
 */
import type { AsideItems, BoardEdge, BoardNode } from './types';

export type StoredNode = Record<string, unknown>;
export type StoredEdge = Record<string, unknown>;

export function toStoredNode(node: BoardNode): StoredNode {
  const out: StoredNode = {
    id: node.id,
    type: node.type ?? 'default',
    position: { x: node.position.x, y: node.position.y },
    data: node.data,
  };
  if (node.style && Object.keys(node.style).length > 0) out.style = node.style;
  if (typeof node.width === 'number') out.width = node.width;
  if (typeof node.height === 'number') out.height = node.height;
  if (node.parentId) out.parentNode = node.parentId;
  if (typeof node.zIndex === 'number') out.zIndex = node.zIndex;
  if (typeof node.selectable === 'boolean') out.selectable = node.selectable;
  if (typeof node.draggable === 'boolean') out.draggable = node.draggable;
  if (node.dragHandle) out.dragHandle = node.dragHandle;
  if (node.extent === 'parent') out.extent = 'parent';
  return out;
}

const EDGE_FIELDS = [
  'sourceHandle',
  'targetHandle',
  'label',
  'labelStyle',
  'labelBgStyle',
  'labelBgPadding',
  'labelBgBorderRadius',
] as const;

export function toStoredEdge(edge: BoardEdge): StoredEdge {
  const out: StoredEdge = {
    id: edge.id,
    source: edge.source,
    target: edge.target,
    type: edge.type ?? 'smoothstep',
    animated: edge.animated === true,
    style: edge.style ?? {},
  };
  for (const field of EDGE_FIELDS) {
    const value = edge[field];
    if (value !== undefined && value !== null) out[field] = value;
  }
  return out;
}

export interface StoredBoard {
  nodes: unknown[];
  edges: unknown[];
}

export function toStoredBoard(
  nodes: readonly BoardNode[],
  edges: readonly BoardEdge[],
  aside: AsideItems,
): StoredBoard {
  return {
    nodes: [...nodes.map(toStoredNode), ...aside.nodes],
    edges: [...edges.map(toStoredEdge), ...aside.edges],
  };
}
