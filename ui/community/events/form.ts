/**
 * The event dialog's fields as typed, how they are filled from an event, and
 * how they become the columns that are saved.
 */
import type { EventFields } from './api';
import type { EventRecord } from './records';

export const SWITCHES = [
  'disable_wiki',
  'disable_blueprint',
  'disable_name_generator',
  'disable_height_comparator',
  'disable_pomodoro',
] as const;
export type SwitchName = (typeof SWITCHES)[number];

export const NUMBERS = ['max_words', 'chapter_limit', 'max_projects_per_user'] as const;
export type NumberName = (typeof NUMBERS)[number];

export interface EventForm {
  name: string;
  description: string;
  coverUrl: string;
  isPublic: boolean;
  password: string;
  /** Local date and time as a date-time field holds it ("2026-05-01T09:30"), or empty. */
  start: string;
  end: string;
  switches: Record<SwitchName, boolean>;
  numbers: Record<NumberName, string>;
}

export function emptyForm(): EventForm {
  return {
    name: '',
    description: '',
    coverUrl: '',
    isPublic: false,
    password: '',
    start: '',
    end: '',
    switches: Object.fromEntries(SWITCHES.map((s) => [s, false])) as Record<SwitchName, boolean>,
    numbers: Object.fromEntries(NUMBERS.map((n) => [n, ''])) as Record<NumberName, string>,
  };
}

const pad = (n: number) => String(n).padStart(2, '0');

/** An instant as a local date-time field's value; empty when unreadable. */
export function toLocalInput(value: string | null): string {
  if (!value) return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return '';
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}`
  );
}

/** A local date-time field's value as an instant; empty or invalid gives none. */
export function fromLocalInput(value: string): string | null {
  if (value.trim() === '') return null;
  const date = new Date(value);
  return Number.isNaN(date.getTime()) ? null : date.toISOString();
}

/** The dialog filled from an event for editing; the password always starts empty. */
export function formFromEvent(event: EventRecord): EventForm {
  const form = emptyForm();
  form.name = event.name;
  form.description = event.description ?? '';
  form.coverUrl = event.cover_url ?? '';
  form.isPublic = event.is_public;
  form.start = toLocalInput(event.start_date);
  form.end = toLocalInput(event.end_date);
  for (const s of SWITCHES) form.switches[s] = event.settings[s];
  for (const n of NUMBERS) {
    const value = event.settings[n];
    form.numbers[n] = value !== undefined && value >= 0 ? String(value) : '';
  }
  return form;
}

export type FormProblem = 'name' | 'cover_url' | 'dates' | 'numbers';

export type FormResult = { ok: true; fields: EventFields } | { ok: false; problem: FormProblem };

function isWebAddress(value: string): boolean {
  try {
    const url = new URL(value);
    return url.protocol === 'https:' || url.protocol === 'http:';
  } catch {
    return false;
  }
}

/** A limit field: empty is no limit; otherwise a whole number from 0. */
function limitOf(value: string): number | null | 'bad' {
  const text = value.trim();
  if (text === '') return null;
  if (!/^\d+$/.test(text)) return 'bad';
  const parsed = Number.parseInt(text, 10);
  return Number.isSafeInteger(parsed) && parsed <= 2_147_483_647 ? parsed : 'bad';
}

/**
 * The columns to save, or the first problem. On edit a blank password keeps
 * the stored one, so it is sent only when something was typed.
 */
export function formToFields(form: EventForm): FormResult {
  if (form.name.trim() === '') return { ok: false, problem: 'name' };
  const cover = form.coverUrl.trim();
  if (cover !== '' && !isWebAddress(cover)) return { ok: false, problem: 'cover_url' };
  const start = fromLocalInput(form.start);
  const end = fromLocalInput(form.end);
  if (start !== null && end !== null && Date.parse(end) < Date.parse(start)) {
    return { ok: false, problem: 'dates' };
  }
  const settings: Record<string, boolean | number | null> = {};
  for (const s of SWITCHES) settings[s] = form.switches[s];
  for (const n of NUMBERS) {
    const value = limitOf(form.numbers[n]);
    if (value === 'bad') return { ok: false, problem: 'numbers' };
    settings[n] = value;
  }
  const password = form.password.trim();
  return {
    ok: true,
    fields: {
      name: form.name.trim(),
      description: form.description.trim() === '' ? null : form.description.trim(),
      cover_url: cover === '' ? null : cover,
      is_public: form.isPublic,
      start_date: start,
      end_date: end,
      settings,
      password: password === '' ? null : password,
    },
  };
}
