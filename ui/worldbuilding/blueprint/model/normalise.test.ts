import { describe, expect, it } from 'vitest';
import { normaliseBoard } from './normalise';
import { toStoredBoard } from './stored';
import { ENGLISH_TEXTS } from './types';

const load = (nodes: unknown, edges: unknown = []) => normaliseBoard(nodes, edges, ENGLISH_TEXTS);
const one = (item: Record<string, unknown>) =>
  load([{ id: 'n', position: { x: 0, y: 0 }, ...item }]).nodes[0]!;

describe('reading stored nodes', () => {
  it('lays out nodes without a position on a four-column grid', () => {
    const nodes = load(
      ['a', 'b', 'c', 'd', 'e'].map((id) => ({ id, type: 'default', data: {} })),
    ).nodes;
    expect(nodes.map((n) => n.position)).toEqual([
      { x: 80, y: 80 },
      { x: 260, y: 80 },
      { x: 440, y: 80 },
      { x: 620, y: 80 },
      { x: 80, y: 200 },
    ]);
  });

  it('numbers a node without data by its place among the kept nodes', () => {
    const nodes = load([
      { noId: true },
      { id: 'a', data: {} },
      { id: 'b', data: {} },
      { id: 'c' },
    ]).nodes;
    expect(nodes.find((n) => n.id === 'c')!.data.label).toBe('Node 3');
  });

  it.each([
    [
      'an unknown type',
      { type: 'spaceship', data: { label: 'Kept' } },
      'default',
      { label: 'Kept', kind: 'idea' },
    ],
    ['a missing type', { data: {} }, 'default', { label: 'Idea', kind: 'idea' }],
    [
      'a post-it with markup in its colour',
      { type: 'postItNode', data: { title: 'T', backgroundColor: 'red;background:url(x)' } },
      'postItNode',
      { title: 'T', text: '' },
    ],
    [
      'a post-it with a chosen colour',
      { type: 'postItNode', data: { text: 'x', backgroundColor: '#fce7f3' } },
      'postItNode',
      { title: '', text: 'x', backgroundColor: '#fce7f3' },
    ],
    [
      'an image with a script address',
      { type: 'imageNode', data: { imageUrl: 'javascript:alert(1)' } },
      'imageNode',
      { imageUrl: '' },
    ],
    [
      'an image with a web address',
      { type: 'imageNode', data: { imageUrl: 'https://example.test/a.png' } },
      'imageNode',
      { imageUrl: 'https://example.test/a.png' },
    ],
    [
      'a video id that is not an id',
      { type: 'youtubeNode', data: { videoId: 'abc"><script>' } },
      'youtubeNode',
      { videoId: '' },
    ],
    [
      'a video id',
      { type: 'youtubeNode', data: { videoId: 'dQw4w9WgXcQ' } },
      'youtubeNode',
      { videoId: 'dQw4w9WgXcQ' },
    ],
    [
      'a playlist without a name',
      { type: 'playlistNode', data: { playlistId: 'p', userId: 'u', youtubePlaylistId: 'PL1' } },
      'playlistNode',
      { playlistId: 'p', userId: 'u', name: 'Playlist', youtubePlaylistId: 'PL1' },
    ],
    [
      'a frame with an unsafe fill',
      { type: 'group', data: { label: '', fillColor: 'rgb(1,2,3)"' } },
      'group',
      { label: 'New group' },
    ],
    [
      'a frame with a functional fill',
      { type: 'group', data: { label: 'Act I', fillColor: 'rgba(1, 2, 3, 0.5)' } },
      'group',
      { label: 'Act I', fillColor: 'rgba(1, 2, 3, 0.5)' },
    ],
  ])('%s', (_, item, type, data) => {
    const node = one(item);
    expect(node.type).toBe(type);
    expect(node.data).toEqual(data);
  });

  it('rebuilds wiki card data, taking an old crop field and dropping a foreign text key', () => {
    const node = one({
      type: 'characterNode',
      data: {
        wikiId: 'w1',
        kind: 'location',
        label: '',
        image_pos_x: '140',
        imageUrl: 'data:text/html,<b>',
        labelI18nKey: '<img onerror>',
        extra: 'dropped',
      },
    });
    expect(node.data).toEqual({
      wikiId: 'w1',
      kind: 'character',
      label: 'Untitled',
      imageUrl: null,
      imagePositionYPercent: 100,
    });
  });

  it('keeps only the size and stacking of a stored style', () => {
    const node = one({
      type: 'postItNode',
      data: {},
      style: {
        width: '300',
        height: 1e9,
        zIndex: 3,
        background: 'url(javascript:x)',
        position: 'fixed',
      },
    });
    expect(node.style).toEqual({ width: 300, zIndex: 3 });
  });

  it('gives chapter and note cards without a size the preview size', () => {
    expect(one({ type: 'chapterNode', data: {} }).style).toEqual({ width: 248, height: 226 });
    expect(one({ type: 'noteNode', data: {}, style: { width: 300, height: 400 } }).style).toEqual({
      width: 300,
      height: 400,
    });
  });

  it('gives frames their drag handle and keeps stored flags', () => {
    const frame = one({ type: 'group', data: {}, zIndex: -1, selectable: true, draggable: 'yes' });
    expect(frame).toMatchObject({ dragHandle: '.group-drag-handle', zIndex: -1, selectable: true });
    expect(frame.draggable).toBeUndefined();
  });

  it('puts frames before their contents and drops parents that are missing or not frames, breaking a loop once', () => {
    const { nodes } = load([
      { id: 'a-child', parentNode: 'z-frame', position: { x: 1, y: 1 }, data: {} },
      { id: 'z-frame', type: 'group', position: { x: 0, y: 0 }, data: {} },
      { id: 'orphan', parentNode: 'gone', position: { x: 0, y: 0 }, data: {} },
      { id: 'under-card', parentNode: 'a-child', position: { x: 0, y: 0 }, data: {} },
      { id: 'loop1', type: 'group', parentNode: 'loop2', position: { x: 0, y: 0 }, data: {} },
      { id: 'loop2', type: 'group', parentNode: 'loop1', position: { x: 0, y: 0 }, data: {} },
    ]);
    expect(nodes.map((n) => [n.id, n.parentId])).toEqual([
      ['loop1', undefined],
      ['orphan', undefined],
      ['under-card', undefined],
      ['z-frame', undefined],
      ['a-child', 'z-frame'],
      ['loop2', 'loop1'],
    ]);
  });
});

