/**
 * The sign-in screen's rules as plain functions: which identifier is an e-mail,
 * in which order the forms are checked, and how the auth service's errors are
 * turned into the writer's words.
 */

/** A text to show: a key of the `auth` texts plus its placeholder values. */
export interface Notice {
  titleKey: string;
  messageKey: string;
  values?: Record<string, string>;
}

const NOTICE = 'auth.dialog_notice_title';
const ERROR = 'auth.dialog_error_title';
const DONE = 'auth.dialog_success_title';
const LOGIN_FAILED = 'auth.login_error_title';

export const MIN_PASSWORD_LENGTH = 6;

/** An identifier with an "@" is used as the e-mail as written; anything else is a username. */
export function identifierKind(identifier: string): 'email' | 'username' {
  return identifier.trim().includes('@') ? 'email' : 'username';
}

const notice = (messageKey: string): Notice => ({ titleKey: NOTICE, messageKey });

/** Sign-in fields: only presence is checked before any call. The password is never trimmed. */
export function checkSignIn(identifier: string, password: string): Notice | null {
  return identifier.trim() === '' || password === '' ? notice('auth.alert_login_missing') : null;
}

export interface SignUpFields {
  username: string;
  email: string;
  password: string;
  confirmPassword: string;
  acceptedLegal: boolean;
}

/** Checks in order; the first failing one is the one the writer sees. */
const SIGN_UP_CHECKS: { fails: (f: SignUpFields) => boolean; messageKey: string }[] = [
  {
    fails: (f) =>
      f.email.trim() === '' ||
      f.username.trim() === '' ||
      f.password === '' ||
      f.confirmPassword === '',
    messageKey: 'auth.alert_fill_all',
  },
  { fails: (f) => f.password !== f.confirmPassword, messageKey: 'auth.alert_password_mismatch' },
  { fails: (f) => f.password.length < MIN_PASSWORD_LENGTH, messageKey: 'auth.alert_password_min' },
  { fails: (f) => !f.acceptedLegal, messageKey: 'auth.alert_accept_legal' },
];

export function checkSignUp(fields: SignUpFields): Notice | null {
  const failed = SIGN_UP_CHECKS.find((check) => check.fails(fields));
  return failed ? notice(failed.messageKey) : null;
}

const NEW_PASSWORD_CHECKS: { fails: (p: string, c: string) => boolean; messageKey: string }[] = [
  { fails: (p, c) => p === '' || c === '', messageKey: 'auth.alert_update_pass_missing' },
  { fails: (p, c) => p !== c, messageKey: 'auth.alert_password_mismatch' },
  { fails: (p) => p.length < MIN_PASSWORD_LENGTH, messageKey: 'auth.alert_password_min' },
];

export function checkNewPassword(password: string, confirmPassword: string): Notice | null {
  const failed = NEW_PASSWORD_CHECKS.find((check) => check.fails(password, confirmPassword));
  return failed ? notice(failed.messageKey) : null;
}

export function checkResetRequest(email: string): Notice | null {
  return email.trim() === '' ? notice('auth.alert_recover_missing') : null;
}

export const USER_NOT_FOUND: Notice = {
  titleKey: LOGIN_FAILED,
  messageKey: 'auth.alert_user_not_found',
};

const WRONG_CREDENTIALS_NOTICE: Notice = {
  titleKey: LOGIN_FAILED,
  messageKey: 'auth.login_wrong_credentials',
};

/** The server's refusal while an account's wrong-password wait runs. */
const WAIT_MESSAGE = /^sign_in_wait\b.*?(\d+) seconds/;

/**
 * What the username sign-in answer means: the e-mail to sign in with, or the
 * notice to show instead. The server hands the e-mail out only together with
 * the right password, so a wrong one is already known here. Any failure of the
 * call itself reads as an unknown user, as a lookup that found nothing.
 */
