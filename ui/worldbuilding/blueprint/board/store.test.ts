// Which changes of an open board are saved. The cloud is never reached here:
// the queue only holds the save, and each test empties it again.
import { createClient } from '@supabase/supabase-js';
import { EdgeChangeset, NodeChangeset } from '@xyflow/react';
import { afterEach, describe, expect, it } from 'vitest';
import { ENGLISH_TEXTS, type BoardNode } from '../model/types';
import { pendingBoardSave, resetBoardSaves } from '../saveQueue';
import { createBoardStore } from './store';

const cloud = createClient('http://127.0.0.1:9', 'unused-key');

function openBoard(readOnly = false) {
  let n = 0;
  const store = createBoardStore({ cloud, texts: () => ENGLISH_TEXTS, uuid: () => `new-${++n}` });
  const nodes: BoardNode[] = [
    {
      id: 'f',
      type: 'group',
      position: { x: 0, y: 0 },
      data: { label: 'F' },
      style: { width: 400, height: 300 },
    },
    {
      id: 'a',
      type: 'postItNode',
      position: { x: 10, y: 10 },
      data: { title: '', text: '' },
      parentId: 'f',
    },
    {
      id: 'b',
      type: 'default',
      position: { x: 900, y: 900 },
      data: { label: 'Idea', kind: 'idea' },
    },
  ];
  store.setState({
    status: 'ready',
    projectId: 'p',
    rowId: 'row',
    readOnly,
    nodes,
    edges: [{ id: 'e', source: 'a', target: 'b' }],
  });
  return store;
}

afterEach(() => resetBoardSaves());

describe('saving an open board', () => {
  it('does not save what the canvas does on its own: measuring and selecting', () => {
    const store = openBoard();
    store.getState().nodesChanged(
      new NodeChangeset<BoardNode>([
        { id: 'a', type: 'dimensions', dimensions: { width: 180, height: 140 } },
        { id: 'b', type: 'select', selected: true },
      ]),
    );
    store.getState().edgesChanged(new EdgeChangeset([{ id: 'e', type: 'select', selected: true }]));
    expect(store.getState().nodes.find((n) => n.id === 'b')?.selected).toBe(true);
    expect(pendingBoardSave()).toBeNull();
  });

  it('saves the first real edit after opening', () => {
    const store = openBoard();
    store
      .getState()
      .nodesChanged(
        new NodeChangeset<BoardNode>([{ id: 'b', type: 'position', position: { x: 5, y: 6 } }]),
      );
    expect(pendingBoardSave()?.nodes.find((n) => n.id === 'b')?.position).toEqual({ x: 5, y: 6 });
    expect(pendingBoardSave()?.rowId).toBe('row');
  });

  it('takes connections with a removed card, and saves that', () => {
    const store = openBoard();
    store.getState().nodesChanged(new NodeChangeset<BoardNode>([{ id: 'b', type: 'remove' }]));
    expect(store.getState().edges).toEqual([]);
    expect(pendingBoardSave()?.edges).toEqual([]);
  });

  it('does not save again what another screen already removed from the stored board', () => {
    const store = openBoard();
    store.setState({
      nodes: store
        .getState()
        .nodes.map((n) => (n.id === 'b' ? { ...n, data: { ...n.data, wikiId: 'W' } } : n)),
    });
    store.getState().removedElsewhere('W');
    expect(store.getState().nodes.map((n) => n.id)).toEqual(['f', 'a']);
    expect(store.getState().edges).toEqual([]);
    expect(pendingBoardSave()).toBeNull();
  });

  it('changes nothing and saves nothing for a reader', () => {
    const store = openBoard(true);
    const before = store.getState().nodes;
    store.getState().nodesChanged(new NodeChangeset<BoardNode>([{ id: 'b', type: 'remove' }]));
    store.getState().updateData('a', { text: 'x' });
    store.getState().connect({ source: 'a', target: 'b', sourceHandle: null, targetHandle: null });
    store.getState().setPending({
      mode: 'template',
      id: 'template-mystery',
      type: 'template',
      data: { templateId: 'mystery' },
    });
    expect(store.getState().nodes).toBe(before);
    expect(store.getState().edges).toHaveLength(1);
    expect(store.getState().pending).toBeNull();
    expect(pendingBoardSave()).toBeNull();
  });
});

describe('deleting a frame with the key', () => {
  // The frame holds card a, linked to b outside; the frame itself is linked to b too.
  const links = [
    { id: 'e', source: 'a', target: 'b' },
    { id: 'fe', source: 'f', target: 'b' },
  ];

  /** Backspace on the frame: the canvas offers the frame, its card and all their connections. */
  function pressDelete(store: ReturnType<typeof openBoard>) {
    const { nodes, edges } = store.getState();
    const allowed = store.getState().beforeDelete(
      nodes.filter((n) => n.id !== 'b'),
      edges,
    );
    // What the canvas then removes is exactly what it was allowed to.
    store
      .getState()
      .nodesChanged(
        new NodeChangeset(allowed.nodes.map((n) => ({ id: n.id, type: 'remove' as const }))),
      );
    store
      .getState()
      .edgesChanged(
        new EdgeChangeset(allowed.edges.map((e) => ({ id: e.id, type: 'remove' as const }))),
      );
  }

  it.each([
    ['cancel', ['f', 'a', 'b'], ['e', 'fe']],
    ['frameOnly', ['a', 'b'], ['e']],
    ['withContents', ['b'], []],
  ] as const)(
    'keeps every connection until the writer answers, then “%s” decides',
    (choice, nodes, edges) => {
      const store = openBoard();
      store.setState({ edges: links });
      pressDelete(store);
      expect(store.getState().frameDelete).toEqual({ frameId: 'f' });
      expect(store.getState().edges.map((e) => e.id)).toEqual(['e', 'fe']);
      store.getState().resolveFrameDelete(choice);
      expect(store.getState().nodes.map((n) => n.id)).toEqual(nodes);
      expect(store.getState().edges.map((e) => e.id)).toEqual(edges);
    },
  );

  it('lets other selected nodes go at once, and a child keeps its place when only the frame goes', () => {
    const store = openBoard();
    const { nodes } = store.getState();
    const allowed = store.getState().beforeDelete(
      nodes.filter((n) => n.id !== 'a'),
      [],
    );
    expect(allowed.nodes.map((n) => n.id)).toEqual(['b']);
    store.getState().resolveFrameDelete('frameOnly');
    expect(store.getState().nodes.find((n) => n.id === 'a')).toMatchObject({
      position: { x: 10, y: 10 },
    });
    expect(store.getState().nodes.find((n) => n.id === 'a')?.parentId).toBeUndefined();
  });
});

describe('the context menu', () => {
  it('puts a new post-it into the frame under the click', () => {
    const store = openBoard();
    store.getState().openMenu({ x: 0, y: 0 }, { x: 50, y: 60 });
    store.getState().addFromMenu('note');
    expect(store.getState().nodes.find((n) => n.id === 'new-1')).toMatchObject({
      type: 'postItNode',
      parentId: 'f',
      style: { width: 180, height: 140 },
    });
    expect(store.getState().menu).toBeNull();
  });
});
