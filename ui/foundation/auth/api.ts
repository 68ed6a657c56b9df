/** The sign-in screen's calls to the cloud, each ending in what the writer sees. */
import type { SupabaseClient, User } from '@supabase/supabase-js';
import { markExplicitSignIn } from '../route-memory';
import {
  NOTICES,
  identifierKind,
  profileFieldsFor,
  signInErrorNotice,
  signUpErrorNotice,
  type Notice,
  type ProfileFields,
  usernameSignInOutcome,
} from './rules';

/**
 * Signs in by e-mail or username. Null on success: the auth event takes over.
 * A username is resolved together with the password: the server gives out an
 * account's e-mail only to someone who knows its password.
 */
export async function signIn(
  cloud: SupabaseClient,
  identifier: string,
  password: string,
): Promise<Notice | null> {
  try {
    let email = identifier.trim();
    if (identifierKind(email) === 'username') {
      const { data, error } = await cloud.rpc('resolve_username_sign_in', {
        p_username: email,
        p_password: password,
      });
      const outcome = usernameSignInOutcome(data, error);
      if ('notice' in outcome) return outcome.notice;
      email = outcome.email;
    }
    // Set before the call: the SIGNED_IN event can arrive before the promise resolves.
    markExplicitSignIn();
    const { error } = await cloud.auth.signInWithPassword({ email, password });
    return error ? signInErrorNotice(error.message) : null;
  } catch {
    return NOTICES.loginUnexpected;
  }
}

export async function signUp(
  cloud: SupabaseClient,
  fields: { email: string; password: string; username: string },
): Promise<{ ok: boolean; notice: Notice }> {
  try {
    const { error } = await cloud.auth.signUp({
      email: fields.email.trim(),
      password: fields.password,
      options: { data: { username: fields.username.trim() } },
    });
    if (error) return { ok: false, notice: signUpErrorNotice(error.message) };
    return { ok: true, notice: NOTICES.signUpOk };
  } catch {
    return { ok: false, notice: NOTICES.signUpUnexpected };
  }
}

/** The answer is the same whether or not an account has that address. */
export async function requestPasswordReset(cloud: SupabaseClient, email: string): Promise<Notice> {
  try {
    const { error } = await cloud.auth.resetPasswordForEmail(email.trim());
    return error ? NOTICES.recoverError(error.message) : NOTICES.recoverOk;
  } catch {
    return NOTICES.recoverUnexpected;
  }
}

export async function updatePassword(
  cloud: SupabaseClient,
  password: string,
): Promise<{ ok: boolean; notice: Notice }> {
  try {
    const { error } = await cloud.auth.updateUser({ password });
    if (error) return { ok: false, notice: NOTICES.updatePassError(error.message) };
    return { ok: true, notice: NOTICES.updatePassOk };
  } catch {
    return { ok: false, notice: NOTICES.updatePassUnexpected };
  }
}

/** Keeps the public profile's name and avatar in step with the sign-in record. */
export async function syncProfile(
  cloud: SupabaseClient,
  user: Pick<User, 'id' | 'email' | 'user_metadata'>,
): Promise<{ ok: boolean; fields: ProfileFields }> {
  const fields = profileFieldsFor(user);
  try {
    const { error } = await cloud.from('profiles').update(fields).eq('id', user.id);
    if (error) {
      console.warn('[profile-sync] profiles:', error.message);
      return { ok: false, fields };
    }
    return { ok: true, fields };
  } catch (error) {
    console.warn(
      '[profile-sync] profiles:',
      error instanceof Error ? error.message : String(error),
    );
    return { ok: false, fields };
  }
}
