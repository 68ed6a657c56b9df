// Accounts and sessions through the real supabase-js client against the local cloud.
import { createHmac } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import path from 'node:path';

import type { SupabaseClient } from '@supabase/supabase-js';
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

const password = 'first-pass-1';

async function signedUp(username?: string): Promise<{ client: SupabaseClient; email: string }> {
  const client = newClient(cloud);
  const email = uniqueEmail();
  const { data, error } = await client.auth.signUp({
    email,
    password,
    options: { data: { username: username ?? `u${Math.random().toString(36).slice(2, 10)}` } },
  });
  expect(error).toBeNull();
  expect(data.session).not.toBeNull();
  return { client, email };
}

function base64url(text: string): string {
  return Buffer.from(text).toString('base64url');
}

async function signToken(claims: Record<string, unknown>, secret?: string): Promise<string> {
  const key =
    secret ??
    (
      JSON.parse(await readFile(path.join(cloud.dataDir, 'secrets.json'), 'utf8')) as {
        jwt_secret: string;
      }
    ).jwt_secret;
  const head = `${base64url(JSON.stringify({ alg: 'HS256', typ: 'JWT' }))}.${base64url(JSON.stringify(claims))}`;
  return `${head}.${createHmac('sha256', key).update(head).digest('base64url')}`;
}

async function authFetch(
  route: string,
  init: RequestInit & { token?: string } = {},
): Promise<Response> {
  const headers = new Headers(init.headers);
  headers.set('apikey', cloud.anonKey);
  headers.set('X-Supabase-Api-Version', '2024-01-01');
  if (init.token) headers.set('Authorization', `Bearer ${init.token}`);
  if (init.body) headers.set('Content-Type', 'application/json');
  return fetch(`${cloud.url}/auth/v1${route}`, { ...init, headers });
}

