// The board's save queue against a stand-in cloud: a save lands only on the
// version it was made from, crossed saves are joined card by card and the
// writer is asked only about cards both changed, a failed save is kept and
// retried, leaving sends everything under the leaving writer's session, and
// pictures go only after a committed row no longer names them.
import { createClient } from '@supabase/supabase-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { boardDrafts, setDraftStorage } from './boardDrafts';
import { flushBlueprintSaves, resetBlueprint } from './index';
import { normaliseBoard } from './model/normalise';
import { toStoredBoard } from './model/stored';
import { NO_ASIDE, type BoardEdge, type BoardNode } from './model/types';
import { removeNodesBySourceId } from './removeNodes';
import {
  adoptRow,
  canonicalBoard,
  flushBoardSave,
  pendingBoardSave,
  resetBoardSaves,
  scheduleBoardSave,
  settleConflict,
  useBoardSaves,
  type PendingSave,
} from './saveQueue';
import { CLOUD_URL, fakeCloud, type FakeCloud } from './testing/fakeCloud';
import { ENGLISH_TEXTS } from './model/types';
import { memoryStorage } from '../../foundation/edits/testing/memoryStorage';

const S0 = '2026-03-01T10:00:00.000Z';
const S1 = '2026-03-01T10:00:05.000Z';
const PROJECT = 'p1';
const PICTURE = `${CLOUD_URL}/storage/v1/object/public/blueprint_assets/blueprint/${PROJECT}/img-1.png`;

const note = (id: string, text: string, x = 0): BoardNode => ({
  id,
  type: 'postItNode',
  position: { x, y: 0 },
  data: { title: '', text },
});
const image: BoardNode = {
  id: 'img',
  type: 'imageNode',
  position: { x: 0, y: 300 },
  data: { imageUrl: PICTURE },
};
const link: BoardEdge = { id: 'e', source: 'a', target: 'b' };

function storedRow(nodes: BoardNode[], edges: BoardEdge[], stamp = S0) {
  const board = toStoredBoard(nodes, edges, NO_ASIDE);
  return {
    id: 'row',
    project_id: PROJECT,
    nodes: board.nodes,
    edges: board.edges,
    updated_at: stamp,
  };
}

/** A board opened in this window: the row, and the queue standing on its version. */
function opened(nodes: BoardNode[], edges: BoardEdge[] = []): FakeCloud {
  const cloud = fakeCloud({ blueprint_canvas: [storedRow(nodes, edges)] });
  const row = cloud.row('blueprint_canvas', { id: 'row' })!;
  adoptRow('row', S0, canonicalBoard(row.nodes, row.edges, ENGLISH_TEXTS));
  return cloud;
}

/** A board as the canvas holds it: read the way the board reads its row. */
function save(
  cloud: FakeCloud,
  nodes: BoardNode[],
  edges: BoardEdge[] = [],
  userId = 'u1',
): PendingSave {
  const stored = toStoredBoard(nodes, edges, NO_ASIDE);
  const board = normaliseBoard(stored.nodes, stored.edges, ENGLISH_TEXTS);
  return { cloud: cloud.client, projectId: PROJECT, rowId: 'row', userId, ...board };
}

/** What another window stores meanwhile. */
function storedElsewhere(cloud: FakeCloud, nodes: BoardNode[], edges: BoardEdge[] = []) {
  Object.assign(cloud.row('blueprint_canvas', { id: 'row' })!, storedRow(nodes, edges, S1));
}

const storedTexts = (cloud: FakeCloud) =>
  Object.fromEntries(
    (
      cloud.row('blueprint_canvas', { id: 'row' })!.nodes as {
        id: string;
        data: { text?: string };
      }[]
    ).map((n) => [n.id, n.data.text]),
  );

beforeEach(() => setDraftStorage(memoryStorage()));
afterEach(() => {
  resetBoardSaves();
  vi.useRealTimers();
});

