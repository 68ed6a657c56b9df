import { describe, expect, it } from 'vitest';
import {
  clampHeight,
  columnCentre,
  dragOffset,
  layoutChart,
  scaleRange,
  scaleTop,
  stepZoom,
  wheelZoom,
} from './geometry';
import { pickSilhouette, SILHOUETTES } from './silhouettes';

const figure = (height: number, offset = 0, id = `f${height}`) => ({
  id,
  height,
  aspect: 0.3,
  offset,
});

describe('scale', () => {
  it.each([
    // visible heights, zoom, scale top S, range R
    [[180], 1, 450, 450],
    [[180], 0.6, 450, 750],
    [[180], 2.5, 450, 200],
    [[600], 1, 650, 650],
    [[], 1, 450, 450],
    [[401], 1, 500, 500],
    [[450, 120], 1.3, 500, 400],
    [[600], 0.6, 650, 1100],
  ])('heights %j at zoom %s: S=%s, R=%s', (heights, zoom, top, range) => {
    expect(scaleTop(heights)).toBe(top);
    expect(scaleRange(top, zoom)).toBe(range);
  });

  it.each([
    [1000, 600],
    [10, 60],
    ['', 60],
    ['abc', 60],
    [175.5, 175.5],
    [60, 60],
    [600, 600],
  ])('a height typed as %j is kept as %s', (typed, kept) => {
    expect(clampHeight(typed)).toBe(kept);
  });
});

describe('layout', () => {
  const area = { width: 300, height: 400 };

  it('puts the ground 40 cm above the bottom of a plot of at least 520 pixels', () => {
    const chart = layoutChart([figure(180)], 1, area);
    expect(chart.plot).toBe(520);
    expect(chart.ground).toBeCloseTo(24 + 520 - (40 / 450) * 520);
    expect(chart.height).toBeCloseTo(chart.ground + 34);
    const [only] = chart.figures;
    expect(only?.drawnHeight).toBeCloseTo((180 / 450) * 520);
    expect(only?.y).toBeCloseTo(chart.ground - (180 / 450) * 520);
    expect(only?.centre).toBe(56 + 60);
  });

  it('draws a line every 10 cm up to the range, major every 50', () => {
    const chart = layoutChart([figure(180)], 1, area);
    expect(chart.lines.map((l) => l.value)).toHaveLength(46);
    expect(chart.lines.filter((l) => l.major).map((l) => l.value)).toEqual([
      0, 50, 100, 150, 200, 250, 300, 350, 400, 450,
    ]);
    expect(chart.lines.at(-1)?.y).toBeCloseTo(chart.ground - 520);
    expect([chart.lineStart, chart.lineEnd]).toEqual([52, chart.width - 24]);
  });

  it.each([
    // figures, area width, chart width
    [[], 100, 216],
    [[], 900, 900],
    [[figure(180), figure(150)], 100, 56 + 240 + 80],
    [[figure(180, 35), figure(150, -20)], 100, 56 + 240 + 80 + 35],
    [[figure(180, -50)], 100, 56 + 120 + 80],
  ])('width with figures %j in an area %s wide is %s', (figures, width, expected) => {
    expect(layoutChart(figures, 1, { width, height: 400 }).width).toBe(expected);
  });

  it('grows upwards at a high zoom so the tallest figure is not clipped', () => {
    const plain = layoutChart([figure(600), figure(170)], 1, area);
    expect(plain.figures[0]?.y).toBeGreaterThanOrEqual(24);
    const zoomed = layoutChart([figure(600), figure(170)], 2.5, area);
    // At 2.5 the range is 300 cm: the 600 cm figure is twice the plot.
    expect(zoomed.range).toBe(300);
    expect(zoomed.figures[0]?.y).toBeCloseTo(24);
    expect(zoomed.height).toBeCloseTo(zoomed.ground + 34);
    expect(zoomed.lines.at(-1)?.value).toBe(600);
    expect(zoomed.lines.at(-1)?.y).toBeCloseTo(24);
  });
});

describe('dragging', () => {
  const chartWidth = 500;
  it.each([
    // column, offset at start, moved, figure width, resulting offset
    [0, 0, 100, 60, 100],
    [0, 0, 1000, 60, 500 - 24 - 30 - columnCentre(0)],
    [0, 0, -1000, 60, 24 + 30 - columnCentre(0)],
    [1, 40, -30, 60, 10],
    // A figure thinner than 24 pixels still keeps 12 from the margin.
    [0, 0, -1000, 10, 24 + 12 - columnCentre(0)],
  ])('column %s from %s moved %s (width %s) ends at offset %s', (col, start, moved, w, out) => {
    expect(dragOffset(columnCentre(col), start, moved, w, chartWidth)).toBeCloseTo(out);
  });

  it('stops a figure dragged far right with its edge 24 pixels from the chart edge', () => {
    const offset = dragOffset(columnCentre(2), 0, 5000, 80, 800);
    expect(columnCentre(2) + offset + 40).toBe(800 - 24);
  });
});

describe('zoom', () => {
  it.each([
    [1, 0.1, 1.1],
    [0.6, -0.1, 0.6],
    [0.65, -0.1, 0.6],
    [2.5, 0.1, 2.5],
    [2.45, 0.1, 2.5],
    [0.7, 0.1, 0.8],
  ])('%s stepped by %s is %s', (zoom, delta, next) => {
    expect(stepZoom(zoom, delta)).toBe(next);
  });

  it.each([
    [1, 100, 0.95],
    [1, -100, 1.05],
    [0.6, 100, 0.6],
    [2.5, -3, 2.5],
    [1, 0, 1],
  ])('zoom %s with a wheel delta of %s becomes %s', (zoom, deltaY, next) => {
    expect(wheelZoom(zoom, deltaY)).toBe(next);
  });

  it('many small steps stay on two decimals', () => {
    let zoom = 1;
    for (let i = 0; i < 7; i++) zoom = wheelZoom(zoom, -1);
    expect(zoom).toBe(1.35);
  });
});

describe('silhouettes', () => {
  it.each([
    ['male', 175, 180],
    ['female', 155, 160],
    ['male', 60, 95],
    ['male', 600, 200],
    ['male', 140, 150],
    ['male', 122.5, 130],
    ['female', 107.5, 125],
    ['female', 400, 170],
    ['other', 125, 130],
    ['', 92, 95],
  ])('%s at %s cm is drawn from the %s cm figure', (gender, height, reference) => {
    expect(pickSilhouette(gender, height).referenceCm).toBe(reference);
  });

  it.each([
    ['male', 200, 159.2, 587.6],
    ['male', 170, 206.2, 477.9],
    ['male', 95, 119.27, 282.916],
    ['female', 160, 108.7, 442.8],
    ['female', 90, 94.8, 253.6],
  ] as const)('the %s %s cm drawing has the view box %s x %s', (set, cm, width, height) => {
    const drawing = SILHOUETTES[set].find((s) => s.referenceCm === cm);
    expect(drawing).toMatchObject({ width, height, viewBox: `0 0 ${width} ${height}` });
    expect(drawing?.path).toMatch(/^M[\d. -]+C/);
  });

  it('keeps nine male and five female drawings', () => {
    expect(SILHOUETTES.male.map((s) => s.referenceCm)).toEqual([
      200, 190, 180, 170, 160, 150, 130, 115, 95,
    ]);
    expect(SILHOUETTES.female.map((s) => s.referenceCm)).toEqual([170, 160, 150, 125, 90]);
  });
});
