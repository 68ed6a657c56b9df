/**
 * The timer's rules as plain functions: how a mode's length is held to what
 * the timer can count, how much time is left by the wall clock, which mode
 * follows which, and when the top bar shows the running time.
 */
import type { ThemeId } from '../../foundation/theme';

export interface PomodoroMode {
  id: string;
  name: string;
  duration_minutes: number;
  duration_seconds: number;
  color: string;
  sort_order: number;
  /** The stored version this copy was read at; a change lands only on that version. */
  updated_at?: string;
}

export const MAX_MODES = 10;
export const MAX_MINUTES = 240;
export const MAX_SECONDS = 59;
export const DEFAULT_MODE_COLOR = '#e11d48';
/** What the store names a mode given no name; the dialog offers a localized one first. */
export const UNNAMED_MODE = 'Modo';
/** A timer with no mode at all counts a classic 25 minutes. */
export const FALLBACK_SECONDS = 1500;

/** A number from a field or a row: numbers as they are, text read as a base-10 integer. */
function readWhole(value: unknown): number {
  const n =
    typeof value === 'number' ? value : typeof value === 'string' ? parseInt(value, 10) : NaN;
  return Number.isFinite(n) ? Math.floor(n) : 0;
}

/** Minutes 0-240 and seconds 0-59, never less than one second in all. */
export function normaliseDuration(
  minutes: unknown,
  seconds: unknown,
): { minutes: number; seconds: number } {
  const m = Math.min(MAX_MINUTES, Math.max(0, readWhole(minutes)));
  const s = Math.min(MAX_SECONDS, Math.max(0, readWhole(seconds)));
  if (m * 60 + s < 1) return { minutes: 0, seconds: 1 };
  return { minutes: m, seconds: s };
}

/** The full length of a mode in seconds; 0 without a mode. */
export function modeDuration(mode: PomodoroMode | null | undefined): number {
  if (!mode) return 0;
  return mode.duration_minutes * 60 + mode.duration_seconds;
}

/**
 * Whole seconds left until the end instant, rounded up so the display shows
 * 00:01 until the very end; never negative.
 */
export function secondsUntil(endMs: number, nowMs: number): number {
  return Math.max(0, Math.ceil((endMs - nowMs) / 1000));
}

/** The mode that follows the given one in order, wrapping to the first. */
export function modeAfter(modes: readonly PomodoroMode[], id: string): PomodoroMode | null {
  if (modes.length === 0) return null;
  const index = modes.findIndex((m) => m.id === id);
  return modes[(index + 1) % modes.length] ?? null;
}

export function sortModes(modes: readonly PomodoroMode[]): PomodoroMode[] {
  return [...modes].sort((a, b) => a.sort_order - b.sort_order);
}

/** Minutes and seconds, each at least two digits ("125:03" for long modes). */
export function formatClock(totalSeconds: number): string {
  const safe = Math.max(0, Math.floor(totalSeconds));
  const minutes = Math.floor(safe / 60);
  const seconds = safe % 60;
  return `${String(minutes).padStart(2, '0')}:${String(seconds).padStart(2, '0')}`;
}

export interface IndicatorFacts {
  pomodoroTabActive: boolean;
  modeCount: number;
  /** Full length of the current mode; 0 without one. */
  currentDuration: number;
  isRunning: boolean;
  timeLeft: number;
}

/** The top bar shows the time while the timer runs or has been used, and not beside itself. */
export function showsIndicator(f: IndicatorFacts): boolean {
  if (f.pomodoroTabActive || f.modeCount === 0 || f.currentDuration <= 0) return false;
  return f.isRunning || f.timeLeft < f.currentDuration;
}

/**
 * Where the end-of-interval mark goes: on the pomodoro tab's icon inside a
 * workspace whose menu shows the tab, otherwise as a button beside the brand.
 */
export function badgePlace(inWorkspace: boolean, pomodoroMenuOn: boolean): 'tab' | 'bar' {
  return inWorkspace && pomodoroMenuOn ? 'tab' : 'bar';
}

