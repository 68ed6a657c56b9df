import type { SupabaseClient } from '@supabase/supabase-js';
import { beforeEach, describe, expect, it } from 'vitest';
import { changeLanguage, currentLanguage } from './i18n';
import { applyLiveLanguage, applyProfileLanguage, persistLanguage } from './language';

/** Answers the remote function and the fallback update as told, and records the calls. */
function profileCloud(
  answers: { rpc?: { data: unknown; error: unknown }; update?: { error: unknown } } = {},
) {
  const calls: string[] = [];
  const cloud = {
    rpc: async (name: string, args: unknown) => {
      calls.push(`${name} ${JSON.stringify(args)}`);
      return answers.rpc ?? { data: null, error: null };
    },
    from: (table: string) => ({
      update: (fields: unknown) => ({
        eq: async (column: string, value: string) => {
          calls.push(`update ${table} ${JSON.stringify(fields)} ${column}=${value}`);
          return answers.update ?? { error: null };
        },
      }),
    }),
  };
  return { cloud: cloud as unknown as SupabaseClient, calls };
}

beforeEach(() => {
  localStorage.clear();
  changeLanguage('en');
});

describe('language from the profile', () => {
  it('a profile without a language keeps the local Spanish and writes it to the profile', async () => {
    localStorage.setItem('nerith_language', 'es');
    const { cloud, calls } = profileCloud();
    await applyProfileLanguage({ app_language: null }, cloud, 'u1');
    expect(currentLanguage()).toBe('es');
    expect(calls).toEqual(['update_my_app_language {"p_language":"es"}']);
  });

  it('a profile in English switches a Spanish interface and stores English', async () => {
    localStorage.setItem('nerith_language', 'es');
    changeLanguage('es');
    const { cloud, calls } = profileCloud();
    await applyProfileLanguage({ app_language: 'en' }, cloud, 'u1');
    expect([currentLanguage(), localStorage.getItem('nerith_language'), calls]).toEqual([
      'en',
      'en',
      [],
    ]);
  });

  it('a profile row without the column changes nothing', async () => {
    const { cloud, calls } = profileCloud();
    await applyProfileLanguage({ app_theme: 'dark' }, cloud, 'u1');
    expect([currentLanguage(), localStorage.getItem('nerith_language'), calls]).toEqual([
      'en',
      null,
      [],
    ]);
  });

  it('a live change to an unknown code reads as English; null is ignored', () => {
    changeLanguage('es');
    applyLiveLanguage({ app_language: null });
    expect(currentLanguage()).toBe('es');
    applyLiveLanguage({ app_language: 'fr' });
    expect(currentLanguage()).toBe('en');
  });
});

describe('persisting the language', () => {
  it.each([
    { name: 'the function succeeds', answers: {}, expected: { ok: true }, fallback: false },
    {
      name: 'the function answers nonsense',
      answers: { rpc: { data: 'fr', error: null } },
      expected: { ok: false, error: 'app_language_invalid_response' },
      fallback: false,
    },
    {
      name: 'the function fails, the update works',
      answers: { rpc: { data: null, error: { message: 'no fn' } } },
      expected: { ok: true },
      fallback: true,
    },
    {
      name: 'both fail',
      answers: {
        rpc: { data: null, error: { message: 'no fn' } },
        update: { error: { message: 'denied' } },
      },
      expected: { ok: false, error: 'denied' },
      fallback: true,
    },
    {
      name: 'both fail without messages',
      answers: { rpc: { data: null, error: {} }, update: { error: {} } },
      expected: { ok: false, error: 'app_language_not_saved' },
      fallback: true,
    },
  ])('$name', async ({ answers, expected, fallback }) => {
    const { cloud, calls } = profileCloud(answers);
    expect(await persistLanguage(cloud, 'u1', 'es')).toEqual(expected);
    expect(
      calls.some((c) => c.startsWith('update user_profiles {"app_language":"es"} user_id=u1')),
    ).toBe(fallback);
  });
});
