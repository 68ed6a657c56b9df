// The points of the cumulative growth line.
import type { DailyWords, ProgressPoint } from '../sessions';

export interface GrowthPoint {
  date: string;
  total: number;
}

/**
 * The project's running total per date: the cloud's cumulative rows when it
 * has any, otherwise a running sum over the writer's history in date order.
 */
export function growthSeries(
  progress: readonly ProgressPoint[],
  history: DailyWords,
): GrowthPoint[] {
  if (progress.length > 0) {
    return progress.map((row) => ({
      date: row.session_date,
      total: Number.isFinite(Number(row.cumulative_words)) ? Number(row.cumulative_words) : 0,
    }));
  }
  let total = 0;
  return [...history.entries()]
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([date, words]) => {
      total += Number.isFinite(words) ? words : 0;
      return { date, total };
    });
}

/** The points from `from` to `to` by text comparison; an empty bound does not limit. */
export function pointsBetween(series: readonly GrowthPoint[], from: string, to: string) {
  return series.filter((p) => (!from || p.date >= from) && (!to || p.date <= to));
}

/** The dates the range fields start from: the series' ends, or today for an empty series. */
export function seriesBounds(series: readonly GrowthPoint[], today: string) {
  return series.length > 0
    ? { first: series[0]!.date, last: series[series.length - 1]!.date }
    : { first: today, last: today };
}
