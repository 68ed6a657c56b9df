// The comparator chart as numbers: the scale, the ground, the lines and where
// each figure stands. Kept free of React so the measurements can be checked
// against the figures a writer would read off the chart.

export const MIN_HEIGHT_CM = 60;
export const MAX_HEIGHT_CM = 600;

export const CHART = {
  left: 56,
  column: 120,
  topPad: 24,
  bottomPad: 34,
  minPlot: 520,
  step: 10,
  major: 50,
  minScaleTop: 400,
  groundLift: 40,
  dragMargin: 24,
  tail: 80,
  minFigure: 28,
  /** Width of a chart with no figure beyond the left margin. */
  emptyWidth: 160,
} as const;

export const ZOOM = { min: 0.6, max: 2.5, buttonStep: 0.1, wheelStep: 0.05, initial: 1 } as const;

/** A typed height as stored: 60 to 600 cm; anything that is not a number counts as 0, so 60. */
export function clampHeight(value: unknown): number {
  const n = typeof value === 'number' ? value : Number(value);
  const safe = Number.isFinite(n) ? n : 0;
  return Math.min(MAX_HEIGHT_CM, Math.max(MIN_HEIGHT_CM, safe));
}

/** The zoom after a step, kept in range and at two decimals so steps never drift. */
export function stepZoom(zoom: number, delta: number): number {
  const next = Math.min(ZOOM.max, Math.max(ZOOM.min, zoom + delta));
  return Math.round(next * 100) / 100;
}

/** A wheel turn zooms: down (positive deltaY) out, up in. */
export function wheelZoom(zoom: number, deltaY: number): number {
  if (deltaY === 0) return zoom;
  return stepZoom(zoom, deltaY > 0 ? -ZOOM.wheelStep : ZOOM.wheelStep);
}

/** The scale's top before zoom: the tallest visible figure (at least 400 cm) rounded up, plus 50. */
export function scaleTop(heights: readonly number[]): number {
  const tallest = Math.max(CHART.minScaleTop, ...heights);
  return Math.ceil(tallest / CHART.major) * CHART.major + CHART.major;
}

/** The centimetres the plot spans at a zoom: zooming in shrinks it, so figures grow. */
export function scaleRange(top: number, zoom: number): number {
  return Math.ceil(top / zoom / CHART.major) * CHART.major;
}

export interface ChartFigureInput {
  id: string;
  height: number;
  /** View box width over height of the drawing the figure uses. */
  aspect: number;
  /** Horizontal drag offset in pixels. */
  offset: number;
}

export interface ChartFigure {
  id: string;
  height: number;
  column: number;
  centre: number;
  x: number;
  y: number;
  width: number;
  drawnHeight: number;
}

export interface ScaleLine {
  value: number;
  y: number;
  major: boolean;
}

export interface ChartLayout {
  width: number;
  height: number;
  ground: number;
  range: number;
  plot: number;
  lines: ScaleLine[];
  lineStart: number;
  lineEnd: number;
  figures: ChartFigure[];
}

/** Pixel height of a figure and its drawn width, from the range and the plot height. */
function figureSize(height: number, aspect: number, range: number, plot: number) {
  const drawnHeight = Math.max(CHART.minFigure, (height / range) * plot);
  return { drawnHeight, width: drawnHeight * aspect };
}

/**
 * The whole chart for the visible figures, in list order, in an area of the
 * given size. At a zoom above 1 the range can fall below the tallest figure;
 * the drawing then grows upwards (ground and figures move down, the scale
 * goes on) so that no head is cut off.
 */
export function layoutChart(
  figures: readonly ChartFigureInput[],
  zoom: number,
  area: { width: number; height: number },
): ChartLayout {
  const heights = figures.map((f) => clampHeight(f.height));
  const range = scaleRange(scaleTop(heights), zoom);
  const plot = Math.max(CHART.minPlot, area.height - CHART.topPad - CHART.bottomPad);
  const px = (cm: number) => (cm / range) * plot;
  const baseGround = CHART.topPad + plot - px(CHART.groundLift);

  const tallestDrawn = Math.max(0, ...heights.map((h) => Math.max(CHART.minFigure, px(h))));
  const overflow = Math.max(0, tallestDrawn - (baseGround - CHART.topPad));
  const ground = baseGround + overflow;

  const maxOffset = Math.max(0, ...figures.map((f) => f.offset));
  const width =
    figures.length === 0
      ? Math.max(area.width, CHART.left + CHART.emptyWidth)
      : Math.max(area.width, CHART.left + figures.length * CHART.column + CHART.tail + maxOffset);

  const lines: ScaleLine[] = [];
  const tallest = Math.max(0, ...heights);
  const lastValue = Math.max(range, Math.ceil(tallest / CHART.major) * CHART.major);
  for (let value = 0; value <= lastValue; value += CHART.step) {
    lines.push({ value, y: ground - px(value), major: value % CHART.major === 0 });
  }

  const placed = figures.map((f, column): ChartFigure => {
    const height = heights[column] ?? clampHeight(f.height);
    const { drawnHeight, width: figureWidth } = figureSize(height, f.aspect, range, plot);
    const centre = CHART.left + column * CHART.column + CHART.column / 2 + f.offset;
    return {
      id: f.id,
      height,
      column,
      centre,
      x: centre - figureWidth / 2,
      y: ground - drawnHeight,
      width: figureWidth,
      drawnHeight,
    };
  });

  return {
    width,
    height: ground + CHART.bottomPad,
    ground,
    range,
    plot,
    lines,
    lineStart: CHART.left - 4,
    lineEnd: width - CHART.dragMargin,
    figures: placed,
  };
}

/**
 * The drag offset that puts a figure's centre where the pointer took it,
 * held so the whole figure stays inside the chart's side margins.
 */
export function dragOffset(
  columnCentre: number,
  startOffset: number,
  moved: number,
  figureWidth: number,
  chartWidth: number,
): number {
  const half = Math.max(12, figureWidth / 2);
  const lowest = CHART.dragMargin + half;
  const highest = chartWidth - CHART.dragMargin - half;
  const wanted = columnCentre + startOffset + moved;
  const centre = highest < lowest ? lowest : Math.min(highest, Math.max(lowest, wanted));
  return centre - columnCentre;
}

/** Where a figure's column puts its centre before any drag. */
export function columnCentre(column: number): number {
  return CHART.left + column * CHART.column + CHART.column / 2;
}
