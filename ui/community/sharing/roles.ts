/**
 * Roles as the collaborators page reads and writes them. The page shows the
 * role the server actually grants: every stored role that edits (anything but
 * the reader names) reads as Editor, so an owner is never told a member only
 * reads when they can in fact write.
 */
import { levelForRole } from '../access';

export type MemberRole = 'viewer' | 'editor';

export const MEMBER_ROLES: readonly MemberRole[] = ['viewer', 'editor'];

export const ROLE_LABEL_KEYS: Record<MemberRole, string> = {
  viewer: 'settings.collaborators.role_viewer',
  editor: 'settings.collaborators.role_editor',
};

export function memberRole(stored: string | null | undefined): MemberRole {
  return levelForRole(stored ?? '');
}

/** A second membership of the same writer, as either the code or the text reports it. */
export function isDuplicateMember(error: { code?: string; message?: string } | null): boolean {
  if (!error) return false;
  if (error.code === '23505') return true;
  return /duplicate|unique/i.test(error.message ?? '');
}