describe('sign-up and sign-in', () => {
  it('signs up with metadata, answers a session and reads the user back', async () => {
    const { client, email } = await signedUp('ada');
    const { data: sessionData } = await client.auth.getSession();
    const session = sessionData.session;
    expect(session?.user.email).toBe(email);
    expect(session?.user.user_metadata).toMatchObject({ username: 'ada' });
    expect(session?.token_type).toBe('bearer');
    expect(session?.expires_in).toBe(3600);

    const { data, error } = await client.auth.getUser();
    expect(error).toBeNull();
    expect(data.user?.id).toBe(session?.user.id);
    expect(data.user?.identities).toHaveLength(1);

    const claims = JSON.parse(
      Buffer.from(session!.access_token.split('.')[1]!, 'base64url').toString(),
    ) as Record<string, unknown>;
    expect(claims).toMatchObject({
      sub: session?.user.id,
      role: 'authenticated',
      aud: 'authenticated',
      email,
      aal: 'aal1',
      user_metadata: { username: 'ada' },
    });
    expect(typeof claims.session_id).toBe('string');
    expect(Array.isArray(claims.amr)).toBe(true);
  });

  it('signs in with the password, case-insensitively on the address', async () => {
    const { email } = await signedUp();
    const other = newClient(cloud);
    const { data, error } = await other.auth.signInWithPassword({
      email: email.toUpperCase(),
      password,
    });
    expect(error).toBeNull();
    expect(data.session?.user.email).toBe(email);
  });

  it('gives one answer for a wrong password and an unknown address', async () => {
    const { email } = await signedUp();
    const client = newClient(cloud);
    for (const attempt of [
      { email, password: 'not-the-password' },
      { email: uniqueEmail('nobody'), password },
    ]) {
      const { data, error } = await client.auth.signInWithPassword(attempt);
      expect(data.session).toBeNull();
      expect(error?.message).toBe('Invalid login credentials');
      expect(error?.code).toBe('invalid_credentials');
      expect(error?.status).toBe(400);
    }
  });

  it('refuses a second account for the same address', async () => {
    const { email } = await signedUp();
    const { error } = await newClient(cloud).auth.signUp({ email: email.toUpperCase(), password });
    expect(error?.code).toBe('user_already_exists');
    expect(error?.status).toBe(422);
  });

  it('checks password length in bytes: 6 to 72', async () => {
    const cases = [
      { password: '12345', code: 'weak_password', status: 422 },
      { password: 'x'.repeat(73), code: 'validation_failed', status: 400 },
      // 24 three-byte characters are 72 bytes: accepted; one more is 75.
      { password: '€'.repeat(25), code: 'validation_failed', status: 400 },
      { password: '123456', code: undefined, status: undefined },
      { password: '€'.repeat(24), code: undefined, status: undefined },
    ];
    for (const c of cases) {
      const { error } = await newClient(cloud).auth.signUp({
        email: uniqueEmail(),
        password: c.password,
      });
      expect(error?.code, c.password).toBe(c.code);
      expect(error?.status, c.password).toBe(c.status);
    }
    const weak = await newClient(cloud).auth.signUp({ email: uniqueEmail(), password: 'abc' });
    expect(weak.error?.name).toBe('AuthWeakPasswordError');
  });

  it('fails the sign-up when the application refuses the account, with the database words', async () => {
    await signedUp('taken_name');
    const email = uniqueEmail();
    const { data, error } = await newClient(cloud).auth.signUp({
      email,
      password,
      options: { data: { username: 'Taken_Name' } },
    });
    expect(data.session).toBeNull();
    const message = error?.message.toLowerCase() ?? '';
    expect(message).toContain('database error saving new user');
    expect(message).toContain('duplicate key');
    expect(message).toContain('username');
    // Nothing of the refused account stays behind: the address is still free.
    const retry = await newClient(cloud).auth.signUp({
      email,
      password,
      options: { data: { username: 'free_name_1' } },
    });
    expect(retry.error).toBeNull();
  });

  it('answers bad requests with the versioned error form', async () => {
    const cases: Array<{ route: string; body: string; status: number; code: string }> = [
      { route: '/signup', body: '{"email":', status: 400, code: 'bad_json' },
      { route: '/signup', body: '[1]', status: 400, code: 'bad_json' },
      { route: '/signup', body: '{"password":"123456"}', status: 400, code: 'validation_failed' },
      {
        route: '/signup',
        body: '{"email":"no-at-sign","password":"123456"}',
        status: 400,
        code: 'validation_failed',
      },
      { route: '/token?grant_type=password', body: '{"email":', status: 400, code: 'bad_json' },
      { route: '/token?grant_type=magic', body: '{}', status: 400, code: 'invalid_credentials' },
      {
        route: '/token?grant_type=refresh_token',
        body: '{"refresh_token":"short"}',
        status: 400,
        code: 'validation_failed',
      },
      {
        route: '/token?grant_type=refresh_token',
        body: '{"refresh_token":"aaaaaaaaaaaaaaaaaaaaaaaa"}',
        status: 400,
        code: 'refresh_token_not_found',
      },
    ];
    for (const c of cases) {
      const res = await authFetch(c.route, { method: 'POST', body: c.body });
      expect(res.status, c.route + c.body).toBe(c.status);
      expect(res.headers.get('x-supabase-api-version')).toBe('2024-01-01');
      const body = (await res.json()) as { code: string; message: string };
      expect(body.code, c.route + c.body).toBe(c.code);
      expect(typeof body.message).toBe('string');
    }
  });

  it('answers the older error form to clients that do not ask for the versioned one', async () => {
    const res = await fetch(`${cloud.url}/auth/v1/token?grant_type=password`, {
      method: 'POST',
      headers: { apikey: cloud.anonKey, 'Content-Type': 'application/json' },
      body: JSON.stringify({ email: uniqueEmail(), password: 'whatever1' }),
    });
    expect(res.status).toBe(400);
    expect(res.headers.get('x-supabase-api-version')).toBeNull();
    expect(await res.json()).toEqual({
      code: 400,
      error_code: 'invalid_credentials',
      msg: 'Invalid login credentials',
    });
  });
});