describe('reading stored connections', () => {
  const nodes = [
    { id: 'a', position: { x: 0, y: 0 }, data: {} },
    { id: 'b', position: { x: 0, y: 0 }, data: {} },
  ];

  it('names a connection without an id by its ends and index, and drops one without a target', () => {
    const { edges } = load(nodes, [
      { id: '', source: 'a', target: '' },
      { source: 'a', target: 'b' },
    ]);
    expect(edges.map((e) => e.id)).toEqual(['e-a-b-1']);
    expect(edges[0]).toMatchObject({
      type: 'smoothstep',
      animated: false,
      style: { stroke: '#cbd5e1', strokeWidth: 2 },
    });
  });

  it('relabels a stored label with its stored colours, refusing unsafe ones', () => {
    const { edges } = load(nodes, [
      {
        id: 'x',
        source: 'a',
        target: 'b',
        animated: true,
        sourceHandle: 'out-right',
        targetHandle: 'in-left" onclick="x',
        label: '  loves  ',
        style: { stroke: '#ff0000', strokeWidth: 2, strokeDasharray: '1' },
        labelBgStyle: { stroke: 'expression(alert(1))' },
        labelStyle: { fill: 'url(#evil)' },
      },
    ]);
    expect(edges[0]).toEqual({
      id: 'x',
      source: 'a',
      target: 'b',
      type: 'smoothstep',
      animated: true,
      sourceHandle: 'out-right',
      style: { stroke: '#ff0000', strokeWidth: 2 },
      label: 'loves',
      labelStyle: { fill: '#334155', fontWeight: 500, fontSize: 12 },
      labelBgStyle: { fill: '#ffffff', fillOpacity: 0.95, stroke: '#cbd5e1', strokeWidth: 1 },
      labelBgPadding: [8, 4],
      labelBgBorderRadius: 4,
    });
  });
});