export function usernameSignInOutcome(
  data: unknown,
  error: { message?: unknown } | null,
): { email: string } | { notice: Notice } {
  if (error) {
    const wait = typeof error.message === 'string' ? WAIT_MESSAGE.exec(error.message) : null;
    return wait
      ? {
          notice: {
            titleKey: LOGIN_FAILED,
            messageKey: 'auth.alert_login_wait',
            values: { seconds: wait[1] ?? '' },
          },
        }
      : { notice: USER_NOT_FOUND };
  }
  const answer = (typeof data === 'object' && data !== null ? data : {}) as Record<string, unknown>;
  if (answer.status === 'mismatch') return { notice: WRONG_CREDENTIALS_NOTICE };
  const email = typeof answer.email === 'string' ? answer.email.trim() : '';
  return answer.status === 'match' && email !== '' ? { email } : { notice: USER_NOT_FOUND };
}

const WRONG_CREDENTIALS = [
  'invalid login credentials',
  'invalid credentials',
  'invalid email or password',
];

/** A refused sign-in, in the words the writer should see. */
export function signInErrorNotice(message: string): Notice {
  const lower = message.toLowerCase();
  if (WRONG_CREDENTIALS.some((phrase) => lower.includes(phrase))) {
    return WRONG_CREDENTIALS_NOTICE;
  }
  return { titleKey: LOGIN_FAILED, messageKey: 'auth.alert_login_error', values: { message } };
}

/**
 * A refused sign-up. The service reports a taken username in several ways,
 * depending on whether the profile trigger or a constraint caught it first.
 */
export function signUpErrorNotice(message: string): Notice {
  const lower = message.toLowerCase();
  const taken =
    lower.includes('database error saving new user') ||
    (lower.includes('duplicate key') && lower.includes('username')) ||
    (lower.includes('unique constraint') && lower.includes('username'));
  return taken
    ? { titleKey: ERROR, messageKey: 'auth.alert_signup_username_taken' }
    : { titleKey: ERROR, messageKey: 'auth.alert_signup_error', values: { message } };
}

export const NOTICES = {
  loginUnexpected: { titleKey: ERROR, messageKey: 'auth.alert_login_unexpected' },
  signUpUnexpected: { titleKey: ERROR, messageKey: 'auth.alert_signup_unexpected' },
  signUpOk: { titleKey: DONE, messageKey: 'auth.alert_signup_ok' },
  recoverError: (message: string): Notice => ({
    titleKey: ERROR,
    messageKey: 'auth.alert_recover_error',
    values: { message },
  }),
  recoverUnexpected: { titleKey: ERROR, messageKey: 'auth.alert_recover_unexpected' },
  recoverOk: { titleKey: DONE, messageKey: 'auth.alert_recover_ok' },
  updatePassError: (message: string): Notice => ({
    titleKey: ERROR,
    messageKey: 'auth.alert_update_pass_error',
    values: { message },
  }),
  updatePassUnexpected: { titleKey: ERROR, messageKey: 'auth.alert_update_pass_unexpected' },
  updatePassOk: { titleKey: DONE, messageKey: 'auth.alert_update_pass_ok' },
} satisfies Record<string, Notice | ((message: string) => Notice)>;

export interface ProfileFields {
  username: string;
  avatar_url: string | null;
}

/**
 * The public profile's name and avatar, derived from the sign-in record: the
 * chosen username, else the e-mail's local part, else a stable name from the id.
 */
export function profileFieldsFor(user: {
  id: string;
  email?: string | null;
  user_metadata?: Record<string, unknown> | null;
}): ProfileFields {
  const meta = user.user_metadata ?? {};
  const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '');
  let username = text(meta.username);
  if (username === '') username = (user.email ?? '').split('@')[0]?.trim() ?? '';
  if (username === '') username = 'user_' + user.id.replace(/-/g, '').slice(0, 12);
  const avatar = text(meta.avatar_url);
  return { username, avatar_url: avatar === '' ? null : avatar };
}