describe('access tokens', () => {
  it('refuses forged, expired and key-only tokens on /user', async () => {
    const { client } = await signedUp();
    const { data } = await client.auth.getSession();
    const claims = JSON.parse(
      Buffer.from(data.session!.access_token.split('.')[1]!, 'base64url').toString(),
    ) as Record<string, unknown>;
    const now = Math.floor(Date.now() / 1000);
    const cases = [
      {
        name: 'other secret',
        token: await signToken(claims, 'x'.repeat(64)),
        status: 403,
        code: 'bad_jwt',
      },
      {
        name: 'expired',
        token: await signToken({ ...claims, exp: now - 120 }),
        status: 403,
        code: 'bad_jwt',
      },
      { name: 'anon key', token: cloud.anonKey, status: 403, code: 'bad_jwt' },
      {
        name: 'ended session',
        token: await signToken({ ...claims, session_id: '00000000-0000-4000-8000-000000000000' }),
        status: 403,
        code: 'session_not_found',
      },
      {
        name: 'alg none',
        token: `${base64url('{"alg":"none"}')}.${base64url(JSON.stringify(claims))}.`,
        status: 403,
        code: 'bad_jwt',
      },
    ];
    for (const c of cases) {
      const res = await authFetch('/user', { token: c.token });
      expect(res.status, c.name).toBe(c.status);
      expect(((await res.json()) as { code: string }).code, c.name).toBe(c.code);
    }
    const missing = await fetch(`${cloud.url}/auth/v1/user`, {
      headers: { apikey: cloud.anonKey },
    });
    expect(missing.status).toBe(401);
    // Within the 30 s clock skew a just-expired token still works.
    const skewed = await authFetch('/user', {
      token: await signToken({ ...claims, exp: now - 5 }),
    });
    expect(skewed.status).toBe(200);
  });

  it('keeps the service-role key out of the public config', async () => {
    const config = JSON.parse(
      await readFile(path.join(cloud.dataDir, 'public-config.json'), 'utf8'),
    ) as Record<string, string>;
    expect(Object.keys(config).sort()).toEqual(['anonKey', 'url']);
    expect(config.anonKey).toBe(cloud.anonKey);
    expect(JSON.stringify(config)).not.toContain(cloud.serviceRoleKey);
    const role = JSON.parse(
      Buffer.from(config.anonKey!.split('.')[1]!, 'base64url').toString(),
    ) as { role: string };
    expect(role.role).toBe('anon');
  });
});

describe('refresh tokens', () => {
  async function refresh(
    token: string,
  ): Promise<{ status: number; body: Record<string, unknown> }> {
    const res = await authFetch('/token?grant_type=refresh_token', {
      method: 'POST',
      body: JSON.stringify({ refresh_token: token }),
    });
    return { status: res.status, body: (await res.json()) as Record<string, unknown> };
  }

  it('rotates through the client and keeps the session', async () => {
    const { client } = await signedUp();
    const before = (await client.auth.getSession()).data.session!;
    const { data, error } = await client.auth.refreshSession();
    expect(error).toBeNull();
    expect(data.session?.refresh_token).not.toBe(before.refresh_token);
    const sid = (token: string): unknown =>
      (
        JSON.parse(Buffer.from(token.split('.')[1]!, 'base64url').toString()) as {
          session_id: unknown;
        }
      ).session_id;
    expect(sid(data.session!.access_token)).toBe(sid(before.access_token));
    expect((await client.auth.getUser()).error).toBeNull();
  });

  it('hands the same child back when the answer to a refresh was lost', async () => {
    const { client } = await signedUp();
    const first = (await client.auth.getSession()).data.session!.refresh_token;
    const a = await refresh(first);
    const b = await refresh(first);
    expect(a.status).toBe(200);
    expect(b.status).toBe(200);
    expect(b.body.refresh_token).toBe(a.body.refresh_token);
  });

  it('lets a swapped token work again inside the reuse window', async () => {
    const { client } = await signedUp();
    const first = (await client.auth.getSession()).data.session!.refresh_token;
    const second = (await refresh(first)).body.refresh_token as string;
    const third = await refresh(second);
    expect(third.status).toBe(200);
    // `first` is no longer the parent of the active token, but it was swapped a moment ago.
    const again = await refresh(first);
    expect(again.status).toBe(200);
    expect(again.body.refresh_token).not.toBe(third.body.refresh_token);
  });
});

