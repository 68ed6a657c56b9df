/**
 * The privacy switches as the interface names them, the columns they are
 * stored in, and how a stored preferences row reads back.
 */

export const PRIVACY_SETTINGS = [
  'profilePublic',
  'showEmail',
  'showAvatar',
  'showFriends',
  'showProjects',
] as const;
export type PrivacySetting = (typeof PRIVACY_SETTINGS)[number];

export const PRIVACY_COLUMNS: Record<PrivacySetting, string> = {
  profilePublic: 'profile_public',
  showEmail: 'privacy_show_email',
  showAvatar: 'privacy_show_avatar',
  showFriends: 'privacy_show_friends',
  showProjects: 'privacy_show_projects',
};

export type PrivacySwitches = Record<PrivacySetting, boolean>;

export interface PrivacySettings extends PrivacySwitches {
  publicProjectIds: string[];
}

export const DEFAULT_PRIVACY: PrivacySettings = {
  profilePublic: false,
  showEmail: false,
  showAvatar: false,
  showFriends: false,
  showProjects: false,
  publicProjectIds: [],
};

export const PRIVACY_SELECT =
  'profile_public, privacy_show_email, privacy_show_avatar, privacy_show_friends, privacy_show_projects, privacy_public_project_ids';

/** Distinct, non-empty ids in their first order. */
export function cleanProjectIds(ids: readonly unknown[]): string[] {
  const seen = new Set<string>();
  for (const id of ids) {
    if (typeof id !== 'string') continue;
    const trimmed = id.trim();
    if (trimmed !== '') seen.add(trimmed);
  }
  return [...seen];
}

/**
 * The privacy fields a row carries, laid over `base`: only the columns the row
 * has change (a live change may carry all of them, an old server fewer).
 */
export function privacyFromRow(
  row: Record<string, unknown>,
  base: PrivacySettings = DEFAULT_PRIVACY,
): PrivacySettings {
  const next: PrivacySettings = { ...base };
  for (const setting of PRIVACY_SETTINGS) {
    const column = PRIVACY_COLUMNS[setting];
    if (column in row) next[setting] = row[column] === true;
  }
  if (Array.isArray(row.privacy_public_project_ids))
    next.publicProjectIds = cleanProjectIds(row.privacy_public_project_ids);
  return next;
}

/** Absent or anything but false means the writer takes requests. */
export function acceptsRequestsFromRow(row: Record<string, unknown>, current: boolean): boolean {
  if (!('accept_friend_requests' in row)) return current;
  return row.accept_friend_requests !== false;
}

/** The list after the writer ticks or unticks one project. */
export function toggledProjectIds(
  ids: readonly string[],
  projectId: string,
  on: boolean,
): string[] {
  const without = ids.filter((id) => id !== projectId);
  return cleanProjectIds(on ? [...without, projectId] : without);
}

/**
 * True when the remote function is not there at all (an older server). Only
 * then may the interface write the column itself: a function that answered
 * with a refusal has decided, and the direct write must not overrule it.
 */
export function isMissingFunction(error: { message?: string; code?: string } | null): boolean {
  if (!error) return false;
  if (error.code === 'PGRST202' || error.code === '42883') return true;
  return /could not find the function|function .* does not exist/i.test(error.message ?? '');
}

/** A column this server lacks: the preferences keep their local values. */
export function isMissingColumn(error: { message?: string; code?: string } | null): boolean {
  if (!error) return false;
  if (error.code === '42703') return true;
  const message = (error.message ?? '').toLowerCase();
  return message.includes('column') && message.includes('does not exist');
}