const THEME_GREYS: Partial<Record<ThemeId, Record<string, string>>> = {
  coral: { '#52525b': '#e11d48', '#64748b': '#fb7185', '#71717a': '#db2777' },
  sky: { '#52525b': '#0284c7', '#64748b': '#0ea5e9', '#71717a': '#0369a1' },
  mint: { '#52525b': '#059669', '#64748b': '#10b981', '#71717a': '#047857' },
  sun: { '#52525b': '#ca8a04', '#64748b': '#eab308', '#71717a': '#b45309' },
  navy: { '#52525b': '#0ea5e9', '#64748b': '#38bdf8', '#71717a': '#0284c7' },
};

const THEME_DEFAULT: Partial<Record<ThemeId, string>> = {
  coral: '#e11d48',
  sky: '#0284c7',
  mint: '#059669',
  sun: '#ca8a04',
  navy: '#0ea5e9',
};

/** The ring's colour: the mode's own, with the neutral greys turned into the theme's hues. */
export function ringColor(theme: ThemeId, modeColor: string | null): string {
  if (modeColor === null) return THEME_DEFAULT[theme] ?? '#6366f1';
  return THEME_GREYS[theme]?.[modeColor.toLowerCase()] ?? modeColor;
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '');

/** A stored mode as a plain record, or null for a row that has no id. */
export function toMode(row: unknown): PomodoroMode | null {
  if (typeof row !== 'object' || row === null) return null;
  const r = row as Record<string, unknown>;
  const id = typeof r.id === 'string' || typeof r.id === 'number' ? String(r.id) : '';
  if (id === '') return null;
  const { minutes, seconds } = normaliseDuration(r.duration_minutes, r.duration_seconds ?? 0);
  const color = text(r.color);
  return {
    id,
    name: text(r.name),
    duration_minutes: minutes,
    duration_seconds: seconds,
    color: /^#[0-9a-fA-F]{6}$/.test(color) ? color : DEFAULT_MODE_COLOR,
    sort_order: readWhole(r.sort_order),
    ...(typeof r.updated_at === 'string' && r.updated_at !== ''
      ? { updated_at: r.updated_at }
      : {}),
  };
}

/** What a mode card edits; order has its own control. */
export const MODE_EDIT_FIELDS = ['name', 'duration_minutes', 'duration_seconds', 'color'] as const;
export type ModeEditField = (typeof MODE_EDIT_FIELDS)[number];

/**
 * The fields of a card that differ from the mode it was loaded from, as they
 * would be stored (name trimmed or named, length held to what the timer
 * counts). Only these are sent, so a card saved with a new name alone
 * carries nothing else.
 */
export function modeChanges(
  base: PomodoroMode,
  edit: { name?: string; duration_minutes?: unknown; duration_seconds?: unknown; color?: string },
): Partial<Pick<PomodoroMode, ModeEditField>> {
  const changes: Partial<Pick<PomodoroMode, ModeEditField>> = {};
  if (edit.name !== undefined) {
    const name = edit.name.trim() || UNNAMED_MODE;
    if (name !== base.name) changes.name = name;
  }
  if (edit.duration_minutes !== undefined || edit.duration_seconds !== undefined) {
    const { minutes, seconds } = normaliseDuration(
      edit.duration_minutes ?? base.duration_minutes,
      edit.duration_seconds ?? base.duration_seconds,
    );
    if (minutes !== base.duration_minutes) changes.duration_minutes = minutes;
    if (seconds !== base.duration_seconds) changes.duration_seconds = seconds;
  }
  if (edit.color !== undefined && edit.color.toLowerCase() !== base.color.toLowerCase())
    changes.color = edit.color;
  return changes;
}

/** Seconds from a stored integer column: floored, never negative; null when not a number. */
export function storedSeconds(value: unknown): number | null {
  const n = typeof value === 'number' ? value : typeof value === 'string' ? Number(value) : NaN;
  return Number.isFinite(n) ? Math.max(0, Math.floor(n)) : null;
}
