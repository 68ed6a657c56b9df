// The standing figures the chart draws. The SVG files in assets/silhouettes
// are the only source: the bundle carries their text, and each file's view
// box and outline are read from it here, so redrawing a figure is editing one
// file.
import type { Silhouette } from './types';

const files = import.meta.glob('../../../assets/silhouettes/*.svg', {
  query: '?raw',
  import: 'default',
  eager: true,
}) as Record<string, string>;

/** Reference heights of each set, in the order a tie is settled (the first wins). */
export const SILHOUETTE_ORDER = {
  male: [200, 190, 180, 170, 160, 150, 130, 115, 95],
  female: [170, 160, 150, 125, 90],
} as const;

/** One SVG source as a drawing; throws on a file that lacks what the chart needs. */
export function readSilhouette(source: string, referenceCm: number): Silhouette {
  const box = /viewBox="([^"]+)"/.exec(source)?.[1];
  const path = /<path\b[^>]*\sd="([^"]+)"/.exec(source)?.[1];
  const numbers =
    box
      ?.trim()
      .split(/[\s,]+/)
      .map(Number) ?? [];
  if (!path || numbers.length !== 4 || numbers.some((n) => !Number.isFinite(n))) {
    throw new Error(`silhouette of ${referenceCm} cm has no usable view box or path`);
  }
  const [, , width = 0, height = 0] = numbers;
  if (!(width > 0 && height > 0)) throw new Error(`silhouette of ${referenceCm} cm is empty`);
  return { referenceCm, viewBox: box!.trim(), width, height, path };
}

function loadSet(set: keyof typeof SILHOUETTE_ORDER): Silhouette[] {
  return SILHOUETTE_ORDER[set].map((cm) => {
    const entry = Object.entries(files).find(([name]) => name.endsWith(`/${set}-${cm}.svg`));
    if (!entry) throw new Error(`silhouette ${set}-${cm}.svg is missing`);
    return readSilhouette(entry[1], cm);
  });
}

export const SILHOUETTES: Record<'male' | 'female', Silhouette[]> = {
  male: loadSet('male'),
  female: loadSet('female'),
};

/**
 * The drawing whose reference height is nearest to the figure's height; on a
 * tie the earlier one in the set's order. Anything but "female" draws male.
 */
export function pickSilhouette(
  gender: string,
  heightCm: number,
  sets: Record<'male' | 'female', readonly Silhouette[]> = SILHOUETTES,
): Silhouette {
  const set = sets[gender === 'female' ? 'female' : 'male'];
  let best = set[0];
  if (!best) throw new Error('a silhouette set is empty');
  for (const candidate of set) {
    if (Math.abs(candidate.referenceCm - heightCm) < Math.abs(best.referenceCm - heightCm)) {
      best = candidate;
    }
  }
  return best;
}