describe('a save that fails', () => {
  const unreachable = createClient('http://127.0.0.1:9', 'unused-key');

  it('stays queued, is reported, and gives way to a newer change', async () => {
    adoptRow('r', S0, null);
    const at = (text: string): PendingSave => ({
      cloud: unreachable,
      projectId: 'p',
      rowId: 'r',
      nodes: [note('n', text)],
      edges: [],
      aside: NO_ASIDE,
    });
    scheduleBoardSave(at('keep me'));
    expect(useBoardSaves.getState().status).toBe('pending');
    expect(await flushBoardSave()).toBe(false);
    expect(useBoardSaves.getState()).toMatchObject({
      status: 'error',
      projectId: 'p',
      savedVersion: 0,
    });
    expect(useBoardSaves.getState().lastError).not.toBe('');
    expect(pendingBoardSave()?.nodes).toEqual([note('n', 'keep me')]);
    scheduleBoardSave(at('newer'));
    expect(pendingBoardSave()?.nodes).toEqual([note('n', 'newer')]);
  });

  it('after a network drop keeps the board and tries again on its own', async () => {
    vi.useFakeTimers();
    const cloud = opened([note('a', 'x')]);
    cloud.failNext('blueprint_canvas', 'PATCH');
    scheduleBoardSave(save(cloud, [note('a', 'dragged', 120)]));
    await vi.advanceTimersByTimeAsync(2000);
    expect(useBoardSaves.getState().status).toBe('error');
    expect(pendingBoardSave()?.nodes[0]?.position.x).toBe(120);
    await vi.advanceTimersByTimeAsync(3000);
    expect(useBoardSaves.getState().status).toBe('idle');
    expect(cloud.row('blueprint_canvas', { id: 'row' })!.nodes).toMatchObject([
      { position: { x: 120 } },
    ]);
  });
});

describe('a save crossed by another window’s', () => {
  it('lands only on the version it was made from and keeps both sides’ changes when they touch different cards', async () => {
    const cloud = opened([note('a', 'one'), note('b', 'two')]);
    storedElsewhere(cloud, [note('a', 'one'), note('b', 'two'), note('c', 'theirs')]);
    scheduleBoardSave(save(cloud, [note('a', 'mine'), note('b', 'two')]));
    expect(await flushBoardSave()).toBe(true);
    expect(storedTexts(cloud)).toEqual({ a: 'mine', b: 'two', c: 'theirs' });
    expect(useBoardSaves.getState()).toMatchObject({
      status: 'idle',
      merged: true,
      conflict: null,
    });
    // The first try was refused by the version check: nothing was overwritten blindly.
    const patches = cloud.log.filter((r) => r.method === 'PATCH');
    expect(patches[0]!.filters).toContainEqual(['updated_at', `eq.${S0}`]);
    expect(patches[1]!.filters).toContainEqual(['updated_at', `eq.${S1}`]);
  });

  it.each([
    ['mine', { a: 'mine', b: 'two', c: 'theirs', d: 'mine too' }],
    ['theirs', { a: 'theirs', b: 'two', c: 'theirs', d: 'mine too' }],
  ] as const)(
    'asks the writer when both changed the same card, and “%s” keeps every other change',
    async (side, expected) => {
      const cloud = opened([note('a', 'one'), note('b', 'two')]);
      storedElsewhere(cloud, [note('a', 'theirs'), note('b', 'two'), note('c', 'theirs')]);
      scheduleBoardSave(save(cloud, [note('a', 'mine'), note('b', 'two'), note('d', 'mine too')]));
      expect(await flushBoardSave()).toBe(false);
      expect(useBoardSaves.getState().status).toBe('conflict');
      expect(useBoardSaves.getState().conflict?.clashes.map((c) => c.id)).toEqual(['a']);
      // Nothing is written while the question is open, whatever the writer does meanwhile.
      expect(storedTexts(cloud)).toEqual({ a: 'theirs', b: 'two', c: 'theirs' });
      expect(await flushBoardSave()).toBe(false);
      expect(storedTexts(cloud)).toEqual({ a: 'theirs', b: 'two', c: 'theirs' });
      expect(await settleConflict('row', side)).toBe(true);
      expect(storedTexts(cloud)).toEqual(expected);
      expect(useBoardSaves.getState().conflict).toBeNull();
    },
  );

  it('never brings back a card the other window removed, nor a connection to it', async () => {
    const cloud = opened([note('a', 'one'), note('b', 'two')], [link]);
    storedElsewhere(cloud, [note('a', 'one')]);
    scheduleBoardSave(save(cloud, [note('a', 'moved', 50), note('b', 'two')], [link]));
    expect(await flushBoardSave()).toBe(true);
    const row = cloud.row('blueprint_canvas', { id: 'row' })!;
    expect(storedTexts(cloud)).toEqual({ a: 'moved' });
    expect((row.nodes as BoardNode[])[0]!.position.x).toBe(50);
    expect(row.edges).toEqual([]);
  });
});

