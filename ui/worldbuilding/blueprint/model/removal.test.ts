import { describe, expect, it } from 'vitest';
import { matchesSource, pictureAddresses, withoutSource } from './removal';

const card = (id: string, data: Record<string, unknown>, type = 'characterNode') => ({
  id,
  type,
  position: { x: 0, y: 0 },
  data,
});

describe('matching a source', () => {
  it.each([
    ['its own id', { id: 'S', data: {} }, true],
    ['data.wikiId', card('n1', { wikiId: 'S' }), true],
    ['data.refId', card('n1', { refId: 'S' }), true],
    ['data.id', card('n1', { id: 'S' }), true],
    ['a numeric id equal as text', card('n1', { wikiId: 42 }), false],
    ['another entry', card('n1', { wikiId: 'T' }), false],
    ['no data', { id: 'n1' }, false],
    ['not an object', 'S', false],
  ])('%s', (_, node, expected) => {
    expect(matchesSource(node, 'S')).toBe(expected);
  });

  it('compares numeric ids as text', () => {
    expect(matchesSource(card('n1', { wikiId: 42 }), '42')).toBe(true);
  });

  it('never matches an empty source id', () => {
    expect(matchesSource({ id: '', data: { wikiId: '' } }, '')).toBe(false);
  });
});

describe('removing a source from a board', () => {
  const nodes = [
    card('a', { wikiId: 'S' }),
    card('b', { wikiId: 'S' }),
    card('c', { wikiId: 'T' }),
    card('d', { label: 'Idea' }, 'default'),
  ];
  const edges = [
    { id: 'ab', source: 'a', target: 'b' },
    { id: 'ac', source: 'a', target: 'c' },
    { id: 'cb', source: 'c', target: 'b' },
    { id: 'cd', source: 'c', target: 'd' },
  ];

  it('removes every card of the source and every connection touching one', () => {
    const result = withoutSource(nodes, edges, 'S');
    expect(result.nodes.map((n) => n.id)).toEqual(['c', 'd']);
    expect(result.edges.map((e) => e.id)).toEqual(['cd']);
    expect(result.removed.map((n) => n.id)).toEqual(['a', 'b']);
  });

  it('leaves the board as it was when no card matches', () => {
    const result = withoutSource(nodes, edges, 'missing');
    expect(result.removed).toEqual([]);
    expect(result.nodes).toEqual(nodes);
    expect(result.edges).toEqual(edges);
  });
});

describe('pictures of removed nodes', () => {
  it('lists the addresses of image nodes only', () => {
    expect(
      pictureAddresses([
        card('i', { imageUrl: ' https://x/storage/v1/object/public/b/p.png ' }, 'imageNode'),
        card('j', { imageUrl: '' }, 'imageNode'),
        card('k', { imageUrl: 'https://x/y.png' }, 'characterNode'),
      ]),
    ).toEqual(['https://x/storage/v1/object/public/b/p.png']);
  });
});
