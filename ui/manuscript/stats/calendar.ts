// The month grids of the activity calendars and the months a range shows.
import { dateOfDay, dayNumber, monthSpan, shiftMonth, monthText, type Month } from './dates';

export interface CalendarCell {
  date: string;
  day: number;
  /** Whether the day belongs to the month the grid is drawn for. */
  inMonth: boolean;
}

/** Six weeks of seven days, Monday first, starting on the Monday on or before the 1st. */
export function monthGrid({ year, month }: Month): CalendarCell[] {
  const first = dayNumber(`${monthText({ year, month })}-01`);
  if (first === null) return [];
  // Day 0 (1970-01-01) was a Thursday: three days after a Monday.
  const weekday = (((first + 3) % 7) + 7) % 7;
  const start = first - weekday;
  return Array.from({ length: 42 }, (_, i) => {
    const date = dateOfDay(start + i);
    return {
      date,
      day: Number(date.slice(8, 10)),
      inMonth: date.startsWith(monthText({ year, month })),
    };
  });
}

/** The most months one range draws. */
export const MAX_RANGE_MONTHS = 12;

/**
 * The months from one to the other, both included, in calendar order however
 * the two were given; at most `max`, the rest cut off and flagged.
 */
export function monthsInRange(
  a: Month,
  b: Month,
  max = MAX_RANGE_MONTHS,
): { months: Month[]; truncated: boolean } {
  const [from, to] = monthSpan(a, b) >= 0 ? [a, b] : [b, a];
  const count = monthSpan(from, to) + 1;
  return {
    months: Array.from({ length: Math.min(count, max) }, (_, i) => shiftMonth(from, i)),
    truncated: count > max,
  };
}

/** The last `count` months ending with the given one, oldest first. */
export function lastMonths(current: Month, count: number): Month[] {
  return Array.from({ length: count }, (_, i) => shiftMonth(current, i - (count - 1)));
}
