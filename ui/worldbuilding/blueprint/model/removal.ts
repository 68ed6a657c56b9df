/** Taking every card of one source (a wiki entry, a chapter) off a board. */
import { idOf, isRecord } from './data';

/** A node belongs to a source when its own id or its data's id fields name it. */
export function matchesSource(node: unknown, sourceId: string): boolean {
  if (!isRecord(node) || sourceId === '') return false;
  if (idOf(node.id) === sourceId) return true;
  const data = node.data;
  if (!isRecord(data)) return false;
  return (
    idOf(data.wikiId) === sourceId || idOf(data.refId) === sourceId || idOf(data.id) === sourceId
  );
}

export interface Removal<N, E> {
  nodes: N[];
  edges: E[];
  removed: N[];
}

/**
 * The board without the source's nodes and without every connection that
 * touched one of them. Works on stored items and on the canvas's own nodes alike.
 */
export function withoutSource<N, E>(
  nodes: readonly N[],
  edges: readonly E[],
  sourceId: string,
): Removal<N, E> {
  const removed: N[] = [];
  const kept: N[] = [];
  for (const node of nodes) (matchesSource(node, sourceId) ? removed : kept).push(node);
  if (removed.length === 0) return { nodes: [...nodes], edges: [...edges], removed };
  const goneIds = new Set(removed.map((n) => (isRecord(n) ? idOf(n.id) : '')));
  const keptEdges = edges.filter((e) => {
    if (!isRecord(e)) return true;
    return !goneIds.has(idOf(e.source)) && !goneIds.has(idOf(e.target));
  });
  return { nodes: kept, edges: keptEdges, removed };
}

/** Uploaded pictures of image nodes among `nodes`. */
export function pictureAddresses(nodes: readonly unknown[]): string[] {
  const out: string[] = [];
  for (const node of nodes) {
    if (!isRecord(node) || node.type !== 'imageNode' || !isRecord(node.data)) continue;
    const address = node.data.imageUrl;
    if (typeof address === 'string' && address.trim() !== '') out.push(address.trim());
  }
  return out;
}
