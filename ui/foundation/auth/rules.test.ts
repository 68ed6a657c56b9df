import { describe, expect, it } from 'vitest';
import {
  checkNewPassword,
  checkSignUp,
  identifierKind,
  profileFieldsFor,
  signInErrorNotice,
  signUpErrorNotice,
  type SignUpFields,
} from './rules';

describe('identifier', () => {
  it.each([
    ['ana@example.com', 'email'],
    ['not-an-address@', 'email'],
    ['  @  ', 'email'],
    ['ana', 'username'],
    [' ana.maria ', 'username'],
  ])('%j is used as %s', (identifier, kind) => {
    expect(identifierKind(identifier)).toBe(kind);
  });
});

describe('sign-up checks, in order', () => {
  const good: SignUpFields = {
    username: 'ana',
    email: 'ana@example.com',
    password: 'secret',
    confirmPassword: 'secret',
    acceptedLegal: true,
  };
  it.each([
    { name: 'all filled and accepted', change: {}, expected: null },
    { name: 'blank username', change: { username: '  ' }, expected: 'auth.alert_fill_all' },
    {
      name: 'blank e-mail beats a mismatch',
      change: { email: ' ', confirmPassword: 'other' },
      expected: 'auth.alert_fill_all',
    },
    {
      name: 'empty confirmation',
      change: { confirmPassword: '' },
      expected: 'auth.alert_fill_all',
    },
    {
      name: 'mismatch beats a short password',
      change: { password: 'abc', confirmPassword: 'abd' },
      expected: 'auth.alert_password_mismatch',
    },
    {
      name: 'five characters are refused',
      change: { password: 'abcde', confirmPassword: 'abcde' },
      expected: 'auth.alert_password_min',
    },
    {
      name: 'a short password beats the missing tick',
      change: { password: 'abc', confirmPassword: 'abc', acceptedLegal: false },
      expected: 'auth.alert_password_min',
    },
    {
      name: 'six characters without the tick',
      change: { acceptedLegal: false },
      expected: 'auth.alert_accept_legal',
    },
    {
      name: 'spaces count as password characters',
      change: { password: '      ', confirmPassword: '      ' },
      expected: null,
    },
  ])('$name', ({ change, expected }) => {
    expect(checkSignUp({ ...good, ...change })?.messageKey ?? null).toBe(expected);
  });

  it.each([
    ['', '', 'auth.alert_update_pass_missing'],
    ['abcdef', '', 'auth.alert_update_pass_missing'],
    ['abcdef', 'abcdeg', 'auth.alert_password_mismatch'],
    ['abcde', 'abcde', 'auth.alert_password_min'],
    ['abcdef', 'abcdef', null],
  ])('new password %j / %j gives %j', (password, confirm, expected) => {
    expect(checkNewPassword(password, confirm)?.messageKey ?? null).toBe(expected);
  });
});

describe('auth error classification', () => {
  it.each([
    ['Invalid login credentials', 'auth.login_wrong_credentials'],
    ['INVALID CREDENTIALS', 'auth.login_wrong_credentials'],
    ['Invalid email or password', 'auth.login_wrong_credentials'],
    ['Email not confirmed', 'auth.alert_login_error'],
    ['Request rate limit reached', 'auth.alert_login_error'],
  ])('sign-in error %j shows %s', (message, key) => {
    const notice = signInErrorNotice(message);
    expect(notice.titleKey).toBe('auth.login_error_title');
    expect(notice.messageKey).toBe(key);
  });

  it('keeps the service message for other sign-in errors', () => {
    expect(signInErrorNotice('Email not confirmed').values).toEqual({
      message: 'Email not confirmed',
    });
  });

  it.each([
    ['Database error saving new user', 'auth.alert_signup_username_taken'],
    [
      'duplicate key value violates unique constraint "profiles_username_key"',
      'auth.alert_signup_username_taken',
    ],
    ['Unique constraint failed on USERNAME', 'auth.alert_signup_username_taken'],
    ['duplicate key value violates unique constraint "users_email_key"', 'auth.alert_signup_error'],
    ['User already registered', 'auth.alert_signup_error'],
  ])('sign-up error %j shows %s', (message, key) => {
    expect(signUpErrorNotice(message).messageKey).toBe(key);
  });
});

describe('profile fields from the sign-in record', () => {
  const id = '0a1b2c3d-4e5f-6789-abcd-ef0123456789';
  it.each([
    {
      name: 'the chosen username, trimmed',
      meta: { username: ' Ana ' },
      email: 'x@y.z',
      expected: 'Ana',
    },
    {
      name: 'the e-mail local part without a username',
      meta: { username: '  ' },
      email: 'maria@example.com',
      expected: 'maria',
    },
    { name: 'an id-based name with neither', meta: {}, email: '', expected: 'user_0a1b2c3d4e5f' },
    {
      name: 'an id-based name when the e-mail starts with "@"',
      meta: {},
      email: '@example.com',
      expected: 'user_0a1b2c3d4e5f',
    },
  ])('$name', ({ meta, email, expected }) => {
    expect(profileFieldsFor({ id, email, user_metadata: meta }).username).toBe(expected);
  });

  it.each([
    [{ avatar_url: ' https://a/b.png ' }, 'https://a/b.png'],
    [{ avatar_url: '   ' }, null],
    [{ avatar_url: 7 }, null],
  ])('avatar from %j is %j', (meta, expected) => {
    expect(profileFieldsFor({ id, user_metadata: meta }).avatar_url).toBe(expected);
  });
});
