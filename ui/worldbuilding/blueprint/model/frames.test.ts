import { describe, expect, it } from 'vitest';
import { applyFrameMembership, deleteFrame, overlaps, sizeOf } from './frames';
import type { BoardEdge, BoardNode } from './types';

const frame = (id: string, x: number, y: number, width: number, height: number): BoardNode => ({
  id,
  type: 'group',
  position: { x, y },
  data: { label: id },
  style: { width, height },
});
const postIt = (id: string, x: number, y: number, parentId?: string): BoardNode => ({
  id,
  type: 'postItNode',
  position: { x, y },
  data: {},
  ...(parentId ? { parentId } : {}),
});
const place = (nodes: BoardNode[], id: string) => {
  const byId = new Map(applyFrameMembership(nodes, id).map((n) => [n.id, n]));
  const n = byId.get(id)!;
  return { parent: n.parentId, position: n.position, extent: n.extent };
};

describe('sizes for the membership test', () => {
  it.each([
    [
      'own width and height first',
      { width: 10, height: 20, style: { width: 30, height: 40 } },
      'postItNode',
      [10, 20],
    ],
    [
      'then the style, numeric text read',
      { style: { width: '30', height: 40 } },
      'postItNode',
      [30, 40],
    ],
    ['then the kind: post-it', {}, 'postItNode', [180, 140]],
    ['then the kind: wiki card', {}, 'characterNode', [280, 220]],
    ['then the kind: chapter', {}, 'chapterNode', [248, 226]],
    ['then the kind: note', {}, 'noteNode', [280, 200]],
    ['then the kind: video', {}, 'youtubeNode', [320, 200]],
    ['then the kind: anything else', {}, 'playlistNode', [220, 120]],
  ])('%s', (_, extra, type, [width, height]) => {
    expect(sizeOf({ id: 'n', type, position: { x: 0, y: 0 }, data: {}, ...extra })).toEqual({
      width,
      height,
    });
  });
});

describe('overlap', () => {
  it.each([
    [{ x: 0, y: 0, width: 10, height: 10 }, { x: 5, y: 5, width: 10, height: 10 }, true],
    [{ x: 0, y: 0, width: 10, height: 10 }, { x: 10, y: 0, width: 10, height: 10 }, false],
    [{ x: 0, y: 0, width: 10, height: 10 }, { x: 0, y: 10, width: 10, height: 10 }, false],
    [{ x: 0, y: 0, width: 10, height: 10 }, { x: 9.5, y: 9.5, width: 1, height: 1 }, true],
  ])('%o and %o: %s', (a, b, expected) => {
    expect(overlaps(a, b)).toBe(expected);
    expect(overlaps(b, a)).toBe(expected);
  });
});

describe('frame membership on drop', () => {
  const big = frame('big', 0, 0, 1000, 1000);
  const small = frame('small', 100, 100, 300, 300);

  it.each([
    [
      'joins the smaller of two overlapping frames, relative to it',
      [big, small, postIt('p', 150, 160)],
      { parent: 'small', position: { x: 50, y: 60 }, extent: undefined },
    ],
    [
      'joins the only frame it overlaps',
      [big, postIt('p', 500, 600)],
      { parent: 'big', position: { x: 500, y: 600 }, extent: undefined },
    ],
    [
      'stays out of a frame it only touches',
      [frame('f', 0, 0, 100, 100), postIt('p', 100, 0)],
      { parent: undefined, position: { x: 100, y: 0 }, extent: undefined },
    ],
    [
      'leaves a frame it no longer overlaps, keeping its place on screen',
      [frame('f', 50, 50, 100, 100), postIt('p', 500, 10, 'f')],
      { parent: undefined, position: { x: 550, y: 60 }, extent: undefined },
    ],
    [
      'moves from a frame to a smaller one inside, keeping its place',
      [big, small, postIt('p', 150, 160, 'big')],
      { parent: 'small', position: { x: 50, y: 60 }, extent: undefined },
    ],
    [
      'loses the confinement of a template frame',
      [big, { ...postIt('p', 10, 10, 'big'), extent: 'parent' as const }],
      { parent: 'big', position: { x: 10, y: 10 }, extent: undefined },
    ],
  ])('%s', (_, nodes, expected) => {
    expect(place(nodes, 'p')).toEqual(expected);
  });

  it('never puts a frame into a frame', () => {
    const nodes = [big, small];
    expect(applyFrameMembership(nodes, 'small')).toBe(nodes);
  });

  it('returns the same list when nothing changes', () => {
    const nodes = [big, postIt('p', 10, 10, 'big')];
    expect(applyFrameMembership(nodes, 'p')).toBe(nodes);
  });

  it('sorts the new child after its frame', () => {
    const nodes = [postIt('a', 10, 10), frame('z', 0, 0, 400, 400)];
    expect(applyFrameMembership(nodes, 'a').map((n) => n.id)).toEqual(['z', 'a']);
  });
});

describe('deleting a frame', () => {
  const nodes: BoardNode[] = [
    frame('f', 100, 200, 400, 400),
    postIt('inside', 10, 20, 'f'),
    {
      id: 'pic',
      type: 'imageNode',
      position: { x: 50, y: 50 },
      data: { imageUrl: 'u' },
      parentId: 'f',
    },
    postIt('outside', 900, 900),
  ];
  const edges: BoardEdge[] = [
    { id: 'frame-out', source: 'f', target: 'outside' },
    { id: 'in-out', source: 'inside', target: 'outside' },
    { id: 'pic-in', source: 'pic', target: 'inside' },
  ];

  it('cancel changes nothing', () => {
    const result = deleteFrame(nodes, edges, 'f', 'cancel');
    expect(result.nodes).toBe(nodes);
    expect(result.edges).toBe(edges);
    expect(result.removedNodes).toEqual([]);
  });

  it('removing the frame only frees its children where they stood and keeps their connections', () => {
    const result = deleteFrame(nodes, edges, 'f', 'frameOnly');
    expect(result.nodes.map((n) => [n.id, n.parentId, n.position])).toEqual([
      ['inside', undefined, { x: 110, y: 220 }],
      ['outside', undefined, { x: 900, y: 900 }],
      ['pic', undefined, { x: 150, y: 250 }],
    ]);
    expect(result.edges.map((e) => e.id)).toEqual(['in-out', 'pic-in']);
    expect(result.removedNodes.map((n) => n.id)).toEqual(['f']);
  });

  it('removing with contents takes everything nested and every connection touching it', () => {
    const result = deleteFrame(nodes, edges, 'f', 'withContents');
    expect(result.nodes.map((n) => n.id)).toEqual(['outside']);
    expect(result.edges).toEqual([]);
    expect(result.removedNodes.map((n) => n.id).sort()).toEqual(['f', 'inside', 'pic']);
  });
});