describe('the signed-in user', () => {
  it('merges metadata and removes keys set to null', async () => {
    const { client } = await signedUp('meta_user');
    const first = await client.auth.updateUser({ data: { avatar_url: 'a.png', theme: 'dark' } });
    expect(first.error).toBeNull();
    expect(first.data.user?.user_metadata).toMatchObject({
      username: 'meta_user',
      avatar_url: 'a.png',
      theme: 'dark',
    });
    const second = await client.auth.updateUser({ data: { theme: null, avatar_url: 'b.png' } });
    expect(second.data.user?.user_metadata).toEqual({ username: 'meta_user', avatar_url: 'b.png' });
    // The next access token carries the new metadata too.
    const refreshed = await client.auth.refreshSession();
    expect(refreshed.data.session?.user.user_metadata).toEqual({
      username: 'meta_user',
      avatar_url: 'b.png',
    });
  });

  it('changes the e-mail address, refusing one that another account uses', async () => {
    const { email: taken } = await signedUp();
    const { client } = await signedUp();
    const clash = await client.auth.updateUser({ email: taken.toUpperCase() });
    expect(clash.error?.code).toBe('email_exists');
    const next = uniqueEmail('moved');
    const moved = await client.auth.updateUser({ email: next });
    expect(moved.error).toBeNull();
    expect(moved.data.user?.email).toBe(next);
    expect(moved.data.user?.identities?.[0]?.identity_data?.email).toBe(next);
    expect(
      (await newClient(cloud).auth.signInWithPassword({ email: next, password })).error,
    ).toBeNull();
  });

  it('changes the password, refuses the same one and ends the other sessions', async () => {
    const { client, email } = await signedUp();
    const laptop = newClient(cloud);
    expect((await laptop.auth.signInWithPassword({ email, password })).error).toBeNull();

    const same = await client.auth.updateUser({ password });
    expect(same.error?.code).toBe('same_password');
    expect(same.error?.status).toBe(422);
    const short = await client.auth.updateUser({ password: '123' });
    expect(short.error?.code).toBe('weak_password');

    const changed = await client.auth.updateUser({ password: 'second-pass-2' });
    expect(changed.error).toBeNull();
    expect((await client.auth.getUser()).error).toBeNull();
    const ended = await laptop.auth.getUser();
    expect(ended.error?.name).toBe('AuthSessionMissingError');

    const fresh = newClient(cloud);
    expect((await fresh.auth.signInWithPassword({ email, password })).error?.code).toBe(
      'invalid_credentials',
    );
    expect(
      (await fresh.auth.signInWithPassword({ email, password: 'second-pass-2' })).error,
    ).toBeNull();
  });

  it('signs out one, the others or every session', async () => {
    const { email } = await signedUp();
    const open = async (): Promise<SupabaseClient> => {
      const c = newClient(cloud);
      expect((await c.auth.signInWithPassword({ email, password })).error).toBeNull();
      return c;
    };
    const alive = async (c: SupabaseClient): Promise<boolean> => {
      const token = (await c.auth.getSession()).data.session?.access_token;
      if (!token) return false;
      return (await authFetch('/user', { token })).status === 200;
    };
    const [a, b, c] = [await open(), await open(), await open()];
    expect((await a.auth.signOut({ scope: 'local' })).error).toBeNull();
    expect([await alive(a), await alive(b), await alive(c)]).toEqual([false, true, true]);
    expect((await b.auth.signOut({ scope: 'others' })).error).toBeNull();
    const d = await open();
    expect([await alive(b), await alive(c), await alive(d)]).toEqual([true, false, true]);
    const bToken = (await b.auth.getSession()).data.session!.access_token;
    expect((await b.auth.signOut()).error).toBeNull();
    expect((await authFetch('/user', { token: bToken })).status).toBe(403);
    expect(await alive(d)).toBe(false);
  });

  it('refuses the refresh token of an ended session', async () => {
    const { client } = await signedUp();
    const token = (await client.auth.getSession()).data.session!.refresh_token;
    await client.auth.signOut();
    const res = await authFetch('/token?grant_type=refresh_token', {
      method: 'POST',
      body: JSON.stringify({ refresh_token: token }),
    });
    expect(res.status).toBe(400);
    expect(((await res.json()) as { code: string }).code).toBe('refresh_token_not_found');
  });
});

