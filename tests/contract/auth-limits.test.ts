// Abuse protections that need a cloud of their own: request rate limits per address and
// refresh-token family revocation without a reuse window.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { startCloud, type Cloud } from '../harness/cloud';
import { newClient, uniqueEmail } from '../harness/supabase';

async function post(
  cloud: Cloud,
  route: string,
  body: unknown,
): Promise<{ status: number; code?: string }> {
  const res = await fetch(`${cloud.url}/auth/v1${route}`, {
    method: 'POST',
    headers: {
      apikey: cloud.anonKey,
      'Content-Type': 'application/json',
      'X-Supabase-Api-Version': '2024-01-01',
    },
    body: JSON.stringify(body),
  });
  const json = (await res.json()) as { code?: string; refresh_token?: string };
  return { status: res.status, code: json.code };
}

describe('rate limits', () => {
  let cloud: Cloud;
  beforeAll(async () => {
    // Two requests in a row, then one more per 150 s: the third in a row is refused.
    cloud = await startCloud({
      rateLimits: { token: 2, signup: 2, recover: 2, verify: 2, burst: 2 },
    });
  });
  afterAll(async () => {
    await cloud?.stop();
  });

  it('refuses the request past the burst on each limited endpoint', async () => {
    const email = uniqueEmail();
    const cases: Array<{ route: string; body: unknown }> = [
      { route: '/signup', body: { email: uniqueEmail(), password: 'secret-1' } },
      { route: '/recover', body: { email } },
      { route: '/token?grant_type=password', body: { email, password: 'wrong-password' } },
      { route: '/verify', body: { type: 'recovery', token_hash: 'not-a-token' } },
    ];
    for (const c of cases) {
      const statuses = [];
      for (let i = 0; i < 3; i += 1) statuses.push((await post(cloud, c.route, c.body)).status);
      expect(statuses[2], c.route).toBe(429);
      expect(statuses.slice(0, 2), c.route).not.toContain(429);
      expect((await post(cloud, c.route, c.body)).code, c.route).toBe('over_request_rate_limit');
    }
    // Endpoints without a limit stay open while the limited ones refuse.
    expect((await fetch(`${cloud.url}/auth/v1/health`)).status).toBe(200);
  });

  it('reports the limit to supabase-js as a 429 error', async () => {
    const client = newClient(cloud);
    const { error } = await client.auth.signInWithPassword({
      email: uniqueEmail(),
      password: 'secret-1',
    });
    expect(error?.status).toBe(429);
    expect(error?.code).toBe('over_request_rate_limit');
  });
});

describe('refresh token reuse without a reuse window', () => {
  let cloud: Cloud;
  beforeAll(async () => {
    cloud = await startCloud({ extraArgs: ['--refresh-reuse-seconds', '0'] });
  });
  afterAll(async () => {
    await cloud?.stop();
  });

  async function refresh(
    token: string,
  ): Promise<{ status: number; body: { code?: string; refresh_token?: string } }> {
    const res = await fetch(`${cloud.url}/auth/v1/token?grant_type=refresh_token`, {
      method: 'POST',
      headers: {
        apikey: cloud.anonKey,
        'Content-Type': 'application/json',
        'X-Supabase-Api-Version': '2024-01-01',
      },
      body: JSON.stringify({ refresh_token: token }),
    });
    return {
      status: res.status,
      body: (await res.json()) as { code?: string; refresh_token?: string },
    };
  }

  it('ends the whole token family when an old token comes back', async () => {
    const client = newClient(cloud);
    const { data } = await client.auth.signUp({ email: uniqueEmail(), password: 'secret-1' });
    const t0 = data.session!.refresh_token;
    const t1 = (await refresh(t0)).body.refresh_token!;
    const t2 = (await refresh(t1)).body.refresh_token!;
    // t1 is the parent of the active token: a lost answer, not theft.
    const lost = await refresh(t1);
    expect(lost.status).toBe(200);
    expect(lost.body.refresh_token).toBe(t2);

    const stolen = await refresh(t0);
    expect(stolen.status).toBe(400);
    expect(stolen.body.code).toBe('refresh_token_already_used');
    // Every token of the family is now dead, the newest included.
    const after = await refresh(t2);
    expect(after.status).toBe(400);
    expect(after.body.code).toBe('refresh_token_already_used');
  });

  it('answers concurrent refreshes of one token with one child', async () => {
    const client = newClient(cloud);
    const { data } = await client.auth.signUp({ email: uniqueEmail(), password: 'secret-1' });
    const token = data.session!.refresh_token;
    const answers = await Promise.all([refresh(token), refresh(token), refresh(token)]);
    expect(answers.map((a) => a.status)).toEqual([200, 200, 200]);
    expect(new Set(answers.map((a) => a.body.refresh_token)).size).toBe(1);
  });
});

describe('refresh token reuse after a short reuse window', () => {
  let cloud: Cloud;
  beforeAll(async () => {
    cloud = await startCloud({ extraArgs: ['--refresh-reuse-seconds', '1'] });
  });
  afterAll(async () => {
    await cloud?.stop();
  });

  async function refresh(token: string): Promise<{ status: number; code?: string }> {
    const res = await fetch(`${cloud.url}/auth/v1/token?grant_type=refresh_token`, {
      method: 'POST',
      headers: {
        apikey: cloud.anonKey,
        'Content-Type': 'application/json',
        'X-Supabase-Api-Version': '2024-01-01',
      },
      body: JSON.stringify({ refresh_token: token }),
    });
    const body = (await res.json()) as { code?: string; refresh_token?: string };
    return { status: res.status, code: body.code ?? body.refresh_token };
  }

  it('keeps an ended family ended, even for tokens swapped inside the window', async () => {
    const email = uniqueEmail();
    const thief = newClient(cloud);
    const { data } = await thief.auth.signUp({ email, password: 'secret-1' });
    const t0 = data.session!.refresh_token;
    const t1 = (await refresh(t0)).code!;
    // The writer's other device has a session of its own, which must survive.
    const other = newClient(cloud);
    expect((await other.auth.signInWithPassword({ email, password: 'secret-1' })).error).toBeNull();

    // t0 leaves the one-second window; t1 is swapped for t2 just before t0 comes back.
    await new Promise((resolve) => setTimeout(resolve, 1500));
    const t2 = (await refresh(t1)).code!;
    expect(await refresh(t0)).toEqual({ status: 400, code: 'refresh_token_already_used' });

    // t1 and t2 were revoked by the reuse a moment ago, well inside the window: still dead.
    for (const token of [t2, t1, t2]) {
      expect(await refresh(token)).toEqual({ status: 400, code: 'refresh_token_already_used' });
    }
    // The ended session's access token no longer names a live session.
    const user = await fetch(`${cloud.url}/auth/v1/user`, {
      headers: {
        apikey: cloud.anonKey,
        Authorization: `Bearer ${data.session!.access_token}`,
        'X-Supabase-Api-Version': '2024-01-01',
      },
    });
    expect(user.status).toBe(403);
    expect(((await user.json()) as { code?: string }).code).toBe('session_not_found');
    expect((await other.auth.getUser()).error).toBeNull();
    expect((await other.auth.refreshSession()).error).toBeNull();
  });
});
