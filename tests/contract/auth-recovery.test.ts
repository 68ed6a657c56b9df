// Password recovery through the local outbox: the mail, its link, the redirect that carries
// the session in the address fragment, and setting the new password.
import { readdir, readFile } from 'node:fs/promises';
import path from 'node:path';

import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startCloud, type Cloud } from '../harness/cloud';
import { newClient, uniqueEmail } from '../harness/supabase';

let cloud: Cloud;

beforeAll(async () => {
  cloud = await startCloud();
});

afterAll(async () => {
  await cloud?.stop();
});

interface Mail {
  to: string;
  subject: string;
  text: string;
  link: string;
  kind: string;
}

async function mailsTo(email: string): Promise<Mail[]> {
  const files = await readdir(cloud.outboxDir).catch(() => [] as string[]);
  const mails = await Promise.all(
    files
      .filter((f) => f.endsWith('.json'))
      .map(async (f) => JSON.parse(await readFile(path.join(cloud.outboxDir, f), 'utf8')) as Mail),
  );
  return mails.filter((m) => m.to === email);
}

async function account(): Promise<string> {
  const email = uniqueEmail('forgetful');
  const { error } = await newClient(cloud).auth.signUp({ email, password: 'old-password-1' });
  expect(error).toBeNull();
  return email;
}

function fragment(location: string): URLSearchParams {
  return new URLSearchParams(location.slice(location.indexOf('#') + 1));
}

async function follow(link: string): Promise<{ status: number; location: string }> {
  const res = await fetch(link, { redirect: 'manual' });
  return { status: res.status, location: res.headers.get('location') ?? '' };
}

describe('password recovery', () => {
  it('answers the same for known and unknown addresses and mails only the known one', async () => {
    const email = await account();
    const stranger = uniqueEmail('stranger');
    const client = newClient(cloud);
    const known = await client.auth.resetPasswordForEmail(email);
    const unknown = await client.auth.resetPasswordForEmail(stranger);
    expect(known).toEqual({ data: {}, error: null });
    expect(unknown).toEqual({ data: {}, error: null });
    expect(await mailsTo(stranger)).toHaveLength(0);
    const [mail] = await mailsTo(email);
    expect(mail?.kind).toBe('recovery');
    expect(mail?.text).toContain(mail?.link);
  });

  it('follows the link to the page with a session, then sets the new password', async () => {
    const email = await account();
    expect(
      (
        await newClient(cloud).auth.resetPasswordForEmail(email, {
          redirectTo: 'http://127.0.0.1:1420/',
        })
      ).error,
    ).toBeNull();
    const [mail] = await mailsTo(email);
    const { status, location } = await follow(mail!.link);
    expect(status).toBe(303);
    expect(location.startsWith('http://127.0.0.1:1420/#')).toBe(true);
    const params = fragment(location);
    expect(params.get('type')).toBe('recovery');
    expect(params.get('token_type')).toBe('bearer');
    expect(params.get('expires_in')).toBe('3600');

    const client = newClient(cloud);
    const set = await client.auth.setSession({
      access_token: params.get('access_token')!,
      refresh_token: params.get('refresh_token')!,
    });
    expect(set.error).toBeNull();
    expect(set.data.user?.email).toBe(email);
    expect((await client.auth.updateUser({ password: 'new-password-2' })).error).toBeNull();

    const fresh = newClient(cloud);
    expect(
      (await fresh.auth.signInWithPassword({ email, password: 'old-password-1' })).error?.code,
    ).toBe('invalid_credentials');
    expect(
      (await fresh.auth.signInWithPassword({ email, password: 'new-password-2' })).error,
    ).toBeNull();

    // The link works once.
    const again = await follow(mail!.link);
    expect(again.status).toBe(303);
    const failed = fragment(again.location);
    expect(failed.get('access_token')).toBeNull();
    expect(failed.get('error_code')).toBe('otp_expired');
  });

  it('sends the browser only to local pages', async () => {
    const cases = [
      {
        redirectTo: 'https://evil.test/steal',
        origin: undefined,
        expected: 'nerith://localhost/#',
      },
      {
        redirectTo: 'http://127.0.0.1.evil.test/',
        origin: undefined,
        expected: 'nerith://localhost/#',
      },
      { redirectTo: 'nerith://localhost/', origin: undefined, expected: 'nerith://localhost/#' },
      {
        redirectTo: 'http://localhost:5173/app',
        origin: undefined,
        expected: 'http://localhost:5173/app#',
      },
      // Without an allowed address the page that asked is the next best guess.
      {
        redirectTo: undefined,
        origin: 'http://127.0.0.1:4173',
        expected: 'http://127.0.0.1:4173#',
      },
      { redirectTo: undefined, origin: 'https://evil.test', expected: 'nerith://localhost/#' },
    ];
    for (const c of cases) {
      const email = await account();
      const query = c.redirectTo ? `?redirect_to=${encodeURIComponent(c.redirectTo)}` : '';
      const res = await fetch(`${cloud.url}/auth/v1/recover${query}`, {
        method: 'POST',
        headers: {
          apikey: cloud.anonKey,
          'Content-Type': 'application/json',
          ...(c.origin ? { Origin: c.origin } : {}),
        },
        body: JSON.stringify({ email }),
      });
      expect(res.status).toBe(200);
      const [mail] = await mailsTo(email);
      const { location } = await follow(mail!.link);
      expect(location.startsWith(c.expected), `${JSON.stringify(c)} -> ${location}`).toBe(true);
    }
  });

  it('refuses a tampered link and an altered redirect on the way back', async () => {
    const email = await account();
    await newClient(cloud).auth.resetPasswordForEmail(email, {
      redirectTo: 'http://127.0.0.1:1420/',
    });
    const [mail] = await mailsTo(email);
    const url = new URL(mail!.link);
    url.searchParams.set('token', `${url.searchParams.get('token')!.slice(0, -1)}x`);
    const tampered = await follow(url.toString());
    expect(fragment(tampered.location).get('error_code')).toBe('otp_expired');
    const rerouted = new URL(mail!.link);
    rerouted.searchParams.set('redirect_to', 'https://evil.test/');
    const { location } = await follow(rerouted.toString());
    expect(location.startsWith('nerith://localhost/#access_token=')).toBe(true);
  });

  it('verifies the token from the mail with verifyOtp too', async () => {
    const email = await account();
    await newClient(cloud).auth.resetPasswordForEmail(email);
    const [mail] = await mailsTo(email);
    const token = new URL(mail!.link).searchParams.get('token')!;
    const client = newClient(cloud);
    const { data, error } = await client.auth.verifyOtp({ type: 'recovery', token_hash: token });
    expect(error).toBeNull();
    expect(data.session?.user.email).toBe(email);
    const reused = await newClient(cloud).auth.verifyOtp({ type: 'recovery', token_hash: token });
    expect(reused.error?.code).toBe('otp_expired');
  });

  it('lists the mail on the outbox page, escaped', async () => {
    const email = await account();
    await newClient(cloud).auth.resetPasswordForEmail(email);
    const res = await fetch(`${cloud.url}/outbox`);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toContain('text/html');
    const page = await res.text();
    expect(page).toContain(email);
    expect(page).toContain('Reset your password');
    expect(page).toContain('/auth/v1/verify?token=');
    expect(page).not.toMatch(/<script/i);
  });
});
