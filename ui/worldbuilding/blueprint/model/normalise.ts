/**
 * A stored board read back as if every value had just been typed. The row
 * may come from an older interface, a hand edit or another writer's client,
 * so nothing in it is trusted: types, positions, sizes, colours, picture
 * addresses and video ids are each checked, and what the board cannot show is
 * set aside to be written back untouched rather than dropped.
 */
import { safeCssColor } from './colors';
import { labelConnection, defaultEdgeStyle, EDGE_TYPE } from './connections';
import {
  idOf,
  isRecord,
  numberOf,
  optionalText,
  percentOf,
  safeImageUrl,
  sideOf,
  textOf,
} from './data';
import { byId, sortParentsFirst } from './frames';
import {
  CARD_TYPE_OF_KIND,
  CREATED_SIZE,
  GROUP_DRAG_HANDLE,
  isNodeType,
  type NodeType,
} from './kinds';
import { storedVideoId } from './video';
import {
  isHandleId,
  type AsideItems,
  type BoardData,
  type BoardEdge,
  type BoardNode,
  type BoardTexts,
} from './types';

export interface LoadedBoard {
  nodes: BoardNode[];
  edges: BoardEdge[];
  aside: AsideItems;
}

const PLAYLIST_ID = /^[A-Za-z0-9_-]{1,128}$/;
const TEXT_KEY = /^wiki\.[a-z_]+\.[a-z0-9_]+$/;

function kindFor(type: string, stored: unknown): string {
  const expected = Object.entries(CARD_TYPE_OF_KIND).find(([, t]) => t === type)?.[0];
  // A card's kind follows its type; a stored kind that disagrees would send
  // the refresh to the wrong table.
  if (expected) return expected;
  return textOf(stored);
}

function cardData(type: string, data: Record<string, unknown>, texts: BoardTexts): BoardData {
  const kind = kindFor(type, data.kind);
  const out: BoardData = {
    wikiId: idOf(data.wikiId),
    kind,
    label: textOf(data.label) || texts.untitled,
  };
  const subtitle = optionalText(data.subtitle);
  if (subtitle !== undefined) out.subtitle = subtitle;
  const preview = optionalText(data.previewText);
  if (preview !== undefined) out.previewText = preview;
  if (data.imageUrl === null) out.imageUrl = null;
  else if (typeof data.imageUrl === 'string') out.imageUrl = safeImageUrl(data.imageUrl);
  if (typeof data.labelI18nKey === 'string' && TEXT_KEY.test(data.labelI18nKey)) {
    out.labelI18nKey = data.labelI18nKey;
  }
  const crop =
    numberOf(data.imagePositionYPercent) !== null
      ? percentOf(data.imagePositionYPercent)
      : kind === 'character'
        ? percentOf(data.image_pos_x)
        : kind === 'location'
          ? percentOf(data.image_pos_y)
          : null;
  if (crop !== null) out.imagePositionYPercent = crop;
  return out;
}

/** The data of a node rebuilt for its type, keeping only fields that type reads. */
export function dataFor(
  type: NodeType,
  data: Record<string, unknown>,
  texts: BoardTexts,
): BoardData {
  switch (type) {
    case 'default':
      return { label: textOf(data.label) || texts.idea, kind: 'idea' };
    case 'postItNode': {
      const out: BoardData = { title: textOf(data.title), text: textOf(data.text) };
      const colour = safeCssColor(data.backgroundColor);
      if (colour) out.backgroundColor = colour;
      return out;
    }
    case 'imageNode':
      return { imageUrl: safeImageUrl(data.imageUrl) ?? '' };
    case 'youtubeNode':
      return { videoId: storedVideoId(data.videoId) };
    case 'playlistNode': {
      const youtube = textOf(data.youtubePlaylistId).trim();
      return {
        playlistId: idOf(data.playlistId),
        userId: idOf(data.userId),
        name: textOf(data.name) || texts.playlist,
        youtubePlaylistId: PLAYLIST_ID.test(youtube) ? youtube : '',
      };
    }
    case 'group': {
      const out: BoardData = { label: textOf(data.label) || texts.groupDefault };
      const fill = safeCssColor(data.fillColor);
      if (fill) out.fillColor = fill;
      return out;
    }
    default:
      return cardData(type, data, texts);
  }
}

/** Only the size and stacking survive from a stored style; anything else could restyle the page. */
function styleOf(stored: unknown): BoardNode['style'] | undefined {
  if (!isRecord(stored)) return undefined;
  const style: Record<string, number> = {};
  const width = sideOf(stored.width);
  const height = sideOf(stored.height);
  const z = numberOf(stored.zIndex);
  if (width !== null) style.width = width;
  if (height !== null) style.height = height;
  if (z !== null) style.zIndex = z;
  return style;
}

