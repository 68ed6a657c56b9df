/** Who may do what in an open project, and what a writing event restricts. */
import type { ProjectAccessFacts } from '../../manuscript/records';

export type AccessLevel = 'loading' | 'owner' | 'editor' | 'viewer' | 'none';

export interface ProjectAccess {
  level: AccessLevel;
  /** Creator or co-host of the project's event, with no membership of their own. */
  isEventObserver: boolean;
}

/** Reader roles have been stored under several names over time. */
const READER_ROLES = new Set(['viewer', 'reader', 'lector']);

export function levelForRole(role: string): 'viewer' | 'editor' {
  return READER_ROLES.has(role.trim().toLowerCase()) ? 'viewer' : 'editor';
}

/** The writer's access from the project's owner, members and event hosts. */
export function accessFromFacts(facts: ProjectAccessFacts | null, userId: string): ProjectAccess {
  if (!facts) return { level: 'none', isEventObserver: false };
  if (facts.user_id === userId) return { level: 'owner', isEventObserver: false };
  const member = facts.members.find((m) => m.user_id === userId);
  if (member) return { level: levelForRole(member.role), isEventObserver: false };
  const event = facts.event;
  if (event && (event.creator_id === userId || event.host_ids.includes(userId))) {
    return { level: 'viewer', isEventObserver: true };
  }
  return { level: 'none', isEventObserver: false };
}

/** While the level is still loading the project is treated as editable. */
export const canEdit = (level: AccessLevel) =>
  level === 'loading' || level === 'owner' || level === 'editor';
export const canSeedInitialContent = (level: AccessLevel) =>
  level === 'owner' || level === 'editor';
export const isViewer = (level: AccessLevel) => level === 'viewer';

export interface EventSettings {
  disable_wiki: boolean;
  disable_blueprint: boolean;
  disable_name_generator: boolean;
  disable_height_comparator: boolean;
  disable_pomodoro: boolean;
  max_words?: number;
  chapter_limit?: number;
  max_projects_per_user?: number;
}

const FLAGS = [
  'disable_wiki',
  'disable_blueprint',
  'disable_name_generator',
  'disable_height_comparator',
  'disable_pomodoro',
] as const;
const LIMITS = ['max_words', 'chapter_limit', 'max_projects_per_user'] as const;

/** A limit: a number as is, a non-empty text parsed base 10; anything else drops it. */
function limitOf(value: unknown): number | undefined {
  if (typeof value === 'number' && Number.isFinite(value)) return value;
  if (typeof value === 'string' && value.trim() !== '') {
    const parsed = Number.parseInt(value.trim(), 10);
    return Number.isNaN(parsed) ? undefined : parsed;
  }
  return undefined;
}

export function normaliseEventSettings(raw: unknown): EventSettings {
  const source =
    typeof raw === 'object' && raw !== null && !Array.isArray(raw)
      ? (raw as Record<string, unknown>)
      : {};
  const settings = Object.fromEntries(
    FLAGS.map((flag) => [flag, source[flag] === true]),
  ) as unknown as EventSettings;
  for (const limit of LIMITS) {
    const value = limitOf(source[limit]);
    if (value !== undefined) settings[limit] = value;
  }
  return settings;
}

const ENDED_STATUSES = new Set(['finished', 'cancelled', 'canceled']);

/** An event is over when its status says so or its end date has passed. */
export function isEventEnded(
  status: string | null | undefined,
  endDate: string | null | undefined,
  now = Date.now(),
): boolean {
  if (status && ENDED_STATUSES.has(status.trim().toLowerCase())) return true;
  if (!endDate) return false;
  const end = Date.parse(endDate);
  return !Number.isNaN(end) && end < now;
}
