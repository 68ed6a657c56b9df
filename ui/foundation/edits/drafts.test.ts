import { describe, expect, it } from 'vitest';
import { draftStore } from './drafts';
import { memoryStorage } from './testing/memoryStorage';

const isText = (value: unknown): value is string => typeof value === 'string';

describe('drafts', () => {
  it('survive a new window on the same storage, per writer', () => {
    const storage = memoryStorage();
    draftStore('wiki', isText, storage).write('ana', 'e1', {
      value: 'typed',
      baseUpdatedAt: 't1',
      changedAt: 5,
    });

    const later = draftStore('wiki', isText, storage);
    expect(later.read('ana', 'e1')).toEqual({ value: 'typed', baseUpdatedAt: 't1', changedAt: 5 });
    expect(later.read('bea', 'e1')).toBeNull();
    expect(later.list('ana')).toEqual(['e1']);
    expect(later.list('bea')).toEqual([]);
  });

  it('keep a newer edit when an older saved value is cleared', () => {
    const drafts = draftStore('wiki', isText, memoryStorage());
    drafts.write('ana', 'e1', { value: 'sent', baseUpdatedAt: null, changedAt: 1 });
    drafts.write('ana', 'e1', { value: 'sent and more', baseUpdatedAt: null, changedAt: 2 });

    drafts.clearIf('ana', 'e1', 'sent');
    expect(drafts.read('ana', 'e1')?.value).toBe('sent and more');

    drafts.clearIf('ana', 'e1', 'sent and more');
    expect(drafts.read('ana', 'e1')).toBeNull();
  });

  it.each([
    { case: 'refuses writes', storage: memoryStorage({ failWrites: true }) },
    { case: 'refuses reads', storage: memoryStorage({ failReads: true }) },
  ])('still hold the draft in this window when the storage $case', ({ storage }) => {
    const drafts = draftStore('board', isText, storage);
    drafts.write('ana', 'p1', { value: 'cards', baseUpdatedAt: null, changedAt: 1 });
    expect(drafts.read('ana', 'p1')?.value).toBe('cards');
    expect(drafts.list('ana')).toEqual(['p1']);
  });

  it('ignore what another version wrote in a shape it cannot use', () => {
    const storage = memoryStorage();
    storage.setItem('nerith-draft:wiki:ana:e1', JSON.stringify({ value: 42 }));
    storage.setItem('nerith-draft:wiki:ana:e2', '{not json');
    const drafts = draftStore('wiki', isText, storage);
    expect(drafts.read('ana', 'e1')).toBeNull();
    expect(drafts.read('ana', 'e2')).toBeNull();
  });
});
