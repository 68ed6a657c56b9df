/**
 * Where the floating island sits. Its stored corner is kept inside the
 * window: a drag past an edge, a window made smaller, or a position stored on
 * a larger screen would otherwise leave the navigation out of reach, with no
 * other way back to the settings that could fix it.
 */
import type { IslandPosition } from './chromeLayout';

export interface Size {
  width: number;
  height: number;
}

/** Distance from the window's right and bottom edges when no position is stored. */
export const DEFAULT_ISLAND_MARGIN = { right: 24, bottom: 28 } as const;

export function defaultIslandPosition(island: Size, viewport: Size): IslandPosition {
  return {
    x: viewport.width - island.width - DEFAULT_ISLAND_MARGIN.right,
    y: viewport.height - island.height - DEFAULT_ISLAND_MARGIN.bottom,
  };
}

function clampAxis(value: number, size: number, room: number): number {
  // An island wider than the window keeps its start visible: that is where
  // the drag handle and the first buttons are.
  const max = Math.max(0, room - size);
  if (!Number.isFinite(value)) return max;
  return Math.min(Math.max(0, value), max);
}

/** The island's top-left corner moved just enough to lie wholly inside the window. */
export function clampIslandPosition(
  position: IslandPosition,
  island: Size,
  viewport: Size,
): IslandPosition {
  return {
    x: clampAxis(position.x, island.width, viewport.width),
    y: clampAxis(position.y, island.height, viewport.height),
  };
}
