import { describe, expect, it } from 'vitest';
import { TEXT_TABLES } from '../../foundation/i18n/tables';
import { changeBadge, orderChanges, readReleases, readRoadmapBlocks } from './roadmap';

const change = (type: string, text: string) => ({ type, text });

describe('release note order', () => {
  it('puts additions first, then removals, then fixes, then the rest, each in table order', () => {
    const ordered = orderChanges([
      change('improvement', 'i1'),
      change('fix', 'f1'),
      change('feature', 'n1'),
      change('deleted', 'd1'),
      change('other', 'o1'),
      change('feature', 'n2'),
      change('fix', 'f2'),
    ]);
    expect(ordered.map((c) => c.text)).toEqual(['n1', 'n2', 'd1', 'f1', 'f2', 'i1', 'o1']);
  });

  it.each([
    ['feature', 'feature'],
    ['deleted', 'deleted'],
    ['improvement', 'improvement'],
    ['fix', 'fix'],
    ['security', 'fix'],
    ['', 'fix'],
  ])('a %j change carries the %s badge', (type, badge) => {
    expect(changeBadge(type)).toBe(badge);
  });

  it('reads the stored list oldest first and shows it newest first, dropping malformed entries', () => {
    const releases = readReleases([
      { version: 'v1', date: 'd1', changes: [{ type: 'fix', text: 'a' }, { type: 'fix' }, 3] },
      'junk',
      { date: 'no version' },
      { version: 'v2', date: 'd2', changes: 'not a list' },
    ]);
    expect(releases).toEqual([
      { version: 'v2', date: 'd2', changes: [] },
      { version: 'v1', date: 'd1', changes: [{ type: 'fix', text: 'a' }] },
    ]);
    expect(readReleases('missing key')).toEqual([]);
  });

  it('reads roadmap blocks and skips the ones without a phase', () => {
    expect(
      readRoadmapBlocks([{ id: 'in_dev', phase: 'Now', items: ['a', 7, ''] }, { id: 'x' }]),
    ).toEqual([{ id: 'in_dev', phase: 'Now', items: ['a'] }]);
  });
});

describe.each(['en', 'es'] as const)('the shipped %s tables', (language) => {
  const settings = TEXT_TABLES[language].settings as Record<string, unknown>;

  it('hold eighteen versions from v0.1.1 to v0.3.10, every change with a known type', () => {
    const releases = readReleases(settings.patchnotes_data);
    expect(releases).toHaveLength(18);
    expect(releases[0]?.version).toBe('v0.3.10');
    expect(releases.at(-1)?.version).toBe('v0.1.1');
    expect(new Set(releases.map((r) => r.version)).size).toBe(18);
    for (const release of releases) {
      expect(release.changes.length).toBeGreaterThan(0);
      for (const c of release.changes)
        expect(['feature', 'deleted', 'fix', 'improvement']).toContain(c.type);
    }
  });

  it('hold three roadmap phases, the first being the one in development', () => {
    const blocks = readRoadmapBlocks(settings.roadmap_blocks);
    expect(blocks.map((b) => b.id)).toEqual(['in_dev', 'coming_soon', 'future']);
    for (const block of blocks) expect(block.items.length).toBeGreaterThan(0);
  });
});

it('both languages list the same versions with the same change types', () => {
  const shape = (language: 'en' | 'es') =>
    readReleases((TEXT_TABLES[language].settings as Record<string, unknown>).patchnotes_data).map(
      (r) => [r.version, r.changes.map((c) => c.type)],
    );
  expect(shape('es')).toEqual(shape('en'));
});