describe('leaving', () => {
  it('sends a failed save waiting to retry under the leaving writer, and clears its copy once confirmed', async () => {
    const cloud = opened([note('a', 'one')]);
    cloud.failNext('blueprint_canvas', 'PATCH');
    scheduleBoardSave(save(cloud, [note('a', 'last words')]));
    expect(await flushBoardSave()).toBe(false);
    expect(boardDrafts().read('u1', PROJECT)).not.toBeNull();
    expect(await flushBlueprintSaves('u1', 2000)).toBe(true);
    resetBlueprint();
    expect(storedTexts(cloud)).toEqual({ a: 'last words' });
    expect(boardDrafts().read('u1', PROJECT)).toBeNull();
  });

  it('keeps what the cloud did not confirm in time in the writer’s copy, and a late answer changes nothing after the reset', async () => {
    const cloud = opened([note('a', 'one')]);
    const release = cloud.holdNext('blueprint_canvas', 'PATCH');
    cloud.failNext('blueprint_canvas', 'PATCH');
    scheduleBoardSave(save(cloud, [note('a', 'unsent')]));
    expect(await flushBlueprintSaves('u1', 50)).toBe(false);
    resetBlueprint();
    release();
    await flushBoardSave();
    expect(pendingBoardSave()).toBeNull();
    expect(useBoardSaves.getState().status).toBe('idle');
    expect(boardDrafts().read('u1', PROJECT)?.value.nodes).toMatchObject([
      { data: { text: 'unsent' } },
    ]);
    expect(boardDrafts().read('u2', PROJECT)).toBeNull();
  });

  it('never sends one writer’s board under another writer’s session', async () => {
    const cloud = opened([note('a', 'one')]);
    scheduleBoardSave(save(cloud, [note('a', 'not yours')], [], 'u1'));
    expect(await flushBlueprintSaves('u2', 500)).toBe(false);
    expect(cloud.log.filter((r) => r.method === 'PATCH')).toEqual([]);
    expect(boardDrafts().read('u1', PROJECT)).not.toBeNull();
  });
});

describe('pictures of removed image cards', () => {
  it('stay in storage until a saved row no longer names them', async () => {
    const cloud = opened([note('a', 'one'), image]);
    cloud.failNext('blueprint_canvas', 'PATCH');
    scheduleBoardSave(save(cloud, [note('a', 'one')]), [PICTURE]);
    expect(await flushBoardSave()).toBe(false);
    expect(cloud.removed).toEqual([]);
    expect(await flushBoardSave()).toBe(true);
    await vi.waitFor(() =>
      expect(cloud.removed).toEqual([`blueprint_assets/blueprint/${PROJECT}/img-1.png`]),
    );
  });

  it('stay when the row that was saved still names them', async () => {
    const cloud = opened([note('a', 'one'), image]);
    // The other window moved the image card: joined, the card stays, and so does its file.
    storedElsewhere(cloud, [note('a', 'one'), { ...image, position: { x: 9, y: 9 } }]);
    scheduleBoardSave(save(cloud, [note('a', 'one')]), [PICTURE]);
    expect(await flushBoardSave()).toBe(false);
    expect(await settleConflict('row', 'theirs')).toBe(true);
    expect(cloud.row('blueprint_canvas', { id: 'row' })!.nodes).toHaveLength(2);
    await new Promise((r) => setTimeout(r, 20));
    expect(cloud.removed).toEqual([]);
  });
});

describe('taking a deleted entry’s cards off the board', () => {
  it('waits for a save already on its way, so the save cannot bring the cards back', async () => {
    const wikiCard: BoardNode = {
      id: 'w',
      type: 'characterNode',
      position: { x: 0, y: 0 },
      data: { wikiId: 'W1', kind: 'character', label: 'Mara' },
    };
    const cloud = opened([note('a', 'one'), wikiCard], [{ id: 'e', source: 'a', target: 'w' }]);
    const release = cloud.holdNext('blueprint_canvas', 'PATCH');
    scheduleBoardSave(
      save(cloud, [note('a', 'edited'), wikiCard], [{ id: 'e', source: 'a', target: 'w' }]),
    );
    const inFlight = flushBoardSave();
    await vi.waitFor(() => expect(cloud.log.some((r) => r.method === 'PATCH')).toBe(true));
    const removal = removeNodesBySourceId(cloud.client, PROJECT, 'W1');
    await new Promise((r) => setTimeout(r, 20));
    release();
    await Promise.all([inFlight, removal]);
    const row = cloud.row('blueprint_canvas', { id: 'row' })!;
    expect(storedTexts(cloud)).toEqual({ a: 'edited' });
    expect(row.edges).toEqual([]);
  });
});
