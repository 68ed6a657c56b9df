// A plot board of 500 nodes (20 frames, and 480 wiki, chapter and post-it
// cards, half of them inside the frames) with 800 connections, built from a
// fixed seed so every run measures the same board. Stored in the form the
// board writes to its row.

/** A small seeded generator (mulberry32): the same board on every run. */
function random(seed: number): () => number {
  let a = seed >>> 0;
  return () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const HANDLES = [
  'in-top',
  'out-top',
  'in-bottom',
  'out-bottom',
  'in-left',
  'out-left',
  'in-right',
  'out-right',
];
const WORDS = 'harbour lantern tide ledger smuggler quay rope salt storm gull rumour debt'.split(
  ' ',
);

export interface BenchBoard {
  nodes: Record<string, unknown>[];
  edges: Record<string, unknown>[];
  /** A loose card near the middle of the board, dragged in the measurements. */
  dragId: string;
}

export function plotBoard(seed = 7): BenchBoard {
  const rnd = random(seed);
  const words = (n: number) =>
    Array.from({ length: n }, () => WORDS[Math.floor(rnd() * WORDS.length)]).join(' ');
  const nodes: Record<string, unknown>[] = [];
  const cards: string[] = [];
  for (let f = 0; f < 20; f += 1) {
    nodes.push({
      id: `frame-${f}`,
      type: 'group',
      position: { x: (f % 5) * 1000, y: Math.floor(f / 5) * 800 },
      data: { label: `Act ${f + 1}` },
      style: { width: 900, height: 700 },
      zIndex: -1,
      selectable: true,
      draggable: true,
      dragHandle: '.group-drag-handle',
    });
  }
  for (let i = 0; i < 480; i += 1) {
    const kind = i % 3;
    const inside = i < 240;
    const id = `card-${i}`;
    cards.push(id);
    const position = inside
      ? { x: 40 + ((i % 12) % 4) * 210, y: 60 + Math.floor((i % 12) / 4) * 210 }
      : { x: ((i - 240) % 20) * 260, y: 3400 + Math.floor((i - 240) / 20) * 300 };
    const node: Record<string, unknown> = { id, position };
    if (inside) node.parentNode = `frame-${Math.floor(i / 12)}`;
    if (kind === 0) {
      node.type = 'characterNode';
      node.data = {
        wikiId: `w-${i}`,
        kind: 'character',
        label: `Character ${i}`,
        subtitle: words(2),
        imageUrl: null,
      };
    } else if (kind === 1) {
      node.type = 'chapterNode';
      node.data = {
        wikiId: `c-${i}`,
        kind: 'chapter',
        label: `Chapter ${i}`,
        subtitle: `#${i}`,
        previewText: words(60),
      };
      node.style = { width: 248, height: 226 };
    } else {
      node.type = 'postItNode';
      node.data = { title: words(2), text: words(20) };
      node.style = { width: 180, height: 140 };
    }
    nodes.push(node);
  }
  const edges: Record<string, unknown>[] = [];
  for (let e = 0; e < 800; e += 1) {
    const source = cards[Math.floor(rnd() * cards.length)]!;
    let target = cards[Math.floor(rnd() * cards.length)]!;
    if (target === source) target = cards[(cards.indexOf(source) + 1) % cards.length]!;
    const edge: Record<string, unknown> = {
      id: `edge-${e}`,
      source,
      target,
      sourceHandle: HANDLES[Math.floor(rnd() * 8)],
      targetHandle: HANDLES[Math.floor(rnd() * 8)],
      type: 'smoothstep',
      animated: false,
      style: { stroke: '#cbd5e1', strokeWidth: 2 },
    };
    if (e % 4 === 0) {
      Object.assign(edge, {
        label: words(2),
        labelStyle: { fill: '#334155', fontWeight: 500, fontSize: 12 },
        labelBgStyle: { fill: '#ffffff', fillOpacity: 0.95, stroke: '#cbd5e1', strokeWidth: 1 },
        labelBgPadding: [8, 4],
        labelBgBorderRadius: 4,
      });
    }
    edges.push(edge);
  }
  return { nodes, edges, dragId: 'card-250' };
}
