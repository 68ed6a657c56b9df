import type { SupabaseClient } from '@supabase/supabase-js';
import { beforeEach, describe, expect, it } from 'vitest';
import { signIn } from './api';

/** Records what the sign-in flow asks of the cloud; answers are given per test. */
function recordingCloud(answers: {
  lookup?: unknown;
  lookupError?: string;
  signInError?: string;
  throws?: boolean;
}) {
  const calls: string[] = [];
  const cloud = {
    rpc: async (name: string, args: Record<string, unknown>) => {
      calls.push(`rpc ${name} ${JSON.stringify(args)}`);
      return answers.lookupError
        ? { data: null, error: { message: answers.lookupError } }
        : { data: answers.lookup, error: null };
    },
    auth: {
      signInWithPassword: async ({ email, password }: { email: string; password: string }) => {
        calls.push(`signIn ${email} ${password}`);
        if (answers.throws) throw new Error('network down');
        return { data: {}, error: answers.signInError ? { message: answers.signInError } : null };
      },
    },
  };
  return { cloud: cloud as unknown as SupabaseClient, calls };
}

beforeEach(() => localStorage.clear());

describe('sign-in flow', () => {
  it('resolves a username with the password and signs in with its e-mail, password untrimmed', async () => {
    const { cloud, calls } = recordingCloud({
      lookup: { status: 'match', email: 'ana@example.com' },
    });
    expect(await signIn(cloud, '  ana ', ' pw ')).toBeNull();
    expect(calls).toEqual([
      'rpc resolve_username_sign_in {"p_username":"ana","p_password":" pw "}',
      'signIn ana@example.com  pw ',
    ]);
    expect(localStorage.getItem('nerith_explicit_sign_in')).toBe('1');
  });

  it('uses an identifier with "@" as the e-mail without a lookup', async () => {
    const { cloud, calls } = recordingCloud({});
    await signIn(cloud, 'not-valid@', 'secret');
    expect(calls).toEqual(['signIn not-valid@ secret']);
  });

  it.each([
    [{ lookup: { status: 'unknown' } }, 'auth.alert_user_not_found', undefined],
    [{ lookup: { status: 'match', email: ' ' } }, 'auth.alert_user_not_found', undefined],
    [{ lookup: null }, 'auth.alert_user_not_found', undefined],
    [{ lookup: 'ana@example.com' }, 'auth.alert_user_not_found', undefined],
    [{ lookupError: 'boom' }, 'auth.alert_user_not_found', undefined],
    [{ lookup: { status: 'mismatch' } }, 'auth.login_wrong_credentials', undefined],
    [
      { lookupError: 'sign_in_wait: too many wrong passwords, try again in 30 seconds' },
      'auth.alert_login_wait',
      { seconds: '30' },
    ],
  ] as const)(
    'a username answer %j gives %s without a sign-in attempt',
    async (answers, messageKey, values) => {
      const { cloud, calls } = recordingCloud(answers);
      const notice = await signIn(cloud, 'ghost', 'secret');
      expect(notice).toEqual({ titleKey: 'auth.login_error_title', messageKey, values });
      expect(calls.filter((c) => c.startsWith('signIn'))).toEqual([]);
      expect(localStorage.getItem('nerith_explicit_sign_in')).toBeNull();
    },
  );

  it('leaves the explicit mark after a refused sign-in', async () => {
    const { cloud } = recordingCloud({ signInError: 'Invalid login credentials' });
    expect((await signIn(cloud, 'a@b.c', 'wrong'))?.messageKey).toBe(
      'auth.login_wrong_credentials',
    );
    expect(localStorage.getItem('nerith_explicit_sign_in')).toBe('1');
  });

  it('turns an exception into the unexpected-error notice', async () => {
    const { cloud } = recordingCloud({ throws: true });
    expect(await signIn(cloud, 'a@b.c', 'secret')).toEqual({
      titleKey: 'auth.dialog_error_title',
      messageKey: 'auth.alert_login_unexpected',
    });
  });
});
