/** The board's nodes and connections as the canvas holds them. */
import type { Edge, Node } from '@xyflow/react';

/** Card data is read field by field through the readers in `data.ts`. */
export type BoardData = Record<string, unknown>;
export type BoardNode = Node<BoardData>;
export type BoardEdge = Edge;

/** Stored items the board cannot show; they are written back untouched with every save. */
export interface AsideItems {
  nodes: unknown[];
  edges: unknown[];
}

export const NO_ASIDE: AsideItems = { nodes: [], edges: [] };

/** Texts the rules need in the interface language. */
export interface BoardTexts {
  nodeNumbered(n: number): string;
  idea: string;
  untitled: string;
  groupDefault: string;
  playlist: string;
}

/** English defaults, for callers with no language at hand (the wiki's background removal, tests). */
export const ENGLISH_TEXTS: BoardTexts = {
  nodeNumbered: (n) => `Node ${n}`,
  idea: 'Idea',
  untitled: 'Untitled',
  groupDefault: 'New group',
  playlist: 'Playlist',
};

/** The eight connection points every card shows, two per side. */
export const HANDLE_IDS = [
  'in-top',
  'out-top',
  'in-bottom',
  'out-bottom',
  'in-left',
  'out-left',
  'in-right',
  'out-right',
] as const;
export type HandleId = (typeof HANDLE_IDS)[number];
const HANDLE_SET: ReadonlySet<string> = new Set(HANDLE_IDS);
export const isHandleId = (value: unknown): value is HandleId =>
  typeof value === 'string' && HANDLE_SET.has(value);
