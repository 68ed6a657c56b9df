import { describe, expect, it } from 'vitest';
import { applyChapters, applyWikiEntries, isWikiCard } from './refresh';
import type { BoardNode } from './types';

const card = (id: string, type: string, data: Record<string, unknown>): BoardNode => ({
  id,
  type,
  position: { x: 0, y: 0 },
  data,
});

describe('chapter cards', () => {
  const nodes = [
    card('c', 'chapterNode', {
      wikiId: 'ch',
      kind: 'chapter',
      label: 'Old',
      subtitle: '#1',
      previewText: '',
    }),
  ];

  it('take the title, number and preview of their chapter', () => {
    const next = applyChapters(
      nodes,
      new Map([
        ['ch', { id: 'ch', title: ' New ', order_index: 2, content: '<p>Hello&nbsp;there</p>' }],
      ]),
    );
    expect(next[0]!.data).toMatchObject({
      label: 'New',
      subtitle: '#3',
      previewText: 'Hello there',
    });
  });

  it('keep their label when the title is empty, and show no number without one', () => {
    const next = applyChapters(
      nodes,
      new Map([['ch', { id: 'ch', title: '  ', order_index: null, content: '' }]]),
    );
    expect(next[0]!.data).toMatchObject({ label: 'Old', subtitle: '' });
  });

  it('cut a long preview at 2500 characters with an ellipsis', () => {
    const next = applyChapters(
      nodes,
      new Map([['ch', { id: 'ch', title: 'T', order_index: 0, content: 'a'.repeat(3000) }]]),
    );
    expect(next[0]!.data.previewText).toBe(`${'a'.repeat(2500)}…`);
  });

  it('give back the very same list when nothing changed or the chapter is gone', () => {
    const same = applyChapters(
      nodes,
      new Map([['ch', { id: 'ch', title: 'Old', order_index: 0, content: '' }]]),
    );
    expect(same).toBe(nodes);
    expect(applyChapters(nodes, new Map())).toBe(nodes);
  });
});

describe('wiki cards', () => {
  const section = (entries: object[]) => [
    { categoryId: 'personajes' as const, entries: entries as never[] },
  ];
  const ana = {
    wikiId: 'w1',
    kind: 'character',
    title: 'Ana',
    subtitle: 'Hero',
    imageUrl: null,
    imagePositionYPercent: 40,
  };

  it.each([
    ['a card of an entry', { wikiId: 'w1', kind: 'character' }, true],
    [
      'a blank template card',
      { wikiId: '__blueprint_character_blank__', kind: 'character' },
      false,
    ],
    [
      'a card with a fixed title',
      { wikiId: 'w1', kind: 'character', labelI18nKey: 'wiki.blueprint.x' },
      false,
    ],
    ['a chapter', { wikiId: 'w1', kind: 'chapter' }, false],
    ['an idea', { label: 'x', kind: 'idea' }, false],
  ])('%s follows the wiki: %s', (_, data, expected) => {
    expect(isWikiCard(card('n', 'characterNode', data))).toBe(expected);
  });

  it('take the renamed entry’s title, subtitle, picture and crop', () => {
    const nodes = [
      card('n', 'characterNode', {
        wikiId: 'w1',
        kind: 'character',
        label: 'Old',
        imageUrl: 'https://x/a.png',
      }),
    ];
    expect(applyWikiEntries(nodes, section([ana]))[0]!.data).toEqual({
      wikiId: 'w1',
      kind: 'character',
      label: 'Ana',
      subtitle: 'Hero',
      imageUrl: null,
      imagePositionYPercent: 40,
    });
  });

  it('match by kind as well as id', () => {
    const nodes = [card('n', 'locationNode', { wikiId: 'w1', kind: 'location', label: 'Old' })];
    expect(applyWikiEntries(nodes, section([ana]))).toBe(nodes);
  });

  it('leave a blank template card alone, and give back the same list when nothing changed', () => {
    const nodes = [
      card('b', 'characterNode', {
        wikiId: '__blueprint_character_blank__',
        kind: 'character',
        label: '',
        labelI18nKey: 'wiki.blueprint.template_character_blank',
      }),
      card('n', 'characterNode', {
        wikiId: 'w1',
        kind: 'character',
        label: 'Ana',
        subtitle: 'Hero',
        imageUrl: null,
        imagePositionYPercent: 40,
      }),
    ];
    expect(applyWikiEntries(nodes, section([ana]))).toBe(nodes);
  });
});
