import { beforeEach, describe, expect, it } from 'vitest';
import { storeLocationCoverCache } from '../locationCoverCache';
import { WIKI_CATEGORIES } from './categories';
import { listEntries } from './list';
import { missingColumn, recordingCloud, type RecordedRequest } from './testing/recordingCloud';
import type { WikiCategoryId } from './types';

/** A database that refuses every read naming one of `missing`. */
const lacking =
  (...missing: string[]) =>
  (request: RecordedRequest) => {
    const columns = request.columns ?? '';
    const absent = missing.find(
      (column) =>
        columns.split(',').includes(column) ||
        (column === 'created_at' && request.order?.column === 'created_at'),
    );
    return absent
      ? { error: missingColumn(absent) }
      : { data: [{ id: 'e1', name: 'Kept', title: 'Kept' }] };
  };

const reads = (requests: RecordedRequest[]) =>
  requests.map((r) => `${r.columns} by ${r.order?.column}${r.order?.ascending ? '' : ' desc'}`);

describe('listing a category', () => {
  beforeEach(() => localStorage.clear());

  it.each<[string, WikiCategoryId, string[], string[]]>([
    ['characters on a full database', 'personajes', [], ['* by created_at']],
    ['characters without created_at', 'personajes', ['created_at'], ['* by created_at', '* by id']],
    [
      'factions without user_id',
      'facciones',
      ['user_id'],
      [
        'id,project_id,updated_at,user_id,name,aliases,sigil_colors,motto,public_objective,hidden_agenda,core_values,hierarchy,entry_requirements,resources_assets,uniform_fashion,headquarters,unique_customs by created_at',
        'id,project_id,updated_at,name,aliases,sigil_colors,motto,public_objective,hidden_agenda,core_values,hierarchy,entry_requirements,resources_assets,uniform_fashion,headquarters,unique_customs by created_at',
      ],
    ],
    [
      'creatures without user_id or pictures',
      'bestiario',
      ['user_id', 'image_shape'],
      [
        'id,project_id,updated_at,user_id,name,common_names,anatomy,habitat,strengths_weaknesses,drops,image_url,image_pos_x,image_shape by created_at',
        'id,project_id,updated_at,name,common_names,anatomy,habitat,strengths_weaknesses,drops,image_url,image_pos_x,image_shape by created_at',
        'id,project_id,updated_at,user_id,name,common_names,anatomy,habitat,strengths_weaknesses,drops by created_at',
        'id,project_id,updated_at,name,common_names,anatomy,habitat,strengths_weaknesses,drops by created_at',
      ],
    ],
    [
      'items down to the read of all columns',
      'objetos_legendarios',
      ['name'],
      [
        'id,project_id,updated_at,user_id,name,aliases,origin,visual_description,powers,curse_price,current_owner,image_url,image_pos_x,image_shape by created_at',
        'id,project_id,updated_at,name,aliases,origin,visual_description,powers,curse_price,current_owner,image_url,image_pos_x,image_shape by created_at',
        'id,project_id,updated_at,user_id,name,aliases,origin,visual_description,powers,curse_price,current_owner by created_at',
        'id,project_id,updated_at,name,aliases,origin,visual_description,powers,curse_price,current_owner by created_at',
        '* by created_at',
      ],
    ],
    [
      'notes, newest first',
      'notas',
      [],
      ['id,project_id,user_id,title,content,created_at,updated_at by created_at desc'],
    ],
  ])('%s', async (_name, category, missing, expected) => {
    const cloud = recordingCloud({ answer: lacking(...missing) });
    const outcome = await listEntries(cloud.client, WIKI_CATEGORIES[category], 'proj');
    expect(reads(cloud.requests)).toEqual(expected);
    expect(
      cloud.requests.every((r) => r.filters[0]?.[0] === 'project_id' && r.filters[0][1] === 'proj'),
    ).toBe(true);
    expect(
      outcome.ok && outcome.entries.map((e) => e.texts[WIKI_CATEGORIES[category].nameColumn]),
    ).toEqual(['Kept']);
  });

  it('power systems have one read, and its failure is the outcome', async () => {
    const cloud = recordingCloud({ answer: () => ({ error: missingColumn('fuel') }) });
    const outcome = await listEntries(cloud.client, WIKI_CATEGORIES.poder, 'proj');
    expect(cloud.requests).toHaveLength(1);
    expect(outcome).toMatchObject({ ok: false, error: { code: '42703' } });
  });

  it('reads older item columns in place of missing ones', async () => {
    const cloud = recordingCloud({
      answer: (r) =>
        r.columns === '*'
          ? {
              data: [
                {
                  id: 'a',
                  name: 'Goldryn',
                  nicknames: 'The Flame',
                  origin_forger: 'Mala',
                  powers_blessings: 'Fire',
                  price_curse: 'Ash',
                },
              ],
            }
          : { error: missingColumn('aliases') },
    });
    const outcome = await listEntries(cloud.client, WIKI_CATEGORIES.objetos_legendarios, 'proj');
    expect(outcome.ok && outcome.entries[0]?.texts).toMatchObject({
      aliases: 'The Flame',
      origin: 'Mala',
      powers: 'Fire',
      curse_price: 'Ash',
    });
  });

  it('normalises rows: texts, crop, shape, and drops rows without an id', async () => {
    const cloud = recordingCloud({
      answer: () => ({
        data: [
          { id: 'c1', name: 'Aelin', role: null, image_pos_x: '30', image_shape: 'oval' },
          { name: 'no id' },
        ],
      }),
    });
    const outcome = await listEntries(cloud.client, WIKI_CATEGORIES.personajes, 'proj');
    expect(outcome.ok && outcome.entries).toEqual([
      expect.objectContaining({
        id: 'c1',
        projectId: 'proj',
        crop: 30,
        shape: 'square',
        imageUrl: '',
      }),
    ]);
    expect(outcome.ok && outcome.entries[0]?.texts.role).toBe('');
  });

  it('shows the remembered cover of a location that has no address of its own', async () => {
    storeLocationCoverCache({ l1: 'http://x/a.png', l2: 'http://x/b.png' });
    const cloud = recordingCloud({
      answer: () => ({
        data: [
          { id: 'l1', name: 'A' },
          { id: 'l2', name: 'B', image_url: 'http://x/own.png' },
        ],
      }),
    });
    const outcome = await listEntries(cloud.client, WIKI_CATEGORIES.localizaciones, 'proj');
    expect(outcome.ok && outcome.entries.map((e) => [e.imageUrl, e.coverUrl])).toEqual([
      ['', 'http://x/a.png'],
      ['http://x/own.png', ''],
    ]);
  });
});

describe('reading a long list', () => {
  it('reads page after page until one comes back short, in a total order', async () => {
    const cloud = recordingCloud({
      answer: (r) => {
        const [from] = r.range ?? [0];
        const size = from < 2000 ? 1000 : 3;
        return {
          data: Array.from({ length: size }, (_, i) => ({ id: `c${from + i}`, name: 'n' })),
        };
      },
    });
    const outcome = await listEntries(cloud.client, WIKI_CATEGORIES.personajes, 'proj');
    expect(cloud.requests.map((r) => r.range)).toEqual([
      [0, 999],
      [1000, 1999],
      [2000, 2999],
    ]);
    expect(cloud.requests[0]?.orders?.map((o) => o.column)).toEqual(['created_at', 'id']);
    expect(outcome.ok && outcome.entries.length).toBe(2003);
  });
});
