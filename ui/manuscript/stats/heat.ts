// How strongly a calendar day is coloured, by its words against the daily goal.

export type HeatLevel = 0 | 1 | 2 | 3 | 4;
export const HEAT_LEVELS: readonly HeatLevel[] = [0, 1, 2, 3, 4];

export function heatLevel(words: number, goal: number): HeatLevel {
  if (!Number.isFinite(words) || words <= 0) return 0;
  const g = Math.max(Number.isFinite(goal) ? goal : 1, 1);
  if (words >= g) return 4;
  if (words >= 0.75 * g) return 3;
  if (words >= 0.45 * g) return 2;
  return 1;
}
