import { describe, expect, it } from 'vitest';
import { clampIslandPosition, defaultIslandPosition } from './island';

const island = { width: 300, height: 60 };
const window800 = { width: 800, height: 600 };

describe('the floating island stays inside the window', () => {
  it.each([
    ['inside: unchanged', { x: 100, y: 200 }, window800, { x: 100, y: 200 }],
    ['dragged past the right and bottom edges', { x: 790, y: 580 }, window800, { x: 500, y: 540 }],
    ['dragged past the left and top edges', { x: -120, y: -40 }, window800, { x: 0, y: 0 }],
    ['stored on a larger screen', { x: 2400, y: 1300 }, window800, { x: 500, y: 540 }],
    [
      'a window narrower than the island keeps its start',
      { x: 50, y: 10 },
      { width: 200, height: 40 },
      { x: 0, y: 0 },
    ],
    [
      'a position that is not a number goes to the far corner',
      { x: NaN, y: Infinity },
      window800,
      { x: 500, y: 540 },
    ],
  ])('%s', (_name, position, viewport, expected) => {
    expect(clampIslandPosition(position, island, viewport)).toEqual(expected);
  });

  it('starts 24px from the right and 28px from the bottom', () => {
    expect(defaultIslandPosition(island, window800)).toEqual({ x: 476, y: 512 });
  });
});
