/** The account pane's password change, kept apart from the form so its rules are testable. */
import type { SupabaseClient } from '../../foundation/cloud';

/** The auth service refuses shorter passwords; the form does not even offer Save. */
export const MIN_PASSWORD_LENGTH = 6;

/** Save is offered only for two equal entries of the minimum length. */
export function canSavePassword(password: string, confirm: string): boolean {
  return (
    password.length >= MIN_PASSWORD_LENGTH &&
    confirm.length >= MIN_PASSWORD_LENGTH &&
    password === confirm
  );
}

/** What the form shows after an attempt: a text key, or the service's own words. */
export type PasswordOutcome =
  | { ok: true; key: 'settings.user.success_pass' }
  | { ok: false; key: 'settings.user.pass_mismatch' | 'settings.user.error_generic' }
  | { ok: false; message: string };

type AuthUpdater = Pick<SupabaseClient['auth'], 'updateUser'>;

export async function changePassword(
  auth: AuthUpdater,
  password: string,
  confirm: string,
): Promise<PasswordOutcome> {
  if (password !== confirm) return { ok: false, key: 'settings.user.pass_mismatch' };
  // A short entry never reaches the service: it would be refused there anyway.
  if (!canSavePassword(password, confirm)) return { ok: false, key: 'settings.user.error_generic' };
  try {
    const { error } = await auth.updateUser({ password });
    if (error) {
      return error.message
        ? { ok: false, message: error.message }
        : { ok: false, key: 'settings.user.error_generic' };
    }
    return { ok: true, key: 'settings.user.success_pass' };
  } catch {
    return { ok: false, key: 'settings.user.error_generic' };
  }
}
