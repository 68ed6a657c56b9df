import { beforeEach, describe, expect, it } from 'vitest';
import { WIKI_CATEGORIES } from './records/categories';
import { emptyEntry } from './records/entry';
import { recordingCloud } from './records/testing/recordingCloud';
import type { WikiEntry } from './records/types';
import { wikiDrafts } from './drafts';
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

describe('saves that meet other windows and co-writers', () => {
  const READ_AT = '2026-12-18T06:00:00.000001+00:00';
  const LATER = '2026-12-18T06:05:00.000002+00:00';
  const ctxOf = (cloud: ReturnType<typeof recordingCloud>) => ({
    cloud: cloud.client,
    cloudUrl: 'http://x',
    t: (k: string) => k,
  });

  beforeEach(async () => {
    // The copies live in memory as well as in local storage.
    for (const offer of wikiDrafts.ofProject('ana', 'proj')) wikiDrafts.drop('ana', offer.id);
    localStorage.clear();
    const cloud = recordingCloud({
      answer: () => ({
        data: [{ id: 'a', name: 'Aelin', role: 'Heir', age: '19', updated_at: READ_AT }],
      }),
    });
    state().open('proj', 'ana');
    await state().load(cloud.client);
    state().select('a');
    state().edit();
  });

  it('keeps what was typed while the save travelled, unsaved and in the local copy', async () => {
    state().setText('role', 'Queen');
    const cloud = recordingCloud({
      user: 'me',
      answer: (r) => ({ data: [{ ...r.payload, id: 'a', updated_at: LATER }] }),
    });
    const sending = state().save(ctxOf(cloud));
    // Typed after the save left: the save waits for the writer's id before it writes.
    state().setText('age', '20');
    await sending;

    expect(state()).toMatchObject({ editing: true, selectedId: 'a' });
    expect(state().form.texts).toMatchObject({ role: 'Queen', age: '20' });
    expect(state().opened.texts.age).toBe('19');
    expect(state().form.updatedAt).toBe(LATER);
    expect(hasUnsavedChanges(state())).toBe(true);
    // The copy on this device holds the unsaved age.
    state().open('proj', 'ana');
    expect(state().offers.map((o) => o.draft.form.texts.age)).toEqual(['20']);
  });

  /** A cloud where the entry was saved elsewhere as `stored` (or deleted, for null). */
  const movedOn = (stored: Record<string, unknown> | null, saves: unknown[] = []) =>
    recordingCloud({
      user: 'me',
      answer: (r) => {
        if (r.op === 'update') {
          const landed = r.filters.some(([c, v]) => c === 'updated_at' && v === LATER);
          if (!landed) return { data: [] };
          saves.push(r.payload);
          return {
            data: [{ ...stored, ...r.payload, id: 'a', updated_at: '2026-12-18T07:00:00Z' }],
          };
        }
        return { data: stored };
      },
    });

  it('asks after a change elsewhere, naming the fields both changed, and keeps mine over theirs', async () => {
    state().setText('role', 'Queen');
    state().setText('age', '20');
    const saves: Record<string, unknown>[] = [];
    const cloud = movedOn(
      { id: 'a', name: 'Aelin', role: 'Exile', age: '19', lineage: 'Fae', updated_at: LATER },
      saves,
    );

    expect(await state().save(ctxOf(cloud))).toBeNull();
    expect(state().conflict).toMatchObject({ kind: 'changed', fields: ['role'] });
    expect(state().form.texts.role).toBe('Queen');

    expect(await state().resolveConflict('mine', ctxOf(cloud))).toBeNull();
    // Mine where I changed something, theirs everywhere else: their lineage survives.
    expect(saves).toHaveLength(1);
    expect(saves[0]).toMatchObject({ role: 'Queen', age: '20', lineage: 'Fae' });
    expect(state()).toMatchObject({ editing: false, conflict: null });
  });

  it('takes theirs when told, dropping the local copy', async () => {
    state().setText('role', 'Queen');
    const cloud = movedOn({ id: 'a', name: 'Aelin', role: 'Exile', updated_at: LATER });
    await state().save(ctxOf(cloud));
    await state().resolveConflict('theirs', ctxOf(cloud));
    expect(state()).toMatchObject({ editing: false, conflict: null, selectedId: 'a' });
    expect(state().form.texts.role).toBe('Exile');
    expect(state().entries.find((e) => e.id === 'a')?.texts.role).toBe('Exile');
    state().open('proj', 'ana');
    expect(state().offers).toEqual([]);
  });

  it.each([
    ['discard', 0, ['b']],
    ['new', 1, ['b', 'fresh']],
  ] as const)('never brings a deleted entry back: %s', async (choice, inserts, ids) => {
    state().setText('role', 'Queen');
    const written: string[] = [];
    const cloud = recordingCloud({
      user: 'me',
      answer: (r) => {
        if (r.op === 'update') return { data: [] };
        if (r.op === 'upsert' || r.op === 'insert') {
          written.push(r.op);
          return { data: [{ ...r.payload, id: 'fresh', updated_at: LATER }] };
        }
        return { data: null };
      },
    });
    useWikiScreen.setState({ entries: [...state().entries, character('b', 'Rowan')] });
    await state().save(ctxOf(cloud));
    expect(state().conflict).toEqual({ kind: 'gone' });

    await state().resolveConflict(choice, ctxOf(cloud));
    expect(written).toHaveLength(inserts);
    expect(state().entries.map((e) => e.id)).toEqual(ids);
  });

  it('moves a new entry’s local copy to its id once saved, with what was typed meanwhile', async () => {
    state().cancel();
    state().add();
    state().setText('name', 'Manon');
    const cloud = recordingCloud({
      user: 'me',
      answer: (r) => ({ data: [{ ...r.payload, id: 'm', updated_at: LATER }] }),
    });
    const sending = state().save(ctxOf(cloud));
    state().setText('role', 'Witch');
    await sending;
    state().open('proj', 'ana');
    expect(state().offers.map((o) => [o.draft.form.id, o.draft.form.texts.role])).toEqual([
      ['m', 'Witch'],
    ]);
  });

  it('holds a move away from the wiki until the writer discards the changes', () => {
    let left = 0;
    expect(state().holdLeave(() => (left += 1))).toBe(false);
    state().setText('role', 'Queen');
    expect(state().holdLeave(() => (left += 1))).toBe(true);
    state().answerPendingMove(false);
    expect(left).toBe(0);
    expect(state().holdLeave(() => (left += 1))).toBe(true);
    state().answerPendingMove(true);
    expect(left).toBe(1);
    // Discarded on purpose: nothing is offered back later.
    state().open('proj', 'ana');
    expect(state().offers).toEqual([]);
  });

  it('offers a copy left by a closed window back, only to its writer, and restores it', () => {
    state().setText('role', 'Queen');
    state().open('proj', 'bea');
    expect(state().offers).toEqual([]);
    state().open('proj', 'ana');
    const [offer] = state().offers;
    expect(offer?.draft.form.texts.role).toBe('Queen');
    state().restoreDraft(offer?.id ?? '');
    expect(state()).toMatchObject({ editing: true, selectedId: 'a', offers: [] });
    expect(state().form.texts.role).toBe('Queen');
    expect(state().opened.updatedAt).toBe(READ_AT);
  });
});
