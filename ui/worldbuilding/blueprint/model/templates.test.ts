import { describe, expect, it } from 'vitest';
import { frameBox, spokeHandles, templateById, TEMPLATES } from './templates';
import {
  place,
  templateItem,
  libraryItem,
  droppedPlaylist,
  playlistItem,
  PENDING_DRAG_TYPE,
} from './placement';
import type { BoardNode } from './types';

let n = 0;
const deps = { uuid: () => `u${++n}` };
const empty = { nodes: [] as BoardNode[], edges: [] };

describe('template geometry', () => {
  it.each([
    ['familyTreeThreePlants', 7, 6, 1181, 932],
    ['familyTreeFourPlants', 15, 14, 2301, 1232],
    ['monarchyThreePlants', 7, 6, 1181, 932],
    ['monarchyFourPlants', 15, 14, 2301, 1232],
    ['mystery', 9, 8, 1141, 1132],
  ])('%s: %i cards, %i links, frame %i x %i', (id, cards, links, width, height) => {
    const template = templateById(id)!;
    expect(template.nodes).toHaveLength(cards);
    expect(template.edges).toHaveLength(links);
    expect(frameBox(template)).toMatchObject({ width, height });
    const ids = new Set(template.nodes.map((c) => c.id));
    for (const e of template.edges) {
      expect(ids.has(e.source) && ids.has(e.target)).toBe(true);
    }
  });

  it('places the larger trees’ middle row under each pair', () => {
    const xs = templateById('familyTreeFourPlants')!
      .nodes.filter((c) => /-m\d$/.test(c.id))
      .map((c) => c.position.x);
    expect(xs).toEqual([140, 700, 1260, 1820]);
  });

  it('joins cards with the two kinds of link, named by their short names', () => {
    const edges = templateById('familyTreeThreePlants')!.edges;
    expect(edges[0]).toEqual({
      id: 'temp-e-t1-m1',
      source: 'temp-ft-t1',
      target: 'temp-ft-m1',
      sourceHandle: 'out-bottom',
      targetHandle: 'in-top',
    });
    expect(edges[1]).toMatchObject({
      id: 'temp-e-t2-m1',
      sourceHandle: 'in-bottom',
      targetHandle: 'out-top',
    });
  });

  it('gives the mystery spokes their fixed directions', () => {
    const spokes = templateById('mystery')!.edges.map((e) => `${e.sourceHandle}>${e.targetHandle}`);
    const up = 'out-top>in-bottom';
    const right = 'out-right>in-left';
    const down = 'out-bottom>in-top';
    const left = 'out-left>in-right';
    expect(spokes).toEqual([up, right, right, right, down, down, left, left]);
    expect(templateById('mystery')!.edgeColor).toBe('#7f0a0a');
  });

  it.each([
    [0, -1, ['out-top', 'in-bottom']],
    [0, 1, ['out-bottom', 'in-top']],
    [-2, 1, ['out-left', 'in-right']],
    [2, 2, ['out-bottom', 'in-top']],
  ])('a spoke towards (%i, %i) uses %j', (dx, dy, handles) => {
    expect(spokeHandles(dx, dy)).toEqual(handles);
  });

  it('every card is a blank character card; the mystery hub has its own title', () => {
    for (const template of TEMPLATES) {
      for (const card of template.nodes) {
        expect(card.data).toMatchObject({
          wikiId: '__blueprint_character_blank__',
          kind: 'character',
          label: '',
          imageUrl: null,
        });
      }
    }
    expect(templateById('mystery')!.nodes[0]!.data.labelI18nKey).toBe(
      'wiki.blueprint.template_mystery_hub',
    );
  });
});