function readNode(
  item: Record<string, unknown>,
  id: string,
  n: number,
  texts: BoardTexts,
): BoardNode {
  const position = isRecord(item.position)
    ? { x: numberOf(item.position.x) ?? 0, y: numberOf(item.position.y) ?? 0 }
    : { x: 80 + (n % 4) * 180, y: 80 + Math.floor(n / 4) * 120 };
  const type: NodeType = isNodeType(item.type) ? item.type : 'default';
  const data = isRecord(item.data) ? item.data : { label: texts.nodeNumbered(n + 1) };
  const node: BoardNode = { id, type, position, data: dataFor(type, data, texts) };
  const style = styleOf(item.style);
  if (style) node.style = style;
  const parent = idOf(item.parentNode ?? item.parentId);
  if (parent !== '') node.parentId = parent;
  const width = sideOf(item.width);
  const height = sideOf(item.height);
  if (typeof item.width === 'number' && width !== null) node.width = width;
  if (typeof item.height === 'number' && height !== null) node.height = height;
  if (typeof item.zIndex === 'number' && Number.isFinite(item.zIndex)) node.zIndex = item.zIndex;
  if (typeof item.selectable === 'boolean') node.selectable = item.selectable;
  if (typeof item.draggable === 'boolean') node.draggable = item.draggable;
  if (type === 'group') node.dragHandle = GROUP_DRAG_HANDLE;
  if (type === 'chapterNode' || type === 'noteNode') {
    const w = node.width ?? sideOf(node.style?.width);
    const h = node.height ?? sideOf(node.style?.height);
    if (w === null || w === undefined || h === null || h === undefined) {
      node.style = {
        ...node.style,
        width: w ?? CREATED_SIZE.preview.width,
        height: h ?? CREATED_SIZE.preview.height,
      };
    }
  }
  return node;
}

/**
 * Drops parents that do not exist, are not frames, or loop back: the canvas
 * cannot draw a child without its parent, and a loop would never settle.
 */
function settleParents(nodes: BoardNode[]): BoardNode[] {
  const index = byId(nodes);
  return nodes.map((node) => {
    if (!node.parentId) return node;
    const seen = new Set([node.id]);
    let at: string | undefined = node.parentId;
    let broken = false;
    while (at) {
      const parent = index.get(at);
      if (!parent || parent.type !== 'group' || seen.has(at)) {
        broken = true;
        break;
      }
      seen.add(at);
      at = parent.parentId;
    }
    if (!broken) return node;
    const fixed = { ...node };
    delete fixed.parentId;
    index.set(fixed.id, fixed);
    return fixed;
  });
}

function readEdge(item: Record<string, unknown>, index: number): BoardEdge | null {
  const source = idOf(item.source);
  const target = idOf(item.target);
  if (source === '' || target === '') return null;
  const storedId = idOf(item.id);
  const stored = isRecord(item.style) ? item.style : {};
  const stroke = safeCssColor(stored.stroke);
  const width = numberOf(stored.strokeWidth);
  const style = defaultEdgeStyle(stroke ?? undefined);
  if (width !== null && width > 0 && width <= 20) style.strokeWidth = width;
  let edge: BoardEdge = {
    id: storedId !== '' ? storedId : `e-${source}-${target}-${index}`,
    source,
    target,
    type: EDGE_TYPE,
    animated: item.animated === true,
    style,
  };
  if (isHandleId(item.sourceHandle)) edge.sourceHandle = item.sourceHandle;
  if (isHandleId(item.targetHandle)) edge.targetHandle = item.targetHandle;
  const label = typeof item.label === 'string' ? item.label.trim() : '';
  if (label !== '') {
    const bg = isRecord(item.labelBgStyle) ? item.labelBgStyle : {};
    edge = labelConnection(edge, {
      label,
      cable: style.stroke,
      border: safeCssColor(bg.stroke) ?? '',
    });
  }
  return edge;
}

/** Reads a stored row's two arrays into a board. */
export function normaliseBoard(
  storedNodes: unknown,
  storedEdges: unknown,
  texts: BoardTexts,
): LoadedBoard {
  const aside: AsideItems = { nodes: [], edges: [] };
  const nodeItems = Array.isArray(storedNodes) ? storedNodes : [];
  const edgeItems = Array.isArray(storedEdges) ? storedEdges : [];
  // A value that is not a list at all is kept whole, as one item set aside.
  if (storedNodes !== null && storedNodes !== undefined && !Array.isArray(storedNodes)) {
    aside.nodes.push(storedNodes);
  }
  if (storedEdges !== null && storedEdges !== undefined && !Array.isArray(storedEdges)) {
    aside.edges.push(storedEdges);
  }

  const seen = new Set<string>();
  const read: BoardNode[] = [];
  for (const item of nodeItems) {
    const id = isRecord(item) ? idOf(item.id) : '';
    if (!isRecord(item) || id === '' || seen.has(id)) {
      aside.nodes.push(item);
      continue;
    }
    seen.add(id);
    read.push(readNode(item, id, read.length, texts));
  }
  const nodes = sortParentsFirst(settleParents(read));

  const edgeIds = new Set<string>();
  const edges: BoardEdge[] = [];
  edgeItems.forEach((item, index) => {
    const edge = isRecord(item) ? readEdge(item, index) : null;
    // An item without both ends is not a connection at all and goes; one
    // whose node is missing or whose id repeats is set aside.
    if (!edge) {
      if (!isRecord(item) || (idOf(item.source) !== '' && idOf(item.target) !== '')) {
        aside.edges.push(item);
      }
      return;
    }
    if (!seen.has(edge.source) || !seen.has(edge.target) || edgeIds.has(edge.id)) {
      aside.edges.push(item);
      return;
    }
    edgeIds.add(edge.id);
    edges.push(edge);
  });
  return { nodes, edges, aside };
}
