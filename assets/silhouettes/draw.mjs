#!/usr/bin/env node
// Draws the height comparator's standing figures into one SVG per reference
// height: `node assets/silhouettes/draw.mjs` rewrites male-<cm>.svg and
// female-<cm>.svg beside this script. The SVGs are what the interface reads
// (each file's view box and its one path); this script is only how they were
// made, kept so a figure can be redrawn instead of hand-edited.
//
// A figure is measured in head heights, the way figure drawing does it: a
// toddler is under five heads tall with short legs, an adult seven to eight
// with the crotch at half height. Each view box has its own width-to-height
// ratio, so the arms hang closer or further from the body to fill it, and a
// very narrow box makes a slimmer build rather than a clipped one.
import { writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));

/** Reference height (cm) and view box size of every drawing, in the sets' order. */
export const FIGURES = {
  male: [
    [200, 159.2, 587.6],
    [190, 145.7, 545.1],
    [180, 164.5, 507.5],
    [170, 206.2, 477.9],
    [160, 148.5, 458.7],
    [150, 128.9, 413.5],
    [130, 142.929, 370.936],
    [115, 97.99, 312.936],
    [95, 119.27, 282.916],
  ],
  female: [
    [170, 138.6, 477.8],
    [160, 108.7, 442.8],
    [150, 123.5, 420.6],
    [125, 97.6, 345.5],
    [90, 94.8, 253.6],
  ],
};

const lerp = (a, b, t) => a + (b - a) * Math.max(0, Math.min(1, t));
/** 0 for a toddler, 1 for a grown adult: proportions blend between the two. */
const growth = (cm) => Math.max(0, Math.min(1, (cm - 90) / (165 - 90)));

function proportions(cm, sex) {
  const g = growth(cm);
  const female = sex === 'female';
  return {
    heads: cm >= 165 ? lerp(7, 7.9, (cm - 165) / 35) : lerp(4.6, 7, g),
    crotch: lerp(0.57, 0.5, g), // share of the height above the crotch
    headHalfWidth: lerp(0.43, 0.38, g),
    neck: lerp(0.15, female ? 0.14 : 0.18, g),
    shoulderY: lerp(1.12, 1.3, g),
    shoulder: lerp(0.72, female ? 0.86 : 1.02, g),
    chest: lerp(0.66, female ? 0.72 : 0.86, g),
    waist: lerp(0.62, female ? 0.56 : 0.72, g),
    hip: lerp(0.66, female ? 0.9 : 0.78, g),
    knee: lerp(0.34, 0.3, g),
    ankle: lerp(0.2, 0.17, g),
    upperArm: lerp(0.2, female ? 0.16 : 0.2, g),
    wrist: lerp(0.1, 0.085, g),
    hand: lerp(0.5, 0.72, g),
    foot: lerp(0.36, 0.42, g),
    hair: female,
  };
}

/** Catmull-Rom through the points as cubic curves: one smooth closed outline. */
function smoothClosed(points) {
  const n = points.length;
  const at = (i) => points[(i + n) % n];
  const f = (v) => Number(v.toFixed(2));
  let d = `M${f(points[0][0])} ${f(points[0][1])}`;
  for (let i = 0; i < n; i++) {
    const [p0, p1, p2, p3] = [at(i - 1), at(i), at(i + 1), at(i + 2)];
    const c1 = [p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6];
    const c2 = [p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6];
    d += `C${f(c1[0])} ${f(c1[1])} ${f(c2[0])} ${f(c2[1])} ${f(p2[0])} ${f(p2[1])}`;
  }
  return `${d}Z`;
}