describe('inserting a template', () => {
  it('puts the cards in a frame at the click, padded 56 left and 80 on top', () => {
    const board = place(
      empty,
      templateItem('familyTreeThreePlants'),
      { x: 300, y: 400 },
      { uuid: () => 'U' },
    );
    const [frame, ...cards] = board.nodes;
    expect(frame).toMatchObject({
      id: 'temp-group-U',
      type: 'group',
      position: { x: 300, y: 400 },
      data: { label: 'Ejemplo Árbol 3 plantas' },
      style: { width: 1181, height: 932, zIndex: -1 },
      zIndex: -1,
      dragHandle: '.group-drag-handle',
    });
    expect(cards.find((c) => c.id === 'temp-ft-t1-U')).toMatchObject({
      position: { x: 56, y: 80 },
      parentId: 'temp-group-U',
      extent: 'parent',
    });
    expect(board.edges.every((e) => e.style?.stroke === '#000000' && e.type === 'smoothstep')).toBe(
      true,
    );
  });

  it('centres the mystery hub at (456, 480) inside its frame', () => {
    const board = place(empty, templateItem('mystery'), { x: 0, y: 0 }, { uuid: () => 'U' });
    expect(board.nodes.find((c) => c.id === 'temp-myst-c-U')!.position).toEqual({ x: 456, y: 480 });
  });

  it('twice gives two copies whose ids differ by suffix and whose links stay within each copy', () => {
    const once = place(empty, templateItem('monarchyThreePlants'), { x: 0, y: 0 }, deps);
    const twice = place(once, templateItem('monarchyThreePlants'), { x: 2000, y: 0 }, deps);
    expect(new Set(twice.nodes.map((c) => c.id)).size).toBe(16);
    const frames = twice.nodes.filter((c) => c.type === 'group');
    expect(frames).toHaveLength(2);
    const parentOf = new Map(twice.nodes.map((c) => [c.id, c.parentId]));
    for (const e of twice.edges) expect(parentOf.get(e.source)).toBe(parentOf.get(e.target));
    expect(new Set(twice.edges.map((e) => e.id)).size).toBe(12);
  });

  it('places nothing for an unknown template', () => {
    expect(place(empty, templateItem('nope'), { x: 0, y: 0 }, deps)).toBe(empty);
  });
});

describe('placing library items', () => {
  const frame: BoardNode = {
    id: 'f',
    type: 'group',
    position: { x: 0, y: 0 },
    data: {},
    style: { width: 600, height: 600 },
  };

  it('a chapter clicked inside a frame becomes its child, sized 248 by 226', () => {
    const entry = {
      wikiId: 'ch1',
      kind: 'chapter' as const,
      title: 'One',
      subtitle: '#1',
      imageUrl: null,
      previewText: 'Once…',
    };
    const board = place(
      { nodes: [frame], edges: [] },
      libraryItem(entry),
      { x: 100, y: 120 },
      { uuid: () => 'c' },
    );
    expect(board.nodes[1]).toEqual({
      id: 'c',
      type: 'chapterNode',
      position: { x: 100, y: 120 },
      parentId: 'f',
      width: 248,
      height: 226,
      style: { width: 248, height: 226 },
      data: {
        wikiId: 'ch1',
        kind: 'chapter',
        label: 'One',
        subtitle: '#1',
        previewText: 'Once…',
        imageUrl: null,
      },
    });
  });

  it('a character card carries the crop', () => {
    const entry = {
      wikiId: 'w',
      kind: 'character' as const,
      title: 'Ana',
      subtitle: 'Hero',
      imageUrl: 'https://x/a.png',
      imagePositionYPercent: 30,
    };
    const board = place(empty, libraryItem(entry), { x: 1, y: 2 }, { uuid: () => 'k' });
    expect(board.nodes[0]).toMatchObject({
      type: 'characterNode',
      data: { label: 'Ana', imagePositionYPercent: 30 },
    });
  });

  it('an unknown kind places nothing', () => {
    const entry = { wikiId: 'w', kind: 'spell' as never, title: '', subtitle: '', imageUrl: null };
    expect(place(empty, libraryItem(entry), { x: 0, y: 0 }, deps)).toBe(empty);
  });
});

describe('dropped playlists', () => {
  const row = { id: 'p1', user_id: 'u1', name: 'Rain', youtube_playlist_id: null };

  it('reads the item a library row carries', () => {
    expect(PENDING_DRAG_TYPE).toBe('application/x-nerith-blueprint-pending');
    expect(droppedPlaylist(JSON.stringify(playlistItem(row)))).toEqual({
      playlistId: 'p1',
      userId: 'u1',
      name: 'Rain',
      youtubePlaylistId: '',
    });
  });

  it.each([
    ['not JSON', '{'],
    [
      'another mode',
      JSON.stringify({ mode: 'library', type: 'playlistNode', data: { playlistId: 'p' } }),
    ],
    ['another type', JSON.stringify({ mode: 'music', type: 'group', data: { playlistId: 'p' } })],
    ['no playlist id', JSON.stringify({ mode: 'music', type: 'playlistNode', data: {} })],
  ])('ignores %s', (_, json) => {
    expect(droppedPlaylist(json)).toBeNull();
  });
});
