/**
 * Turning a chosen library item into nodes at a point of the board: a card
 * for a wiki entry or chapter, a playlist card, or a whole template in its
 * own frame.
 */
import type { WikiLibraryEntry } from '../../wiki';
import { idOf, isRecord, numberOf, textOf } from './data';
import { applyFrameMembership, sortParentsFirst } from './frames';
import { CARD_TYPE_OF_KIND, CREATED_SIZE, GROUP_DRAG_HANDLE } from './kinds';
import { EDGE_TYPE } from './connections';
import { FRAME_PADDING, frameBox, templateById } from './templates';
import type { BoardEdge, BoardNode } from './types';

export const PENDING_DRAG_TYPE = 'application/x-nerith-blueprint-pending';

export interface PlaylistItemData {
  playlistId: string;
  userId: string;
  name: string;
  youtubePlaylistId: string;
}

export type PendingItem =
  | { mode: 'library'; id: string; type: string; data: WikiLibraryEntry }
  | { mode: 'template'; id: string; type: 'template'; data: { templateId: string } }
  | { mode: 'music'; id: string; type: 'playlistNode'; data: PlaylistItemData };

export interface Point {
  x: number;
  y: number;
}

export interface Placed {
  nodes: BoardNode[];
  edges: BoardEdge[];
}

export interface PlacementDeps {
  uuid(): string;
}

export function libraryItem(entry: WikiLibraryEntry): PendingItem {
  return { mode: 'library', id: entry.wikiId, type: entry.kind, data: entry };
}

export function templateItem(templateId: string): PendingItem {
  return { mode: 'template', id: `template-${templateId}`, type: 'template', data: { templateId } };
}

export function playlistItem(row: {
  id: string;
  user_id: string;
  name: string;
  youtube_playlist_id: string | null;
}): PendingItem {
  return {
    mode: 'music',
    id: `playlist-${row.id}`,
    type: 'playlistNode',
    data: {
      playlistId: row.id,
      userId: row.user_id,
      name: row.name,
      youtubePlaylistId: row.youtube_playlist_id ?? '',
    },
  };
}

function placeEntry(board: Placed, entry: WikiLibraryEntry, p: Point, deps: PlacementDeps): Placed {
  const type = CARD_TYPE_OF_KIND[entry.kind];
  if (!type) return board;
  const data: BoardNode['data'] = {
    wikiId: entry.wikiId,
    kind: entry.kind,
    label: entry.title,
    subtitle: entry.subtitle,
    previewText: entry.previewText,
    imageUrl: entry.imageUrl ?? null,
  };
  if (typeof entry.imagePositionYPercent === 'number') {
    data.imagePositionYPercent = entry.imagePositionYPercent;
  }
  const node: BoardNode = { id: deps.uuid(), type, position: { ...p }, data };
  if (type === 'chapterNode' || type === 'noteNode') {
    node.width = CREATED_SIZE.preview.width;
    node.height = CREATED_SIZE.preview.height;
    node.style = { ...CREATED_SIZE.preview };
  }
  return { nodes: applyFrameMembership([...board.nodes, node], node.id), edges: board.edges };
}

function placePlaylist(
  board: Placed,
  item: PlaylistItemData,
  p: Point,
  deps: PlacementDeps,
): Placed {
  const node: BoardNode = {
    id: deps.uuid(),
    type: 'playlistNode',
    position: { ...p },
    data: { ...item },
  };
  return { nodes: applyFrameMembership([...board.nodes, node], node.id), edges: board.edges };
}

function placeTemplate(board: Placed, templateId: string, p: Point, deps: PlacementDeps): Placed {
  const template = templateById(templateId);
  if (!template) return board;
  // One suffix for the whole insertion: a second copy never shares an id with the first.
  const u = deps.uuid();
  const box = frameBox(template);
  const frameId = `temp-group-${u}`;
  const frame: BoardNode = {
    id: frameId,
    type: 'group',
    position: { ...p },
    data: { label: template.frameLabel },
    dragHandle: GROUP_DRAG_HANDLE,
    style: { width: box.width, height: box.height, zIndex: -1 },
    zIndex: -1,
    selectable: true,
    draggable: true,
  };
  const cards: BoardNode[] = template.nodes.map((n) => ({
    id: `${n.id}-${u}`,
    type: 'characterNode',
    position: {
      x: n.position.x - box.minX + FRAME_PADDING.left,
      y: n.position.y - box.minY + FRAME_PADDING.top,
    },
    data: { ...n.data },
    parentId: frameId,
    extent: 'parent',
  }));
  const links: BoardEdge[] = template.edges.map((e) => ({
    id: `${e.id}-${u}`,
    source: `${e.source}-${u}`,
    target: `${e.target}-${u}`,
    sourceHandle: e.sourceHandle,
    targetHandle: e.targetHandle,
    type: EDGE_TYPE,
    animated: false,
    style: { stroke: template.edgeColor, strokeWidth: 2 },
  }));
  return {
    nodes: sortParentsFirst([...board.nodes, frame, ...cards]),
    edges: [...board.edges, ...links],
  };
}

/** The board with the pending item placed at `p`; the same board for an item that cannot be placed. */
export function place(board: Placed, item: PendingItem, p: Point, deps: PlacementDeps): Placed {
  switch (item.mode) {
    case 'library':
      return placeEntry(board, item.data, p, deps);
    case 'music':
      return placePlaylist(board, item.data, p, deps);
    case 'template':
      return placeTemplate(board, item.data.templateId, p, deps);
  }
}

/**
 * The playlist a drop carries, or null for anything else. Only playlists may
 * be dropped; the JSON comes from outside the board and is read field by field.
 */
export function droppedPlaylist(json: string): PlaylistItemData | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(json);
  } catch (error) {
    console.warn('[blueprint] no se pudo leer el elemento soltado:', error);
    return null;
  }
  if (!isRecord(parsed) || parsed.mode !== 'music' || parsed.type !== 'playlistNode') return null;
  const data = isRecord(parsed.data) ? parsed.data : {};
  const playlistId = idOf(data.playlistId);
  if (playlistId === '') return null;
  return {
    playlistId,
    userId: idOf(data.userId),
    name: textOf(data.name),
    youtubePlaylistId: textOf(data.youtubePlaylistId),
  };
}

/** A finite point, or null: a drop or click with no usable coordinates places nothing. */
export function pointOf(x: unknown, y: unknown): Point | null {
  const px = numberOf(x);
  const py = numberOf(y);
  return px === null || py === null ? null : { x: px, y: py };
}
