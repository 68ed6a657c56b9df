/**
 * The kinds of node the board knows: their stored type names, the wiki kinds
 * behind the cards, and the sizes used where a node carries no size of its own.
 */

export const WIKI_CARD_TYPES = {
  character: 'characterNode',
  location: 'locationNode',
  power: 'powerNode',
  faction: 'factionNode',
  bestiary: 'bestiaryNode',
  flora: 'floraNode',
  artifact: 'artifactNode',
} as const;

export type EntityKind = keyof typeof WIKI_CARD_TYPES;
export type EntityNodeType = (typeof WIKI_CARD_TYPES)[EntityKind];

/** Every card kind a library entry can become. */
export const CARD_TYPE_OF_KIND: Record<string, string> = {
  ...WIKI_CARD_TYPES,
  note: 'noteNode',
  chapter: 'chapterNode',
};

/** The eight kinds that come from the wiki (chapters are not wiki entries). */
export const WIKI_KINDS: ReadonlySet<string> = new Set([...Object.keys(WIKI_CARD_TYPES), 'note']);

export const ENTITY_NODE_TYPES: ReadonlySet<string> = new Set(Object.values(WIKI_CARD_TYPES));

export const NODE_TYPES = [
  ...Object.values(WIKI_CARD_TYPES),
  'noteNode',
  'chapterNode',
  'postItNode',
  'imageNode',
  'youtubeNode',
  'playlistNode',
  'group',
  'default',
] as const;

export type NodeType = (typeof NODE_TYPES)[number];
const NODE_TYPE_SET: ReadonlySet<string> = new Set(NODE_TYPES);

export function isNodeType(value: unknown): value is NodeType {
  return typeof value === 'string' && NODE_TYPE_SET.has(value);
}

/** Card kinds whose data comes from a wiki entry or a chapter. */
export function isCardType(type: string): boolean {
  return ENTITY_NODE_TYPES.has(type) || type === 'noteNode' || type === 'chapterNode';
}

/** Template cards that stand for a character not chosen yet; never refreshed. */
export const BLANK_CHARACTER_ID = '__blueprint_character_blank__';

export interface Size {
  width: number;
  height: number;
}

/** The size a new node is given where it is made with one. */
export const CREATED_SIZE = {
  preview: { width: 248, height: 226 },
  postIt: { width: 180, height: 140 },
  image: { width: 220, height: 160 },
  youtube: { width: 320, height: 200 },
  group: { width: 400, height: 280 },
} as const;

/**
 * The size assumed for a node that has not been measured or sized: enough for
 * the frame-membership test to treat a fresh card roughly as it will appear.
 */
export function assumedSize(type: string | undefined): Size {
  if (type === 'group') return { width: 400, height: 280 };
  if (type !== undefined && ENTITY_NODE_TYPES.has(type)) return { width: 280, height: 220 };
  switch (type) {
    case 'chapterNode':
      return { width: 248, height: 226 };
    case 'noteNode':
      return { width: 280, height: 200 };
    case 'postItNode':
      return { width: 180, height: 140 };
    case 'imageNode':
      return { width: 220, height: 160 };
    case 'youtubeNode':
      return { width: 320, height: 200 };
    default:
      return { width: 220, height: 120 };
  }
}

/** The smallest size each resizable kind can be dragged down to. */
export const MIN_SIZE: Partial<Record<NodeType, Size>> = {
  group: { width: 200, height: 120 },
  noteNode: { width: 200, height: 182 },
  chapterNode: { width: 200, height: 182 },
  postItNode: { width: 140, height: 140 },
  imageNode: { width: 100, height: 100 },
  youtubeNode: { width: 280, height: 180 },
};

/** The frame's own drag handle: a frame moves only when held by its header or body. */
export const GROUP_DRAG_HANDLE = '.group-drag-handle';
