// Access tokens signed the way the cloud's auth signs them, for tests and benchmarks that need
// many distinct callers without signing each one up.
import { createHmac } from 'node:crypto';

export function accessToken(secret: string, sub: string, lifetimeSeconds = 3600): string {
  const part = (v: object) => Buffer.from(JSON.stringify(v)).toString('base64url');
  const now = Math.floor(Date.now() / 1000);
  const body = `${part({ alg: 'HS256', typ: 'JWT' })}.${part({
    sub,
    role: 'authenticated',
    aud: 'authenticated',
    iat: now,
    exp: now + lifetimeSeconds,
  })}`;
  return `${body}.${createHmac('sha256', secret).update(body).digest('base64url')}`;
}
