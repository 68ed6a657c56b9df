import { beforeEach, describe, expect, it, vi } from 'vitest';
import { readLocationCoverCache, storeLocationCoverCache } from '../locationCoverCache';
import { WIKI_CATEGORIES } from './categories';
import { emptyEntry } from './entry';
import { deleteEntry } from './remove';
import { resetWikiRevision, useWikiRevision } from './revisionSignal';
import { CLOUD_URL, recordingCloud, type RecordedRequest } from './testing/recordingCloud';
import type { WikiCategoryId, WikiEntry } from './types';

const PICTURE = (path: string) => `${CLOUD_URL}/storage/v1/object/public/wiki_assets/${path}`;

function entry(category: WikiCategoryId, extra: Partial<WikiEntry>): WikiEntry {
  return { ...emptyEntry(WIKI_CATEGORIES[category], 'proj'), id: 'e1', ...extra };
}

/** Deletes answer with the removed row; the board has no row for the project. */
const answer = (request: RecordedRequest) =>
  request.op === 'delete' ? { data: [{ id: 'e1' }] } : { data: null };

describe('deleting an entry', () => {
  beforeEach(() => {
    localStorage.clear();
    resetWikiRevision();
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
  });

  it.each<[WikiCategoryId, Partial<WikiEntry>, string[]]>([
    [
      'personajes',
      { imageUrl: PICTURE('characters/p/a.png'), coverUrl: PICTURE('characters/p/old.png') },
      ['characters/p/a.png', 'characters/p/old.png'],
    ],
    ['localizaciones', { coverUrl: PICTURE('locations/p/c.png') }, ['locations/p/c.png']],
    ['bestiario', { imageUrl: PICTURE('bestiary/p/b.png') }, ['bestiary/p/b.png']],
    ['poder', {}, []],
  ])('a %s entry takes its pictures with it', async (category, extra, removedPaths) => {
    const cloud = recordingCloud({ answer });
    const done = await deleteEntry(
      { cloud: cloud.client, cloudUrl: CLOUD_URL },
      WIKI_CATEGORIES[category],
      'proj',
      entry(category, extra),
    );
    expect(done).toBe(true);
    expect(cloud.requests[0]).toMatchObject({
      op: 'delete',
      table: WIKI_CATEGORIES[category].table,
      filters: [['id', 'e1']],
    });
    // The board is read for the entry's cards before the pictures go.
    expect(cloud.requests[1]).toMatchObject({ table: 'blueprint_canvas', op: 'select' });
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(cloud.removed.flatMap((r) => r.paths)).toEqual(removedPaths);
    expect(useWikiRevision.getState()).toMatchObject({ counter: 1, lastProjectId: 'proj' });
  });

  it('removes the picture the deleted row pointed at, even one replaced in another window', async () => {
    const loaded = PICTURE('flora/p/old.png');
    const current = PICTURE('flora/p/new.png');
    const cloud = recordingCloud({
      answer: (request) =>
        request.op === 'delete' ? { data: [{ id: 'e1', image_url: current }] } : { data: null },
    });
    await deleteEntry(
      { cloud: cloud.client, cloudUrl: CLOUD_URL },
      WIKI_CATEGORIES.flora,
      'proj',
      entry('flora', { imageUrl: loaded }),
    );
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(cloud.removed.flatMap((r) => r.paths).sort()).toEqual([
      'flora/p/new.png',
      'flora/p/old.png',
    ]);
  });

  it('drops a deleted location from the cover cache', async () => {
    storeLocationCoverCache({ e1: 'http://x/a.png', other: 'http://x/b.png' });
    const cloud = recordingCloud({ answer });
    await deleteEntry(
      { cloud: cloud.client, cloudUrl: CLOUD_URL },
      WIKI_CATEGORIES.localizaciones,
      'proj',
      entry('localizaciones', {}),
    );
    expect(readLocationCoverCache()).toEqual({ other: 'http://x/b.png' });
  });

  it.each([
    ['the service refuses', { error: { message: 'denied' } }],
    ['the rules hid the row', { data: [] }],
  ])('changes nothing when %s', async (_name, refusal) => {
    const cloud = recordingCloud({ answer: () => refusal });
    const picture = PICTURE('flora/p/f.png');
    const done = await deleteEntry(
      { cloud: cloud.client, cloudUrl: CLOUD_URL },
      WIKI_CATEGORIES.flora,
      'proj',
      entry('flora', { imageUrl: picture }),
    );
    expect(done).toBe(false);
    expect(cloud.requests).toHaveLength(1);
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(cloud.removed).toEqual([]);
    expect(useWikiRevision.getState().counter).toBe(0);
  });
});
