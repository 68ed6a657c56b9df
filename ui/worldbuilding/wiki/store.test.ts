import { beforeEach, describe, expect, it } from 'vitest';
import { WIKI_CATEGORIES } from './records/categories';
import { emptyEntry } from './records/entry';
import { recordingCloud } from './records/testing/recordingCloud';
import type { WikiEntry } from './records/types';
import { hasUnsavedChanges, placeSaved, useWikiScreen } from './store';

const note = (id: string, createdAt: string): WikiEntry => ({
  ...emptyEntry(WIKI_CATEGORIES.notas),
  id,
  createdAt,
});
const character = (id: string, name: string): WikiEntry => {
  const empty = emptyEntry(WIKI_CATEGORIES.personajes, 'proj');
  return { ...empty, id, texts: { ...empty.texts, name } };
};

const state = () => useWikiScreen.getState();

describe('placeSaved', () => {
  it('puts a new note first and keeps notes newest first after an edit', () => {
    const list = [note('b', '2026-02-01'), note('a', '2026-01-01')];
    expect(
      placeSaved(list, note('c', '2026-03-01'), WIKI_CATEGORIES.notas).map((n) => n.id),
    ).toEqual(['c', 'b', 'a']);
    expect(
      placeSaved(list, note('a', '2026-01-01'), WIKI_CATEGORIES.notas).map((n) => n.id),
    ).toEqual(['b', 'a']);
  });

  it('replaces an entry in place and appends a new one elsewhere', () => {
    const list = [character('a', 'A'), character('b', 'B')];
    expect(
      placeSaved(list, character('a', 'A2'), WIKI_CATEGORIES.personajes).map((c) => c.texts.name),
    ).toEqual(['A2', 'B']);
    expect(
      placeSaved(list, character('c', 'C'), WIKI_CATEGORIES.personajes).map((c) => c.id),
    ).toEqual(['a', 'b', 'c']);
  });
});

describe('the wiki screen', () => {
  beforeEach(async () => {
    const cloud = recordingCloud({
      answer: () => ({
        data: [
          { id: 'a', name: 'Aelin' },
          { id: 'b', name: 'Rowan' },
        ],
      }),
    });
    state().open('proj');
    await state().load(cloud.client);
  });

  it('opens on characters with nothing selected and the list loaded', () => {
    expect(state()).toMatchObject({
      category: 'personajes',
      selectedId: null,
      editing: false,
      loaded: true,
    });
    expect(state().entries.map((e) => e.id)).toEqual(['a', 'b']);
  });

  it.each([
    ['another entry', () => state().select('b'), { selectedId: 'b' }],
    [
      'another category',
      () => state().chooseCategory('flora'),
      { category: 'flora', selectedId: null },
    ],
    ['a new entry', () => state().add(), { selectedId: null, editing: true }],
  ])(
    'asks before leaving changed edits for %s, and goes only once told to discard',
    (_name, leave, after) => {
      state().select('a');
      state().edit();
      state().setText('role', 'Queen');
      leave();
      expect(state().pendingMove).not.toBeNull();
      expect(state()).toMatchObject({ selectedId: 'a', editing: true, category: 'personajes' });

      state().answerPendingMove(false);
      expect(state().pendingMove).toBeNull();
      expect(state().form.texts.role).toBe('Queen');

      leave();
      state().answerPendingMove(true);
      expect(state()).toMatchObject({ pendingMove: null, ...after });
      expect(hasUnsavedChanges(state())).toBe(false);
    },
  );

  it('moves at once when the open form has no changes', () => {
    state().select('a');
    state().edit();
    state().select('b');
    expect(state()).toMatchObject({ selectedId: 'b', editing: false, pendingMove: null });
  });

  it('counts a chosen or removed picture, a new crop or shape as a change', () => {
    state().select('a');
    for (const change of [
      () => state().removeImage(),
      () => state().setCrop(10),
      () => state().setShape('round'),
    ]) {
      state().edit();
      expect(hasUnsavedChanges(state())).toBe(false);
      change();
      expect(hasUnsavedChanges(state())).toBe(true);
      state().cancel();
    }
  });

  it('closes an edit unsaved when the project becomes read-only', () => {
    state().select('a');
    state().edit();
    state().setText('name', 'Changed');
    state().closeForReadOnly();
    expect(state()).toMatchObject({ editing: false, selectedId: 'a', pendingMove: null });
    expect(state().form.texts.name).toBe('Aelin');
  });

  it('refuses a file that is not a picture, and one that is too large, keeping the form', () => {
    state().add();
    expect(state().chooseImage(new File(['x'], 'a.txt', { type: 'text/plain' }))).toBe('not_image');
    const huge = new File([new Uint8Array(10 * 1024 * 1024 + 1)], 'a.png', { type: 'image/png' });
    expect(state().chooseImage(huge)).toBe('too_large');
    expect(state().image).toEqual({ kind: 'keep' });
  });

  it('keeps the typed entry and its edit open when a save fails', async () => {
    state().add();
    state().setText('name', 'Manon');
    const cloud = recordingCloud({ user: 'me', answer: () => ({ error: { message: 'offline' } }) });
    const message = await state().save({ cloud: cloud.client, cloudUrl: 'http://x', t: (k) => k });
    expect(message).toBe('wiki.common.err_save_failed');
    expect(state()).toMatchObject({ editing: true, saving: false });
    expect(state().form.texts.name).toBe('Manon');
  });

  it('selects the saved entry in view mode after a save', async () => {
    state().add();
    state().setText('name', 'Manon');
    const cloud = recordingCloud({
      user: 'me',
      answer: (r) => ({ data: [{ ...r.payload, id: 'm' }] }),
    });
    expect(
      await state().save({ cloud: cloud.client, cloudUrl: 'http://x', t: (k) => k }),
    ).toBeNull();
    expect(state()).toMatchObject({ selectedId: 'm', editing: false });
    expect(state().entries.map((e) => e.id)).toEqual(['a', 'b', 'm']);
  });
});

describe('deleting from the screen', () => {
  beforeEach(async () => {
    const cloud = recordingCloud({ answer: () => ({ data: [{ id: 'a', name: 'Aelin' }] }) });
    state().open('proj');
    await state().load(cloud.client);
    state().select('a');
  });

  it.each([
    ['refused', { error: { message: 'denied' } }, false, 'a', 1],
    ['done', { data: [{ id: 'a' }] }, true, null, 0],
  ])('a delete %s', async (_name, answer, done, selected, left) => {
    const cloud = recordingCloud({ answer: (r) => (r.op === 'delete' ? answer : { data: null }) });
    state().askDelete();
    expect(await state().confirmDelete({ cloud: cloud.client, cloudUrl: 'http://x' })).toBe(done);
    expect(state()).toMatchObject({ selectedId: selected, confirmingDelete: false });
    expect(state().entries).toHaveLength(left);
  });
});
