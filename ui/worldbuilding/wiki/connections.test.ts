import { describe, expect, it } from 'vitest';
import { normaliseBoard } from '../blueprint/model/normalise';
import { ENGLISH_TEXTS } from '../blueprint/model/types';
import { BLANK_CHARACTER_ID } from '../blueprint/model/kinds';
import { connectionLines } from './connections';

const t = (key: string) => `«${key}»`;

const card = (id: string, type: string, data: Record<string, unknown>) => ({
  id,
  type,
  position: { x: 0, y: 0 },
  data,
});
const link = (id: string, source: string, target: string, label?: string) => ({
  id,
  source,
  target,
  ...(label === undefined ? {} : { label }),
});

/** The board as stored; read through the board's own reading, as the card does. */
function lines(nodes: unknown[], edges: unknown[], kind = 'character' as const, wikiId = 'me') {
  const board = normaliseBoard(nodes, edges, ENGLISH_TEXTS);
  return connectionLines(board, kind, wikiId, t);
}

describe('connectionLines', () => {
  it('merges two cards of the same character into one line, labels sorted once each', () => {
    const result = lines(
      [
        card('a', 'characterNode', { wikiId: 'me', label: 'Me' }),
        card('b', 'characterNode', { wikiId: 'me', label: 'Me' }),
        card('x1', 'characterNode', { wikiId: 'rowan', label: 'Rowan' }),
        card('x2', 'characterNode', { wikiId: 'rowan', label: 'Rowan' }),
      ],
      [
        link('e1', 'a', 'x1', ' sworn '),
        link('e2', 'x2', 'b', 'Ally'),
        link('e3', 'b', 'x1', 'ally'),
        link('e4', 'a', 'x2', '  '),
      ],
    );
    expect(result).toEqual([
      {
        key: 'character:rowan',
        categoryLabel: '«wiki.categories.personajes»',
        name: 'Rowan',
        labels: ['Ally', 'ally', 'sworn'],
      },
    ]);
  });

  it('sorts lines by category and name ignoring case and accents', () => {
    const result = lines(
      [
        card('me', 'characterNode', { wikiId: 'me' }),
        card('l1', 'locationNode', { wikiId: 'l1', label: 'zeta' }),
        card('l2', 'locationNode', { wikiId: 'l2', label: 'Álamo' }),
        card('l3', 'locationNode', { wikiId: 'l3', label: 'beta' }),
        card('c1', 'characterNode', { wikiId: 'c1', label: 'Éowyn' }),
      ],
      ['l1', 'l2', 'l3', 'c1'].map((id, i) => link(`e${i}`, 'me', id)),
    );
    // Locations («…localizaciones») come before characters («…personajes»).
    expect(result.map((l) => l.name)).toEqual(['Álamo', 'beta', 'zeta', 'Éowyn']);
  });

  it('keeps each idea apart, gathers placeholders by kind, and names them', () => {
    const result = lines(
      [
        card('me', 'characterNode', { wikiId: 'me' }),
        card('i1', 'default', { label: 'Twist' }),
        card('i2', 'default', { label: 'Twist' }),
        card('p1', 'characterNode', { wikiId: BLANK_CHARACTER_ID, label: 'x' }),
        card('p2', 'characterNode', { wikiId: '' }),
        card('p3', 'floraNode', { wikiId: '' }),
        card('k', 'chapterNode', { wikiId: 'ch1', label: 'One' }),
        card('tk', 'locationNode', {
          wikiId: 'l9',
          label: 'raw',
          labelI18nKey: 'wiki.blueprint.template_mystery_hub',
        }),
      ],
      ['i1', 'i2', 'p1', 'p2', 'p3', 'k', 'tk'].map((id, i) => link(`e${i}`, id, 'me', `L${i}`)),
    );
    expect(result.map((l) => [l.key, l.name, l.labels])).toEqual(
      expect.arrayContaining([
        ['idea:i1', 'Twist', ['L0']],
        ['idea:i2', 'Twist', ['L1']],
        ['ph:character', '«wiki.blueprint.detail_links_placeholder_character»', ['L2', 'L3']],
        ['ph:flora', '«wiki.blueprint.detail_links_placeholder_wiki_slot»', ['L4']],
        ['chapter:ch1', 'One', ['L5']],
        ['location:l9', '«wiki.blueprint.template_mystery_hub»', ['L6']],
      ]),
    );
    expect(result).toHaveLength(6);
    expect(result.find((l) => l.key === 'idea:i1')?.categoryLabel).toBe(
      '«wiki.blueprint.node_sub_idea»',
    );
    expect(result.find((l) => l.key === 'chapter:ch1')?.categoryLabel).toBe(
      '«wiki.library.chapters»',
    );
  });

  it.each([
    [
      'no card of the entry',
      [card('x', 'characterNode', { wikiId: 'other' })],
      [link('e', 'x', 'x')],
    ],
    [
      'cards linked only to post-its, images and frames',
      [
        card('me', 'characterNode', { wikiId: 'me' }),
        card('p', 'postItNode', { title: 't' }),
        card('img', 'imageNode', {}),
        card('g', 'group', {}),
      ],
      [link('e1', 'me', 'p'), link('e2', 'img', 'me'), link('e3', 'me', 'g')],
    ],
    [
      'a link between two cards of the entry itself',
      [card('a', 'characterNode', { wikiId: 'me' }), card('b', 'characterNode', { wikiId: 'me' })],
      [link('e', 'a', 'b', 'self')],
    ],
    [
      'a note card carrying the same id, which is another entry',
      [card('a', 'noteNode', { wikiId: 'me' })],
      [],
    ],
  ])('lists nothing for %s', (_name, nodes, edges) => {
    expect(lines(nodes, edges)).toEqual([]);
  });
});