describe('the server', () => {
  it('answers preflights for the desktop origin and exposes the headers the client reads', async () => {
    const pre = await fetch(`${cloud.url}/auth/v1/token?grant_type=password`, {
      method: 'OPTIONS',
      headers: {
        Origin: 'nerith://localhost',
        'Access-Control-Request-Method': 'POST',
        'Access-Control-Request-Headers':
          'apikey,authorization,x-client-info,x-supabase-api-version,content-type',
      },
    });
    expect(pre.status).toBe(204);
    expect(pre.headers.get('access-control-allow-origin')).toBe('nerith://localhost');
    expect(pre.headers.get('access-control-allow-headers')).toContain('x-supabase-api-version');
    const res = await fetch(`${cloud.url}/auth/v1/health`, {
      headers: { Origin: 'http://127.0.0.1:1420' },
    });
    expect(res.status).toBe(200);
    expect(res.headers.get('access-control-allow-origin')).toBe('http://127.0.0.1:1420');
    expect(res.headers.get('access-control-expose-headers')).toContain('X-Supabase-Api-Version');
  });

  it('refuses an oversized body with 413 and keeps serving', async () => {
    const res = await authFetch('/signup', {
      method: 'POST',
      body: `{"email":"${'a'.repeat(9 << 20)}"}`,
    }).catch((error: unknown) => error);
    // The server may close the connection before the whole body is sent; either way no account.
    if (res instanceof Response) {
      expect(res.status).toBe(413);
      expect(((await res.json()) as { code: string }).code).toBe('request_too_large');
    }
    expect((await fetch(`${cloud.url}/auth/v1/health`)).status).toBe(200);
    // A large body under the limit is read and handled, not refused.
    const large = await authFetch('/token?grant_type=password', {
      method: 'POST',
      body: JSON.stringify({ email: uniqueEmail(), password: 'p'.repeat(3 << 20) }),
    });
    expect(large.status).toBe(400);
    expect(((await large.json()) as { code: string }).code).toBe('invalid_credentials');
  });

  it('survives malformed HTTP', async () => {
    const { connect } = await import('node:net');
    const port = Number(new URL(cloud.url).port);
    const reply = await new Promise<string>((resolve) => {
      const socket = connect(port, '127.0.0.1', () => socket.write('GARBAGE / NONSENSE\r\n\r\n'));
      let text = '';
      socket.on('data', (d) => (text += d.toString()));
      socket.on('close', () => resolve(text));
      socket.on('error', () => resolve(text));
    });
    expect(reply).toMatch(/^HTTP\/1\.1 400/);
    expect((await fetch(`${cloud.url}/auth/v1/health`)).status).toBe(200);
  });

  it('keeps accounts across a restart of the cloud', async () => {
    const { email } = await signedUp();
    await cloud.restart();
    const { error } = await newClient(cloud).auth.signInWithPassword({ email, password });
    expect(error).toBeNull();
  });

  it('reconnects after PostgreSQL restarts under it, without failing a request', async () => {
    const { client, email } = await signedUp();
    // Several requests at once leave several idle connections in the pool.
    await Promise.all([1, 2, 3, 4].map(() => client.auth.getUser()));
    await cloud.restartDatabase();
    // Every pooled connection died with the old server; the pool notices before using one.
    const results = await Promise.all([1, 2, 3, 4].map(() => client.auth.getUser()));
    expect(results.map((r) => r.error)).toEqual([null, null, null, null]);
    expect((await newClient(cloud).auth.signInWithPassword({ email, password })).error).toBeNull();
  });
});
