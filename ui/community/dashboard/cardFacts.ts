/** What a project card says: dates, words, the event badge and the collaborator's role. */
import type { ProjectSummary } from './catalogue';

/** A stored timestamp in the locale's medium date and short time; unreadable ones as stored. */
export function formatCardDate(value: string, locale: string): string {
  if (value === '') return '';
  const date = new Date(value);
  if (Number.isNaN(date.getTime())) return value;
  try {
    return new Intl.DateTimeFormat(locale, { dateStyle: 'medium', timeStyle: 'short' }).format(
      date,
    );
  } catch {
    return value;
  }
}

/** A word total with the locale's thousands separators. */
export function formatWordCount(count: number, locale: string): string {
  return new Intl.NumberFormat(locale).format(count);
}

export type EventTone = 'active' | 'finished' | 'cancelled' | 'other';

export interface EventBadge {
  /** The event's name, or null when it is not known. */
  name: string | null;
  tone: EventTone;
  /** Text key of the status pill. */
  statusKey: string;
}

const TONES: Record<string, EventTone> = {
  active: 'active',
  finished: 'finished',
  cancelled: 'cancelled',
  canceled: 'cancelled',
};

/** The badges of a project linked to a writing event, or null for any other project. */
export function eventBadgeOf(project: Pick<ProjectSummary, 'events'>): EventBadge | null {
  if (!project.events) return null;
  const tone = TONES[project.events.status] ?? 'other';
  return {
    name: project.events.name === '' ? null : project.events.name,
    tone,
    statusKey: `dashboard.event_status_${tone}`,
  };
}

/** The role pill's text key: editors in any letter case, everyone else a reader. */
export function roleKeyOf(role: string): string {
  return role.trim().toLowerCase() === 'editor' ? 'dashboard.role_editor' : 'dashboard.role_reader';
}
