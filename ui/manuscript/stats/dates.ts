// Calendar-day arithmetic on date texts. Days are counted as whole numbers
// from the epoch through UTC, so a clock change (a 23- or 25-hour day) can
// never shift a streak or a calendar by one.

const DATE_TEXT = /^(\d{4})-(\d{2})-(\d{2})$/;
const DAY_MS = 86_400_000;

/** Year, month (1–12) and day of a date text, or null when it is not a real calendar date. */
export function parseDate(text: string): { year: number; month: number; day: number } | null {
  const match = DATE_TEXT.exec(text);
  if (!match) return null;
  const year = Number(match[1]);
  const month = Number(match[2]);
  const day = Number(match[3]);
  if (year < 1 || month < 1 || month > 12 || day < 1) return null;
  if (day > daysInMonth(year, month)) return null;
  return { year, month, day };
}

export function isRealDate(text: string): boolean {
  return parseDate(text) !== null;
}

export function daysInMonth(year: number, month: number): number {
  return new Date(Date.UTC(year, month, 0)).getUTCDate();
}

/** Whole days since 1970-01-01 for a date text, or null when it is not a date. */
export function dayNumber(text: string): number | null {
  const date = parseDate(text);
  if (!date) return null;
  const at = new Date(Date.UTC(2000, date.month - 1, date.day));
  at.setUTCFullYear(date.year);
  return Math.round(at.getTime() / DAY_MS);
}

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** The date text of a day number. */
export function dateOfDay(day: number): string {
  const at = new Date(day * DAY_MS);
  return `${pad(at.getUTCFullYear(), 4)}-${pad(at.getUTCMonth() + 1)}-${pad(at.getUTCDate())}`;
}

/** The date text `days` calendar days after (or before) a date text. */
export function addDays(text: string, days: number): string {
  const day = dayNumber(text);
  if (day === null) throw new Error(`not a date: ${text}`);
  return dateOfDay(day + days);
}

/** The writer's local calendar day of an instant, as YYYY-MM-DD. */
export function localDateText(at: Date = new Date()): string {
  return `${pad(at.getFullYear(), 4)}-${pad(at.getMonth() + 1)}-${pad(at.getDate())}`;
}

/** A month as its year and number (1–12). */
export interface Month {
  year: number;
  month: number;
}

/** The month `offset` months after the given one. */
export function shiftMonth({ year, month }: Month, offset: number): Month {
  const index = year * 12 + (month - 1) + offset;
  return { year: Math.floor(index / 12), month: (index % 12) + 1 };
}

/** YYYY-MM, the value of a month field. */
export function monthText({ year, month }: Month): string {
  return `${pad(year, 4)}-${pad(month)}`;
}

/** A month field's value read back, or null. */
export function parseMonth(text: string): Month | null {
  const match = /^(\d{4})-(\d{2})$/.exec(text);
  if (!match) return null;
  const month = Number(match[2]);
  return month >= 1 && month <= 12 ? { year: Number(match[1]), month } : null;
}

export function monthOfDate(text: string): Month | null {
  const date = parseDate(text);
  return date ? { year: date.year, month: date.month } : null;
}

/** Months from a to b, both counted; negative when b comes first. */
export function monthSpan(a: Month, b: Month): number {
  return b.year * 12 + b.month - (a.year * 12 + a.month);
}