describe('what cannot be shown is kept, not lost', () => {
  it.each([
    ['nodes that are not a list', { not: 'a list' }, [], 1, 0],
    ['nodes without ids and repeated ids', [{ data: {} }, 7, { id: 'a' }, { id: 'a' }], [], 3, 0],
    [
      'connections to missing nodes',
      [{ id: 'a' }],
      [{ id: 'e', source: 'a', target: 'gone' }],
      0,
      1,
    ],
    [
      'repeated connection ids',
      [{ id: 'a' }],
      [
        { id: 'e', source: 'a', target: 'a' },
        { id: 'e', source: 'a', target: 'a' },
      ],
      0,
      1,
    ],
  ])('%s', (_, nodes, edges, asideNodes, asideEdges) => {
    const board = load(nodes, edges);
    expect(board.aside.nodes).toHaveLength(asideNodes);
    expect(board.aside.edges).toHaveLength(asideEdges);
    const stored = toStoredBoard(board.nodes, board.edges, board.aside);
    for (const item of board.aside.nodes) expect(stored.nodes).toContainEqual(item);
    for (const item of board.aside.edges) expect(stored.edges).toContainEqual(item);
  });

  it('reads a ten-megabyte board and writes back every node', () => {
    const big = 'x'.repeat(10 * 1024 * 1024);
    const stored = [
      { id: 'huge', type: 'postItNode', position: { x: 0, y: 0 }, data: { text: big } },
      ...Array.from({ length: 2000 }, (_, i) => ({
        id: `n${i}`,
        type: 'default',
        position: { x: i, y: 0 },
        data: { label: `L${i}` },
      })),
    ];
    const board = load(stored);
    expect(board.nodes).toHaveLength(2001);
    expect(board.nodes.find((n) => n.id === 'huge')!.data.text).toHaveLength(big.length);
    expect(toStoredBoard(board.nodes, board.edges, board.aside).nodes).toHaveLength(2001);
  });

  it('reads a row whose lists are missing as an empty board', () => {
    expect(load(null, undefined)).toEqual({
      nodes: [],
      edges: [],
      aside: { nodes: [], edges: [] },
    });
  });
});

describe('the stored form', () => {
  it('round-trips through the reader without change and leaves canvas state behind', () => {
    const stored = {
      nodes: [
        {
          id: 'f',
          type: 'group',
          position: { x: 10, y: 20 },
          data: { label: 'Act' },
          style: { width: 400, height: 280 },
          zIndex: -1,
          selectable: true,
          draggable: true,
          dragHandle: '.group-drag-handle',
        },
        {
          id: 'p',
          type: 'postItNode',
          position: { x: 5, y: 6 },
          data: { title: 'a', text: 'b' },
          style: { width: 180, height: 140 },
          parentNode: 'f',
          width: 190,
          height: 150,
        },
      ],
      edges: [
        {
          id: 'e',
          source: 'f',
          target: 'p',
          type: 'smoothstep',
          animated: false,
          style: { stroke: '#cbd5e1', strokeWidth: 2 },
        },
      ],
    };
    const board = load(stored.nodes, stored.edges);
    const selected = board.nodes.map((n) => ({
      ...n,
      selected: true,
      dragging: false,
      measured: { width: 1, height: 1 },
    }));
    expect(toStoredBoard(selected, board.edges, board.aside)).toEqual(stored);
  });
});
