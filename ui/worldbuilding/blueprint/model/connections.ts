/** Connections: how they are made, labelled and drawn. */
import { DEFAULT_CABLE, safeCssColor, toHex6 } from './colors';
import { isRecord } from './data';
import type { BoardEdge } from './types';

export const EDGE_TYPE = 'smoothstep';

export function defaultEdgeStyle(stroke: string = DEFAULT_CABLE) {
  return { stroke, strokeWidth: 2 };
}

const LABEL_FIELDS = [
  'label',
  'labelStyle',
  'labelBgStyle',
  'labelBgPadding',
  'labelBgBorderRadius',
] as const;

export interface EndPoints {
  source: string;
  target: string;
  sourceHandle?: string | null;
  targetHandle?: string | null;
}

/** One id per combination of nodes and points, so the same link cannot be made twice under two ids. */
export function connectionId(c: EndPoints): string {
  return `xy-edge__${c.source}${c.sourceHandle ?? ''}-${c.target}${c.targetHandle ?? ''}`;
}

const sameEnds = (e: BoardEdge, c: EndPoints) =>
  e.source === c.source &&
  e.target === c.target &&
  (e.sourceHandle ?? null) === (c.sourceHandle ?? null) &&
  (e.targetHandle ?? null) === (c.targetHandle ?? null);

/** Adds a new connection unless one with the same nodes and points exists (then the same list). */
export function addConnection(edges: BoardEdge[], c: EndPoints): BoardEdge[] {
  if (!c.source || !c.target || edges.some((e) => sameEnds(e, c))) return edges;
  const edge: BoardEdge = {
    id: connectionId(c),
    source: c.source,
    target: c.target,
    type: EDGE_TYPE,
    animated: false,
    style: defaultEdgeStyle(),
  };
  if (c.sourceHandle) edge.sourceHandle = c.sourceHandle;
  if (c.targetHandle) edge.targetHandle = c.targetHandle;
  return [...edges, edge];
}

/** The three fields the connection dialog opens with. */
export interface EdgeDialogValues {
  label: string;
  cable: string;
  border: string;
}

export function dialogValuesOf(edge: BoardEdge): EdgeDialogValues {
  const bg = isRecord(edge.labelBgStyle) ? edge.labelBgStyle : {};
  return {
    label: typeof edge.label === 'string' ? edge.label : '',
    cable: toHex6(edge.style?.stroke),
    border: toHex6(bg.stroke),
  };
}

/**
 * Applies a label and colours to a connection. An empty label removes every
 * label field; otherwise the label is drawn in a white box with the chosen border.
 */
export function labelConnection(edge: BoardEdge, values: EdgeDialogValues): BoardEdge {
  const cable = safeCssColor(values.cable) ?? DEFAULT_CABLE;
  const border = safeCssColor(values.border) ?? DEFAULT_CABLE;
  const next: BoardEdge = { ...edge, style: { ...edge.style, stroke: cable, strokeWidth: 2 } };
  const label = values.label.trim();
  if (label === '') {
    for (const field of LABEL_FIELDS) delete next[field];
    return next;
  }
  next.label = label;
  next.labelStyle = { fill: '#334155', fontWeight: 500, fontSize: 12 };
  next.labelBgStyle = { fill: '#ffffff', fillOpacity: 0.95, stroke: border, strokeWidth: 1 };
  next.labelBgPadding = [8, 4];
  next.labelBgBorderRadius = 4;
  return next;
}