export function drawFigure(cm, sex, width, height) {
  const p = proportions(cm, sex);
  const margin = Math.max(1, width * 0.012);
  const top = margin;
  const tall = height - top - 0.5;
  const u = tall / p.heads; // one head height in user units
  const cx = width / 2;
  const room = width / 2 - margin; // half width the figure may use

  const yShoulder = top + p.shoulderY * u;
  const yCrotch = top + tall * p.crotch;
  const yWaist = yShoulder + (yCrotch - yShoulder) * 0.55;
  const yHip = yCrotch - 0.3 * u;
  const yWrist = yCrotch + 0.15 * u;
  const ySole = top + tall;
  const yAnkle = ySole - 0.22 * u;
  const yKnee = yCrotch + (yAnkle - yCrotch) * 0.5;
  const armLength = yWrist - yShoulder;
  const reach = armLength + p.hand * u;

  // Arms hang clear of the body, spread as far as the box's width allows;
  // when even a small spread would not clear the hips, the whole build gets
  // slimmer (k) rather than the arms sinking into the body.
  let k = 1.15;
  let spread = 0;
  let armJoint = [0, 0];
  const wrist = () => p.wrist * u * k;
  const clears = () => {
    armJoint = [(p.shoulder - p.upperArm * 0.5) * u * k, yShoulder + 0.12 * u];
    const free = room - armJoint[0] - wrist() * 1.2;
    if (free <= 0) return false;
    spread = Math.min(0.4, Math.asin(Math.min(1, free / reach)));
    const innerAtHip =
      armJoint[0] +
      ((yHip - armJoint[1]) / Math.cos(spread)) * Math.sin(spread) -
      p.upperArm * u * k * 0.45 * Math.cos(spread);
    return innerAtHip >= (p.hip + 0.16) * u * k;
  };
  while (!clears() && k > 0.3) k *= 0.97;
  const w = (share) => share * u * k;
  const sin = Math.sin(spread);
  const cos = Math.cos(spread);
  // Along the arm: distance t from the shoulder joint, offset o across it (outwards positive).
  const arm = (t, o) => [armJoint[0] + t * sin + o * cos, armJoint[1] + t * cos - o * sin];
  const handEnd = armLength + p.hand * u * (cm < 120 ? 0.85 : 1);

  const headRx = p.headHalfWidth * u;
  const headCy = top + 0.5 * u;
  const yNeck = top + (p.hair ? 1.0 : 0.97) * u;

  const right = [];
  right.push([w(p.neck), yNeck]);
  right.push([w(p.neck) * 1.1, yShoulder - 0.14 * u]);
  right.push([w(p.shoulder) * 0.78, yShoulder - 0.03 * u]);
  right.push(arm(0.05 * u, w(p.upperArm) * 0.55));
  right.push(arm(armLength * 0.45, w(p.upperArm) * 0.5));
  right.push(arm(armLength * 0.8, w(p.wrist) * 0.75));
  right.push(arm(armLength, w(p.wrist) * 0.6));
  right.push(arm(armLength + (handEnd - armLength) * 0.55, w(p.wrist) * 0.85));
  right.push(arm(handEnd, 0));
  right.push(arm(armLength + (handEnd - armLength) * 0.45, -w(p.wrist) * 0.75));
  right.push(arm(armLength, -w(p.wrist) * 0.6));
  right.push(arm(armLength * 0.55, -w(p.upperArm) * 0.45));
  right.push(arm(0.5 * u, -w(p.upperArm) * 0.45));
  right.push([w(p.chest), yShoulder + 0.7 * u]);
  if (p.hair) right.push([w(p.chest) * 1.03, yShoulder + 1.0 * u]);
  right.push([w(p.waist), yWaist]);
  right.push([w(p.hip), yHip]);
  right.push([w(p.hip) * 0.96, yCrotch + 0.3 * u]);
  right.push([w(p.knee) + w(0.1), yKnee]);
  right.push([w(p.ankle) + w(0.05), yAnkle]);
  right.push([w(p.ankle) + w(p.foot) * 0.6, ySole - 0.1 * u]);
  right.push([w(p.ankle) + w(p.foot) * 0.55, ySole]);
  right.push([w(0.1), ySole]);
  right.push([w(0.1), yAnkle]);
  right.push([w(0.09), yKnee]);
  right.push([w(0.05), yCrotch + 0.3 * u]);

  const body = [...right, [0, yCrotch], ...right.map(([x, y]) => [-x, y]).reverse()];
  // The head closes the outline from the left of the neck over the top to
  // its right, so no seam is drawn across the chin. Long hair widens the
  // head and falls to the jaw.
  const head = [];
  const hairRx = p.hair ? headRx * 1.16 : headRx;
  if (p.hair) head.push([-hairRx * 0.98, top + 0.93 * u]);
  for (let deg = 200; deg >= -20; deg -= 20) {
    const a = (deg * Math.PI) / 180;
    const rx = p.hair && Math.sin(a) < 0.3 ? hairRx : headRx * (p.hair ? 1.08 : 1);
    head.push([Math.cos(a) * rx, headCy - Math.sin(a) * 0.5 * u * (p.hair ? 1.06 : 1)]);
  }
  if (p.hair) head.push([hairRx * 0.98, top + 0.93 * u]);
  const outline = [...body, ...head].map(([x, y]) => [cx + x, y]);
  return smoothClosed(outline);
}

function svgFile(cm, sex, width, height) {
  const d = drawFigure(cm, sex, width, height);
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${width} ${height}" ` +
    `data-height-cm="${cm}" data-set="${sex}">\n` +
    `  <path fill="#7c3aed" fill-opacity="0.3" stroke="#7c3aed" stroke-linejoin="round" d="${d}"/>\n` +
    `</svg>\n`
  );
}

for (const [sex, list] of Object.entries(FIGURES)) {
  for (const [cm, width, height] of list) {
    writeFileSync(join(here, `${sex}-${cm}.svg`), svgFile(cm, sex, width, height));
  }
}
