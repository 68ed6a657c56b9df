import { describe, expect, it } from 'vitest';
import { pickCard, type CardBox } from './cardPicking';

const box = (left: number, width = 100, top = 0, height = 150): CardBox => ({
  left,
  top,
  width,
  height,
});

describe('card under the pointer', () => {
  it.each([
    {
      name: 'the only card spanning the pointer',
      boxes: [box(0), box(200)],
      x: 250,
      y: 10,
      pick: 1,
    },
    {
      name: 'of overlapping cards, the one whose middle is nearest',
      boxes: [box(0, 120), box(80, 120)],
      x: 110,
      y: 10,
      pick: 1,
    },
    {
      name: 'a spanning card beats a nearer one that does not span',
      boxes: [box(0, 100, 0, 20), box(105, 100, 400, 20)],
      x: 98,
      y: 405,
      pick: 0,
    },
    {
      name: 'between cards, the nearest middle',
      boxes: [box(0), box(300)],
      x: 260,
      y: 75,
      pick: 1,
    },
    {
      name: 'cards turned edge-on are never picked',
      boxes: [box(0, 6), box(300)],
      x: 3,
      y: 75,
      pick: 1,
    },
    { name: 'no card at all', boxes: [box(0, 0, 0, 0)], x: 0, y: 0, pick: null },
  ])('$name', ({ boxes, x, y, pick }) => {
    expect(pickCard(boxes, x, y)).toBe(pick);
  });
});
