/**
 * The five ready-made layouts. Each is a set of blank character cards joined
 * top to bottom, placed inside a frame of its own. The coordinates are the
 * cards' top-left corners before the frame's padding is added.
 */
import { BLANK_CHARACTER_ID } from './kinds';
import type { BoardData, HandleId } from './types';

export interface TemplateNode {
  id: string;
  position: { x: number; y: number };
  data: BoardData;
}

export interface TemplateEdge {
  id: string;
  source: string;
  target: string;
  sourceHandle: HandleId;
  targetHandle: HandleId;
}

export interface Template {
  id: string;
  nameKey: string;
  /** The frame's name; the same in both languages. */
  frameLabel: string;
  edgeColor: string;
  nodes: TemplateNode[];
  edges: TemplateEdge[];
}

export const TEMPLATE_EDGE_COLOR = '#000000';
export const CARD_BOX = { width: 280, height: 220 } as const;

function blankCard(labelI18nKey = 'wiki.blueprint.template_character_blank'): BoardData {
  return {
    wikiId: BLANK_CHARACTER_ID,
    kind: 'character',
    label: '',
    labelI18nKey,
    subtitle: '',
    imageUrl: null,
  };
}

type Link = 'A' | 'B';
/** Both links leave the bottom of the upper card and enter the top of the lower one. */
const LINKS: Record<Link, [HandleId, HandleId]> = {
  A: ['out-bottom', 'in-top'],
  B: ['in-bottom', 'out-top'],
};

/** The x of the four middle cards of the larger trees: centred under each pair of eight. */
const c = (f: number) => 560 * f + 140;
const range = (n: number) => Array.from({ length: n }, (_, i) => i);

function build(
  id: string,
  nameKey: string,
  frameLabel: string,
  nodePrefix: string,
  edgePrefix: string,
  cards: [string, number, number][],
  links: [string, string, Link][],
): Template {
  return {
    id,
    nameKey,
    frameLabel,
    edgeColor: TEMPLATE_EDGE_COLOR,
    nodes: cards.map(([name, x, y]) => ({
      id: nodePrefix + name,
      position: { x, y },
      data: blankCard(),
    })),
    edges: links.map(([from, to, link]) => ({
      id: `${edgePrefix}${from}-${to}`,
      source: nodePrefix + from,
      target: nodePrefix + to,
      sourceHandle: LINKS[link][0],
      targetHandle: LINKS[link][1],
    })),
  };
}

const familyTreeThree = build(
  'familyTreeThreePlants',
  'wiki.blueprint.template_family_tree_three',
  'Ejemplo Árbol 3 plantas',
  'temp-ft-',
  'temp-e-',
  [
    ['t1', 0, 0],
    ['t2', 280, 0],
    ['t3', 560, 0],
    ['t4', 840, 0],
    ['m1', 140, 300],
    ['m2', 700, 300],
    ['b1', 420, 600],
  ],
  [
    ['t1', 'm1', 'A'],
    ['t2', 'm1', 'B'],
    ['t3', 'm2', 'A'],
    ['t4', 'm2', 'B'],
    ['m1', 'b1', 'A'],
    ['m2', 'b1', 'B'],
  ],
);

const familyTreeFour = build(
  'familyTreeFourPlants',
  'wiki.blueprint.template_family_tree_four',
  'Ejemplo Árbol 4 plantas',
  'temp-ft4-',
  'temp-ft4-e-',
  [
    ...range(8).map((n): [string, number, number] => [`t${n}`, 280 * n, 0]),
    ...range(4).map((n): [string, number, number] => [`m${n}`, c(n), 300]),
    ['l0', 420, 600],
    ['l1', 1540, 600],
    ['r0', 980, 900],
  ],
  [
    ...range(4).flatMap((f): [string, string, Link][] => [
      [`t${2 * f}`, `m${f}`, 'A'],
      [`t${2 * f + 1}`, `m${f}`, 'B'],
    ]),
    ...range(2).flatMap((f): [string, string, Link][] => [
      [`m${2 * f}`, `l${f}`, 'A'],
      [`m${2 * f + 1}`, `l${f}`, 'B'],
    ]),
    ['l0', 'r0', 'A'],
    ['l1', 'r0', 'B'],
  ],
);

const monarchyThree = build(
  'monarchyThreePlants',
  'wiki.blueprint.template_monarchy_three',
  'Ejemplo Monarquía 3 plantas',
  'temp-mon3-',
  'temp-mon3-e-',
  [
    ['r0', 420, 0],
    ['l0', 140, 300],
    ['l1', 700, 300],
    ['b0', 0, 600],
    ['b1', 280, 600],
    ['b2', 560, 600],
    ['b3', 840, 600],
  ],
  [
    ['r0', 'l0', 'A'],
    ['r0', 'l1', 'B'],
    ['l0', 'b0', 'A'],
    ['l0', 'b1', 'B'],
    ['l1', 'b2', 'A'],
    ['l1', 'b3', 'B'],
  ],
);

