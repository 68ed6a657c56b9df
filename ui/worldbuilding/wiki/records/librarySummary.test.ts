import { beforeEach, describe, expect, it, vi } from 'vitest';
import { storeLocationCoverCache } from '../locationCoverCache';
import { chapterSubtitle, loadWikiLibrarySummary } from './librarySummary';
import { missingColumn, recordingCloud, type RecordedRequest } from './testing/recordingCloud';

const ROWS: Record<string, unknown[]> = {
  wiki_characters: [
    {
      id: 'c1',
      name: ' Aelin ',
      role: ' Queen ',
      image_url: '',
      cover_url: 'http://x/old.png',
      image_pos_x: '30',
    },
  ],
  wiki_locations: [
    { id: 'l1', name: 'Orynth', type: 'City', image_url: null, cover_url: null, image_pos_y: 140 },
    { id: 'l2', name: 'Rifthold', type: null, image_url: ' ', image_pos_y: null },
  ],
  power_systems: [{ id: 'p1', name: 'Wyrdmarks', type: ' runes ' }],
  wiki_factions: [{ id: 'f1', name: 'Thirteen', motto: null }],
  wiki_bestiary: [
    {
      id: 'b1',
      name: 'Wyvern',
      habitat: 'Ferian Gap',
      image_url: 'http://x/w.png',
      image_pos_x: 20,
    },
  ],
  wiki_artifacts: [
    { id: 'a1', name: 'Goldryn', origin: 'Mala', image_url: null, image_pos_x: null },
  ],
  wiki_free_notes: [{ id: 'n1', title: ' Idea ', content: '<p>Hello&nbsp;world</p>' }],
  chapters: [
    { id: 'ch1', title: 'One', order_index: 0, content: '<p>Text</p>' },
    { id: 'ch2', title: 'Two', order_index: null, content: null },
  ],
};

function answer(request: RecordedRequest) {
  if (request.table === 'wiki_flora')
    return { error: { code: '42P01', message: 'relation "wiki_flora" does not exist' } };
  return { data: ROWS[request.table] ?? [] };
}

describe('loadWikiLibrarySummary', () => {
  beforeEach(() => {
    localStorage.clear();
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
  });

  it('gives the nine sections in order, with a missing table as an empty section', async () => {
    storeLocationCoverCache({ l1: 'http://x/cached.png' });
    const cloud = recordingCloud({ answer });
    const sections = await loadWikiLibrarySummary(cloud.client, 'proj');
    expect(sections.map((s) => s.categoryId)).toEqual([
      'personajes',
      'localizaciones',
      'poder',
      'facciones',
      'bestiario',
      'flora',
      'objetos_legendarios',
      'notas',
      'chapters',
    ]);
    const by = Object.fromEntries(sections.map((s) => [s.categoryId, s.entries]));
    expect(by.personajes).toEqual([
      {
        wikiId: 'c1',
        kind: 'character',
        title: 'Aelin',
        subtitle: 'Queen',
        imageUrl: 'http://x/old.png',
        imagePositionYPercent: 30,
      },
    ]);
    expect(by.localizaciones).toEqual([
      {
        wikiId: 'l1',
        kind: 'location',
        title: 'Orynth',
        subtitle: 'City',
        imageUrl: 'http://x/cached.png',
        imagePositionYPercent: 100,
      },
      {
        wikiId: 'l2',
        kind: 'location',
        title: 'Rifthold',
        subtitle: '',
        imageUrl: null,
        imagePositionYPercent: 50,
      },
    ]);
    expect(by.poder).toEqual([
      { wikiId: 'p1', kind: 'power', title: 'Wyrdmarks', subtitle: 'runes', imageUrl: null },
    ]);
    expect(by.facciones?.[0]).toMatchObject({ subtitle: '', imageUrl: null });
    expect(by.bestiario?.[0]).toMatchObject({
      subtitle: 'Ferian Gap',
      imageUrl: 'http://x/w.png',
      imagePositionYPercent: 20,
    });
    expect(by.flora).toEqual([]);
    expect(by.objetos_legendarios?.[0]).toMatchObject({
      imageUrl: null,
      imagePositionYPercent: 50,
    });
    expect(by.notas).toEqual([
      {
        wikiId: 'n1',
        kind: 'note',
        title: 'Idea',
        subtitle: '',
        imageUrl: null,
        previewText: 'Hello world',
      },
    ]);
    expect(by.chapters?.map((e) => [e.subtitle, e.previewText])).toEqual([
      ['#1', 'Text'],
      ['', ''],
    ]);
  });

  it('reads every table of the project, characters and locations first, chapters by position', async () => {
    const cloud = recordingCloud({ answer });
    await loadWikiLibrarySummary(cloud.client, 'proj');
    expect(
      cloud.requests
        .slice(0, 2)
        .map((r) => r.table)
        .sort(),
    ).toEqual(['wiki_characters', 'wiki_locations']);
    expect(
      cloud.requests.every((r) => r.filters.some(([c, v]) => c === 'project_id' && v === 'proj')),
    ).toBe(true);
    const chapters = cloud.requests.find((r) => r.table === 'chapters');
    expect(chapters).toMatchObject({
      columns: 'id,title,order_index,content',
      order: { column: 'order_index', ascending: true },
    });
  });

  it('falls back to ordering characters by id when created_at cannot be read', async () => {
    const cloud = recordingCloud({
      answer: (r) =>
        r.table === 'wiki_characters' && r.order?.column === 'created_at'
          ? { error: missingColumn('created_at') }
          : answer(r),
    });
    const sections = await loadWikiLibrarySummary(cloud.client, 'proj');
    expect(sections[0]?.entries.map((e) => e.wikiId)).toEqual(['c1']);
    expect(
      cloud.requests.filter((r) => r.table === 'wiki_characters').map((r) => r.order?.column),
    ).toEqual(['created_at', 'id']);
  });
});

describe('chapterSubtitle', () => {
  it.each([
    [0, '#1'],
    ['4', '#5'],
    [null, ''],
    ['x', ''],
  ])('%j gives %j', (index, expected) => {
    expect(chapterSubtitle(index)).toBe(expected);
  });
});
