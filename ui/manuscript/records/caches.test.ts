import { beforeEach, describe, expect, it } from 'vitest';
import {
  importTickOf,
  resetManuscriptRecordCaches,
  snapshotChaptersOf,
  useChapterImportTick,
  useManuscriptSettingsCache,
  useOpenProjectChapters,
} from './caches';
import { EDITOR_DEFAULTS } from './settings';

beforeEach(() => resetManuscriptRecordCaches());

describe('manuscript settings cache', () => {
  it('reads the editor defaults for a project without an entry', () => {
    expect(useManuscriptSettingsCache.getState().getSnapshot('p1')).toEqual(EDITOR_DEFAULTS);
  });

  it('merges each change over the existing entry, over the editor defaults', () => {
    const cache = useManuscriptSettingsCache.getState();
    cache.setSnapshot('p1', { fontSize: 12, pageSize: 'A5' });
    cache.setSnapshot('p1', { fontSize: 14 });
    expect(useManuscriptSettingsCache.getState().getSnapshot('p1')).toEqual({
      ...EDITOR_DEFAULTS,
      fontSize: 14,
      pageSize: 'A5',
    });
    // Other projects keep their own settings.
    expect(useManuscriptSettingsCache.getState().getSnapshot('p2')).toEqual(EDITOR_DEFAULTS);
  });

  it('ignores fields given as undefined instead of wiping them', () => {
    const cache = useManuscriptSettingsCache.getState();
    cache.setSnapshot('p1', { fontSize: 12 });
    cache.setSnapshot('p1', { fontSize: undefined, lineHeight: 2 });
    expect(useManuscriptSettingsCache.getState().getSnapshot('p1')).toMatchObject({
      fontSize: 12,
      lineHeight: 2,
    });
  });

  it('hands out copies of the defaults, never the shared object', () => {
    const read = useManuscriptSettingsCache.getState().getSnapshot('p1');
    read.fontSize = 99;
    expect(useManuscriptSettingsCache.getState().getSnapshot('p1').fontSize).toBe(18);
  });
});

describe('open-project chapters snapshot', () => {
  it.each<[string, string | null | undefined, string[]]>([
    ['the project shown', 'p1', ['c1']],
    ['another project', 'p2', []],
    ['no project', undefined, []],
  ])('gives its chapters only for %s', (_name, shown, expected) => {
    useOpenProjectChapters
      .getState()
      .setChaptersForProject('p1', [{ id: 'c1', content: '<p>a</p>' }]);
    expect(snapshotChaptersOf(useOpenProjectChapters.getState(), shown).map((c) => c.id)).toEqual(
      expected,
    );
  });

  it('is replaced as a whole when the canvas republishes', () => {
    const store = useOpenProjectChapters.getState();
    store.setChaptersForProject('p1', [{ id: 'c1', content: '' }]);
    store.setChaptersForProject('p2', [{ id: 'c9', content: 'x', updated_at: 't' }]);
    expect(useOpenProjectChapters.getState()).toMatchObject({
      projectId: 'p2',
      chapters: [{ id: 'c9', content: 'x', updated_at: 't' }],
    });
  });
});

describe('chapter import tick', () => {
  it('counts imports per project from 0', () => {
    const tick = useChapterImportTick.getState();
    expect(importTickOf(useChapterImportTick.getState(), 'p1')).toBe(0);
    tick.bump('p1');
    tick.bump('p1');
    tick.bump('p2');
    expect(importTickOf(useChapterImportTick.getState(), 'p1')).toBe(2);
    expect(importTickOf(useChapterImportTick.getState(), 'p2')).toBe(1);
  });
});

describe('sign-out reset', () => {
  it('empties all three stores', () => {
    useManuscriptSettingsCache.getState().setSnapshot('p1', { fontSize: 10 });
    useOpenProjectChapters.getState().setChaptersForProject('p1', [{ id: 'c1', content: 'x' }]);
    useChapterImportTick.getState().bump('p1');

    resetManuscriptRecordCaches();

    expect(useManuscriptSettingsCache.getState().byProjectId).toEqual({});
    expect(useOpenProjectChapters.getState()).toMatchObject({ projectId: null, chapters: [] });
    expect(useChapterImportTick.getState().tickByProjectId).toEqual({});
  });
});