const monarchyFour = build(
  'monarchyFourPlants',
  'wiki.blueprint.template_monarchy_four',
  'Ejemplo Monarquía 4 plantas',
  'temp-mon4-',
  'temp-mon4-e-',
  [
    ['r0', 980, 0],
    ['l0', 420, 300],
    ['l1', 1540, 300],
    ...range(4).map((n): [string, number, number] => [`m${n}`, c(n), 600]),
    ...range(8).map((n): [string, number, number] => [`b${n}`, 280 * n, 900]),
  ],
  [
    ['r0', 'l0', 'A'],
    ['r0', 'l1', 'B'],
    ...range(2).flatMap((f): [string, string, Link][] => [
      [`l${f}`, `m${2 * f}`, 'A'],
      [`l${f}`, `m${2 * f + 1}`, 'B'],
    ]),
    ...range(4).flatMap((f): [string, string, Link][] => [
      [`m${f}`, `b${2 * f}`, 'A'],
      [`m${f}`, `b${2 * f + 1}`, 'B'],
    ]),
  ],
);

/**
 * The points a spoke of the mystery web uses, from the direction of the outer
 * card seen from the hub: vertical when it is at least as far up or down as
 * sideways, else horizontal.
 */
export function spokeHandles(dx: number, dy: number): [HandleId, HandleId] {
  if (Math.abs(dy) >= Math.abs(dx))
    return dy < 0 ? ['out-top', 'in-bottom'] : ['out-bottom', 'in-top'];
  return dx < 0 ? ['out-left', 'in-right'] : ['out-right', 'in-left'];
}

function mystery(): Template {
  const nodes: TemplateNode[] = [
    {
      id: 'temp-myst-c',
      position: { x: 0, y: 0 },
      data: blankCard('wiki.blueprint.template_mystery_hub'),
    },
  ];
  const edges: TemplateEdge[] = [];
  for (const a of range(8)) {
    const angle = ((-90 + a * 45) * Math.PI) / 180;
    const x = 400 * Math.cos(angle);
    const y = 400 * Math.sin(angle);
    nodes.push({ id: `temp-myst-o${a}`, position: { x, y }, data: blankCard() });
    const [sourceHandle, targetHandle] = spokeHandles(x, y);
    edges.push({
      id: `temp-myst-e-c-o${a}`,
      source: 'temp-myst-c',
      target: `temp-myst-o${a}`,
      sourceHandle,
      targetHandle,
    });
  }
  return {
    id: 'mystery',
    nameKey: 'wiki.blueprint.template_mystery',
    frameLabel: 'Ejemplo Misterio',
    edgeColor: '#7f0a0a',
    nodes,
    edges,
  };
}

export const TEMPLATES: readonly Template[] = [
  familyTreeThree,
  familyTreeFour,
  monarchyThree,
  monarchyFour,
  mystery(),
];

export const TEMPLATE_GROUPS = [
  {
    key: 'familyTree',
    nameKey: 'wiki.blueprint.template_group_family_tree',
    templates: ['familyTreeThreePlants', 'familyTreeFourPlants'],
  },
  {
    key: 'monarchy',
    nameKey: 'wiki.blueprint.template_group_monarchy',
    templates: ['monarchyThreePlants', 'monarchyFourPlants'],
  },
  {
    key: 'investigation',
    nameKey: 'wiki.blueprint.template_group_investigation',
    templates: ['mystery'],
  },
] as const;

export function templateById(id: unknown): Template | undefined {
  return TEMPLATES.find((t) => t.id === id);
}

/** Padding between the frame's edge and the cards: room for the header above. */
export const FRAME_PADDING = { left: 56, top: 80, right: 5, bottom: 32 } as const;

export interface FrameBox {
  minX: number;
  minY: number;
  width: number;
  height: number;
}

export function frameBox(template: Template): FrameBox {
  const xs = template.nodes.map((n) => n.position.x);
  const ys = template.nodes.map((n) => n.position.y);
  const minX = Math.min(...xs);
  const minY = Math.min(...ys);
  const maxX = Math.max(...xs) + CARD_BOX.width;
  const maxY = Math.max(...ys) + CARD_BOX.height;
  return {
    minX,
    minY,
    width: maxX - minX + FRAME_PADDING.left + FRAME_PADDING.right,
    height: maxY - minY + FRAME_PADDING.top + FRAME_PADDING.bottom,
  };
}
