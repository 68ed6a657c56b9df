// Reading a statistics file: this application's own export, or the export of
// the Trackbear writing tracker (a list of tallies, or an object holding
// tallies, sometimes per work). The result is words per day plus the
// problems met on the way; nothing here touches the cloud.
import { isRealDate } from './dates';

/** Parser warnings are shown as they stand in both languages. */
export const WARN_EMPTY = 'JSON vacío';
export const WARN_NOT_CONTAINER = 'El JSON debe ser un objeto o un array';
export const WARN_NO_DATE = 'Entrada sin fecha válida omitida';
export const WARN_NOTHING =
  'No se encontraron tallies ni sesiones reconocibles (revisa date + count / words).';
export const warnBadCount = (date: string) => `Tally ${date}: count inválido`;

/** The largest day total the cloud's integer column can hold. */
export const MAX_DAY_WORDS = 2_147_483_647;

export interface ParsedTallies {
  /** Words per date, repeated dates added up. */
  byDate: Map<string, number>;
  warnings: string[];
  /** Entries read as tallies or sessions, whatever their words. */
  tallyCount: number;
}

type Json = Record<string, unknown>;
const isObject = (v: unknown): v is Json =>
  typeof v === 'object' && v !== null && !Array.isArray(v);
const present = (v: unknown) => v !== undefined && v !== null;

/** The first of the named fields that is there at all. */
function firstOf(source: Json, keys: readonly string[]): unknown {
  for (const key of keys) if (present(source[key])) return source[key];
  return undefined;
}

/** The YYYY-MM-DD a field starts with ("2024-03-01T10:00Z" gives "2024-03-01"). */
function datePrefix(value: unknown): string | null {
  if (typeof value !== 'string') return null;
  const match = /^\d{4}-\d{2}-\d{2}/.exec(value.trim());
  return match ? match[0] : null;
}

function dateOf(source: Json, keys: readonly string[]): string | null {
  for (const key of keys) {
    const date = datePrefix(source[key]);
    if (date) return date;
  }
  return null;
}

/** A number, or a text that is one written plainly; anything else is NaN. */
function numberOf(value: unknown): number {
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && /^\s*[-+]?\d+(\.\d+)?\s*$/.test(value)) return Number(value);
  return Number.NaN;
}

const WORD_UNITS = new Set(['', 'words', 'word', 'w']);

class Collector {
  readonly byDate = new Map<string, number>();
  readonly warnings: string[] = [];
  tallyCount = 0;

  add(date: string, words: number) {
    this.tallyCount++;
    const whole = Math.trunc(words);
    if (whole !== 0) this.byDate.set(date, (this.byDate.get(date) ?? 0) + whole);
  }

  /** One entry of the application's own session list. */
  session(entry: unknown): void {
    if (!isObject(entry)) return;
    const date = dateOf(entry, ['date', 'session_date', 'day']);
    const words = numberOf(firstOf(entry, ['words', 'words_added', 'count', 'wordCount']));
    if (!date || !Number.isFinite(words)) return;
    // "2024-02-30" looks like a date but names no day; the cloud would refuse
    // the whole batch it travels in, so it is left out here with a warning.
    if (!isRealDate(date)) {
      this.warnings.push(WARN_NO_DATE);
      return;
    }
    this.add(date, words);
  }

  /** One tally of the tracker's export. */
  tally(entry: unknown): void {
    if (!isObject(entry)) return;
    const date = dateOf(entry, ['date', 'sessionDate', 'day']);
    if (!date || !isRealDate(date)) {
      this.warnings.push(WARN_NO_DATE);
      return;
    }
    const unit = firstOf(entry, ['measure', 'unit']);
    if (unit !== undefined && !(typeof unit === 'string' && WORD_UNITS.has(unit.toLowerCase()))) {
      return;
    }
    const words = numberOf(firstOf(entry, ['count', 'words', 'value']));
    if (!Number.isFinite(words)) {
      this.warnings.push(warnBadCount(date));
      return;
    }
    this.add(date, words);
  }

  tallies(list: unknown): void {
    if (Array.isArray(list)) for (const entry of list) this.tally(entry);
  }
}

const talliesOf = (source: Json): unknown =>
  firstOf(source, ['tallies']) ??
  (isObject(source.data) ? firstOf(source.data, ['tallies']) : undefined) ??
  firstOf(source, ['entries']);

/** Reads a parsed JSON value as tallies. */
export function parseTallies(value: unknown): ParsedTallies {
  const found = new Collector();
  if (value === null) {
    found.warnings.push(WARN_EMPTY);
  } else if (Array.isArray(value)) {
    found.tallies(value);
  } else if (!isObject(value)) {
    found.warnings.push(WARN_NOT_CONTAINER);
  } else {
    const sessions = firstOf(value, ['sessions', 'dailySessions', 'history']);
    if (Array.isArray(sessions)) for (const entry of sessions) found.session(entry);
    if (found.tallyCount === 0) {
      found.tallies(talliesOf(value));
      if (found.tallyCount === 0 && Array.isArray(value.works)) {
        for (const work of value.works) if (isObject(work)) found.tallies(talliesOf(work));
      }
    }
  }
  if (found.tallyCount === 0 && value !== null && (Array.isArray(value) || isObject(value))) {
    found.warnings.push(WARN_NOTHING);
  }
  // A day total the cloud's integer column cannot hold would fail its whole
  // batch; it is dropped with the same warning as a broken count.
  for (const [date, words] of found.byDate) {
    if (Math.abs(words) > MAX_DAY_WORDS) {
      found.byDate.delete(date);
      found.warnings.push(warnBadCount(date));
    }
  }
  return { byDate: found.byDate, warnings: found.warnings, tallyCount: found.tallyCount };
}

/** The largest file an import reads; a tracker's export of years of work is far smaller. */
export const MAX_IMPORT_BYTES = 16 * 1024 * 1024;

/** What a chosen file gives: days to insert, or the text key of why not. */
export type ImportPlan =
  | {
      ok: true;
      days: { date: string; words: number }[];
      tallyCount: number;
      warnings: string[];
    }
  | { ok: false; key: 'bad_json' | 'too_large' | 'empty' | 'warning'; warning?: string };

/** Turns a file's text into the days to insert, or the reason nothing will be. */
export function planImport(text: string, byteSize: number = text.length): ImportPlan {
  if (byteSize > MAX_IMPORT_BYTES) return { ok: false, key: 'too_large' };
  let value: unknown;
  try {
    value = JSON.parse(text);
  } catch {
    return { ok: false, key: 'bad_json' };
  }
  const parsed = parseTallies(value);
  const days = [...parsed.byDate.entries()]
    .filter(([, words]) => words !== 0)
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
    .map(([date, words]) => ({ date, words }));
  if (days.length === 0) {
    return parsed.warnings.length > 0
      ? { ok: false, key: 'warning', warning: parsed.warnings[0] }
      : { ok: false, key: 'empty' };
  }
  return { ok: true, days, tallyCount: parsed.tallyCount, warnings: parsed.warnings };
}
