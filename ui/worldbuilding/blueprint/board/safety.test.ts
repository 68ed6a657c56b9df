// An open board against a stand-in cloud: the card refresh never undoes what
// the writer did meanwhile, a refresh that could not read everything does not
// count as done, removed pictures wait for the saved row, and a board the
// cloud never confirmed is offered back to its writer, and only to them.
import { NodeChangeset } from '@xyflow/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { boardDrafts, setDraftStorage } from '../boardDrafts';
import { toStoredBoard } from '../model/stored';
import { ENGLISH_TEXTS, NO_ASIDE, type BoardNode } from '../model/types';
import { flushBoardSave, pendingBoardSave, resetBoardSaves, useBoardSaves } from '../saveQueue';
import { CLOUD_URL, fakeCloud, type FakeCloud } from '../testing/fakeCloud';
import { createBoardStore } from './store';
import { memoryStorage } from '../../../foundation/edits/testing/memoryStorage';

const PROJECT = 'p1';
const T0 = '2026-03-01T10:00:00.000Z';
const T1 = '2026-03-01T11:00:00.000Z';
const PICTURE = `${CLOUD_URL}/storage/v1/object/public/blueprint_assets/blueprint/${PROJECT}/img-1.png`;

const creature = (wikiId: string, label: string): BoardNode => ({
  id: 'card',
  type: 'bestiaryNode',
  position: { x: 0, y: 0 },
  data: { wikiId, kind: 'bestiary', label },
});
const note = (text: string): BoardNode => ({
  id: 'n',
  type: 'postItNode',
  position: { x: 300, y: 0 },
  data: { title: '', text },
});
const picture: BoardNode = {
  id: 'img',
  type: 'imageNode',
  position: { x: 0, y: 300 },
  data: { imageUrl: PICTURE },
};

function cloudWith(nodes: BoardNode[]): FakeCloud {
  const board = toStoredBoard(nodes, [], NO_ASIDE);
  return fakeCloud({
    blueprint_canvas: [{ id: 'row', project_id: PROJECT, ...board, updated_at: T0 }],
    wiki_bestiary: [
      { id: 'B1', project_id: PROJECT, name: 'Wyrm', habitat: 'Caves', updated_at: T0 },
      { id: 'B2', project_id: PROJECT, name: 'Griffin', habitat: 'Peaks', updated_at: T0 },
    ],
  });
}

async function open(cloud: FakeCloud, userId = 'u1') {
  const store = createBoardStore({ cloud: cloud.client, texts: () => ENGLISH_TEXTS, userId });
  await store.getState().load(PROJECT, { loading: false, canCreate: true }, false);
  expect(store.getState().status).toBe('ready');
  return store;
}

const card = (store: Awaited<ReturnType<typeof open>>) =>
  store.getState().nodes.find((n) => n.id === 'card')!.data;

function rename(cloud: FakeCloud, id: string, name: string) {
  Object.assign(cloud.row('wiki_bestiary', { id })!, { name, updated_at: T1 });
}

beforeEach(() => setDraftStorage(memoryStorage()));
afterEach(() => resetBoardSaves());

describe('the card refresh', () => {
  it('does not undo a swap the writer made while it was reading', async () => {
    const cloud = cloudWith([creature('B1', 'Old')]);
    const store = await open(cloud);
    expect(card(store).label).toBe('Wyrm');
    rename(cloud, 'B1', 'Great Wyrm');
    const release = cloud.holdNext('wiki_bestiary', 'GET');
    const refresh = store.getState().refreshCards(false);
    await vi.waitFor(() => expect(cloud.log.at(-1)?.table).toBe('wiki_bestiary'));
    store.getState().replaceData('card', { wikiId: 'B2', kind: 'bestiary', label: 'Griffin' });
    release();
    await refresh;
    expect(card(store)).toMatchObject({ wikiId: 'B2', label: 'Griffin' });
    // The next round reads the swapped card afresh.
    await store.getState().refreshCards(false);
    expect(card(store)).toMatchObject({ wikiId: 'B2', label: 'Griffin', subtitle: 'Peaks' });
  });

  it('that could not read the whole summary tries again on the next round', async () => {
    const cloud = cloudWith([creature('B1', 'Old')]);
    const store = await open(cloud);
    rename(cloud, 'B1', 'Great Wyrm');
    // The stamp read succeeds; the summary's read of the same table fails.
    cloud.failNext('wiki_bestiary', 'GET', 1, 500);
    await store.getState().refreshCards(false);
    expect(card(store).label).toBe('Wyrm');
    await store.getState().refreshCards(false);
    expect(card(store).label).toBe('Great Wyrm');
  });
});

describe('removing an image card', () => {
  it('leaves its picture in storage until the board without it is saved', async () => {
    const cloud = cloudWith([note('x'), picture]);
    const store = await open(cloud);
    cloud.failNext('blueprint_canvas', 'PATCH');
    store.getState().nodesChanged(new NodeChangeset<BoardNode>([{ id: 'img', type: 'remove' }]));
    expect(await flushBoardSave()).toBe(false);
    expect(cloud.removed).toEqual([]);
    expect(await flushBoardSave()).toBe(true);
    await vi.waitFor(() => expect(cloud.removed).toHaveLength(1));
  });
});

describe('the recovery copy', () => {
  async function unsavedEdit(cloud: FakeCloud) {
    const store = await open(cloud);
    cloud.failNext('blueprint_canvas', 'PATCH');
    store.getState().updateData('n', { text: 'typed before the crash' });
    expect(await flushBoardSave()).toBe(false);
    // The window goes away with the queue; only the copy on this computer is left.
    resetBoardSaves();
  }

  it('is offered back to its writer, and restoring it saves it', async () => {
    const cloud = cloudWith([note('stored')]);
    await unsavedEdit(cloud);
    const store = await open(cloud);
    expect(store.getState().recovery).not.toBeNull();
    expect(store.getState().nodes[0]!.data.text).toBe('stored');
    store.getState().restoreRecovery();
    expect(store.getState().nodes[0]!.data.text).toBe('typed before the crash');
    expect(pendingBoardSave()).not.toBeNull();
    expect(await flushBoardSave()).toBe(true);
    expect(cloud.row('blueprint_canvas', { id: 'row' })!.nodes).toMatchObject([
      { data: { text: 'typed before the crash' } },
    ]);
    expect(boardDrafts().read('u1', PROJECT)).toBeNull();
  });

  it('is never offered to another writer, and discarding it forgets it', async () => {
    const cloud = cloudWith([note('stored')]);
    await unsavedEdit(cloud);
    expect((await open(cloud, 'u2')).getState().recovery).toBeNull();
    const store = await open(cloud, 'u1');
    store.getState().discardRecovery();
    expect(boardDrafts().read('u1', PROJECT)).toBeNull();
    expect((await open(cloud, 'u1')).getState().recovery).toBeNull();
  });

  it('made on an older version of the board asks before it replaces what was stored since', async () => {
    const cloud = cloudWith([note('stored')]);
    await unsavedEdit(cloud);
    Object.assign(cloud.row('blueprint_canvas', { id: 'row' })!, {
      ...toStoredBoard([note('from the other window')], [], NO_ASIDE),
      updated_at: T1,
    });
    const store = await open(cloud);
    store.getState().restoreRecovery();
    expect(await flushBoardSave()).toBe(false);
    expect(useBoardSaves.getState().conflict?.clashes.map((c) => c.id)).toEqual(['n']);
    expect(cloud.row('blueprint_canvas', { id: 'row' })!.nodes).toMatchObject([
      { data: { text: 'from the other window' } },
    ]);
  });
});
