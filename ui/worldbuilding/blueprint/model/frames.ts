/**
 * Frames and what sits in them. A node inside a frame stores its position
 * relative to the frame's corner, so every rule here works on absolute
 * rectangles reached by walking up the parents.
 */
import { assumedSize, type Size } from './kinds';
import { numberOf } from './data';
import type { BoardEdge, BoardNode } from './types';

export interface Rect {
  x: number;
  y: number;
  width: number;
  height: number;
}

/** A node's size: its own width/height, else its style's, else the size assumed for its kind. */
export function sizeOf(node: BoardNode): Size {
  const fallback = assumedSize(node.type);
  const style = node.style ?? {};
  const width =
    finite(node.width) ?? finite(node.measured?.width) ?? numberOf(style.width) ?? fallback.width;
  const height =
    finite(node.height) ??
    finite(node.measured?.height) ??
    numberOf(style.height) ??
    fallback.height;
  return { width, height };
}

function finite(value: unknown): number | null {
  return typeof value === 'number' && Number.isFinite(value) ? value : null;
}

export function byId(nodes: readonly BoardNode[]): Map<string, BoardNode> {
  return new Map(nodes.map((n) => [n.id, n]));
}

/** Position summed through the parents; a broken or looping chain stops where it breaks. */
export function absolutePosition(
  node: BoardNode,
  index: Map<string, BoardNode>,
): { x: number; y: number } {
  let x = node.position.x;
  let y = node.position.y;
  const seen = new Set([node.id]);
  let parentId = node.parentId;
  while (parentId && !seen.has(parentId)) {
    const parent = index.get(parentId);
    if (!parent) break;
    seen.add(parentId);
    x += parent.position.x;
    y += parent.position.y;
    parentId = parent.parentId;
  }
  return { x, y };
}

export function absoluteRect(node: BoardNode, index: Map<string, BoardNode>): Rect {
  return { ...absolutePosition(node, index), ...sizeOf(node) };
}

/** Strict overlap: rectangles that only touch along an edge do not overlap. */
export function overlaps(a: Rect, b: Rect): boolean {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

/** How many frames sit above a node. */
export function depthOf(node: BoardNode, index: Map<string, BoardNode>): number {
  let depth = 0;
  const seen = new Set([node.id]);
  let parentId = node.parentId;
  while (parentId && !seen.has(parentId) && index.has(parentId)) {
    seen.add(parentId);
    depth += 1;
    parentId = index.get(parentId)!.parentId;
  }
  return depth;
}

/** Frames before their contents (the canvas needs a parent before its children), then by id. */
export function sortParentsFirst(nodes: readonly BoardNode[]): BoardNode[] {
  const index = byId(nodes);
  const depth = new Map(nodes.map((n) => [n.id, depthOf(n, index)]));
  return [...nodes].sort(
    (a, b) => depth.get(a.id)! - depth.get(b.id)! || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0),
  );
}

/** Whether `frameId` is `node` itself or one of the frames around it. */
function isSelfOrAncestor(
  frameId: string,
  node: BoardNode,
  index: Map<string, BoardNode>,
): boolean {
  if (frameId === node.id) return true;
  const seen = new Set<string>();
  let parentId = node.parentId;
  while (parentId && !seen.has(parentId)) {
    if (parentId === frameId) return true;
    seen.add(parentId);
    parentId = index.get(parentId)?.parentId;
  }
  return false;
}

/** Whether `candidate` sits somewhere inside `frame`. */
function isInside(candidate: BoardNode, frame: BoardNode, index: Map<string, BoardNode>): boolean {
  return candidate.id !== frame.id && isSelfOrAncestor(frame.id, candidate, index);
}

/**
 * The frame rule applied to one node that has just been dropped: it joins
 * the smallest frame it overlaps, or leaves a frame it no longer overlaps.
 * Frames are never put into frames. Returns the same list when nothing moves.
 */
export function applyFrameMembership(nodes: BoardNode[], nodeId: string): BoardNode[] {
  const index = byId(nodes);
  const node = index.get(nodeId);
  if (!node || node.type === 'group') return nodes;
  const rect = absoluteRect(node, index);
  let winner: BoardNode | null = null;
  let winnerArea = Infinity;
  for (const frame of nodes) {
    if (frame.type !== 'group' || isInside(frame, node, index)) continue;
    const frameRect = absoluteRect(frame, index);
    if (!overlaps(rect, frameRect)) continue;
    const area = frameRect.width * frameRect.height;
    if (area < winnerArea) {
      winner = frame;
      winnerArea = area;
    }
  }
  // Placed inside a template frame, a node is confined to it until it is first
  // dropped; from then on it may be dragged out like any other.
  const free: BoardNode = node.extent === 'parent' ? { ...node, extent: undefined } : node;
  delete free.extent;
  let next: BoardNode | null = free === node ? null : free;

  if (winner && winner.id !== node.parentId) {
    const origin = absolutePosition(winner, index);
    next = {
      ...free,
      parentId: winner.id,
      position: { x: rect.x - origin.x, y: rect.y - origin.y },
    };
  } else if (!winner && node.parentId) {
    const parent = index.get(node.parentId);
    if (parent?.type === 'group') {
      next = { ...free, parentId: undefined, position: { x: rect.x, y: rect.y } };
      delete next.parentId;
    }
  }
  if (!next) return nodes;
  const replaced = next;
  return sortParentsFirst(nodes.map((n) => (n.id === nodeId ? replaced : n)));
}

/** Every node nested (at any depth) in the frame, the frame excluded. */
export function nestedIds(nodes: readonly BoardNode[], frameId: string): Set<string> {
  const index = byId(nodes);
  return new Set(nodes.filter((n) => isInside(n, index.get(frameId)!, index)).map((n) => n.id));
}

export type FrameDeleteChoice = 'cancel' | 'frameOnly' | 'withContents';

export interface FrameDeleteResult {
  nodes: BoardNode[];
  edges: BoardEdge[];
  /** Image nodes that went, whose uploaded pictures may now be removed. */
  removedNodes: BoardNode[];
}

/** What each answer of the frame dialog does to the board. */
export function deleteFrame(
  nodes: BoardNode[],
  edges: BoardEdge[],
  frameId: string,
  choice: FrameDeleteChoice,
): FrameDeleteResult {
  const index = byId(nodes);
  const frame = index.get(frameId);
  if (!frame || choice === 'cancel') return { nodes, edges, removedNodes: [] };
  if (choice === 'frameOnly') {
    // The children keep their place on screen: they leave with their absolute position.
    const kept = nodes
      .filter((n) => n.id !== frameId)
      .map((n) => {
        if (n.parentId !== frameId) return n;
        const moved: BoardNode = { ...n, position: absolutePosition(n, index) };
        delete moved.parentId;
        delete moved.extent;
        return moved;
      });
    return {
      nodes: sortParentsFirst(kept),
      edges: edges.filter((e) => e.source !== frameId && e.target !== frameId),
      removedNodes: [frame],
    };
  }
  const gone = nestedIds(nodes, frameId);
  gone.add(frameId);
  return {
    nodes: nodes.filter((n) => !gone.has(n.id)),
    edges: edges.filter((e) => !gone.has(e.source) && !gone.has(e.target)),
    removedNodes: nodes.filter((n) => gone.has(n.id)),
  };
}
