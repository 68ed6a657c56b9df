import { describe, expect, it, vi } from 'vitest';
import { canSavePassword, changePassword } from './account';

describe('password form', () => {
  it.each([
    ['abcdef', 'abcdef', true],
    ['abcde', 'abcde', false],
    ['abcdef', 'abcdeg', false],
    ['abcdef', '', false],
    ['', '', false],
  ])('can save %j / %j: %s', (a, b, expected) => {
    expect(canSavePassword(a, b)).toBe(expected);
  });
});

describe('changePassword', () => {
  type Update = Parameters<typeof changePassword>[0]['updateUser'];
  const auth = (impl: () => unknown) => ({ updateUser: vi.fn(impl) as unknown as Update });

  it('sends the new password and reports success', async () => {
    const a = auth(async () => ({ data: { user: null }, error: null }));
    expect(await changePassword(a, 'secret1', 'secret1')).toEqual({
      ok: true,
      key: 'settings.user.success_pass',
    });
    expect(a.updateUser).toHaveBeenCalledWith({ password: 'secret1' });
  });

  it('refuses a mismatch without calling the service', async () => {
    const a = auth(async () => ({ data: { user: null }, error: null }));
    expect(await changePassword(a, 'secret1', 'secret2')).toEqual({
      ok: false,
      key: 'settings.user.pass_mismatch',
    });
    expect(a.updateUser).not.toHaveBeenCalled();
  });

  it('refuses a five-character password without calling the service', async () => {
    const a = auth(async () => ({ data: { user: null }, error: null }));
    expect((await changePassword(a, 'abcde', 'abcde')).ok).toBe(false);
    expect(a.updateUser).not.toHaveBeenCalled();
  });

  it.each([
    [
      'the service message',
      async () => ({ data: { user: null }, error: { message: 'too weak' } }),
      { ok: false, message: 'too weak' },
    ],
    [
      'the generic text for an empty message',
      async () => ({ data: { user: null }, error: { message: '' } }),
      { ok: false, key: 'settings.user.error_generic' },
    ],
    [
      'the generic text when the call throws',
      async () => {
        throw new Error('offline');
      },
      { ok: false, key: 'settings.user.error_generic' },
    ],
  ])('a failure shows %s', async (_name, impl, expected) => {
    expect(await changePassword(auth(impl), 'secret1', 'secret1')).toEqual(expected);
  });
});
