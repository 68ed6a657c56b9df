// File storage through the real client: what an owner can do with their files, what another
// writer cannot, and requests that must be refused without leaving anything behind.
import { request as httpRequest } from 'node:http';
import { readdir } from 'node:fs/promises';
import path from 'node:path';
import { randomUUID } from 'node:crypto';
import { createClient, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import WebSocket from 'ws';
import { startCloud, type Cloud } from '../harness/cloud';

interface Writer {
  id: string;
  client: SupabaseClient;
}

// Node 20 has no WebSocket of its own; the client wants one even when realtime is unused.
function client(key: string): SupabaseClient {
  return createClient(cloud.url, key, {
    auth: { persistSession: false, autoRefreshToken: false, detectSessionInUrl: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
}

function serviceClient(_cloud: Cloud): SupabaseClient {
  return client(cloud.serviceRoleKey);
}

function unique(prefix: string): string {
  return `${prefix}${randomUUID().slice(0, 8)}`;
}

async function signUpWriter(_cloud: Cloud, label: string): Promise<Writer> {
  const c = client(cloud.anonKey);
  const email = `${unique(label)}@example.test`;
  const password = `pw-${randomUUID()}`;
  const { data, error } = await c.auth.signUp({
    email,
    password,
    options: { data: { username: unique(label) } },
  });
  if (error || !data.user) throw new Error(`sign-up failed: ${error?.message}`);
  if (!data.session) {
    const signIn = await c.auth.signInWithPassword({ email, password });
    if (signIn.error) throw new Error(`sign-in failed: ${signIn.error.message}`);
  }
  return { id: data.user.id, client: c };
}

let cloud: Cloud;
let owner: Writer;
let other: Writer;

// A 1 × 1 transparent PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);
const AVATAR_LIMIT = 5 * 1024 * 1024;

/** A picture of exactly `size` bytes: a real PNG followed by padding. */
function pngOfSize(size: number): Buffer {
  return Buffer.concat([PNG, Buffer.alloc(size - PNG.length, 7)]);
}

beforeAll(async () => {
  cloud = await startCloud();
  [owner, other] = await Promise.all([signUpWriter(cloud, 'owner'), signUpWriter(cloud, 'other')]);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

/** Every file under the storage folder of the data directory. */
async function filesOnDisk(): Promise<string[]> {
  const root = path.join(cloud.dataDir, 'storage');
  const out: string[] = [];
  const walk = async (dir: string): Promise<void> => {
    let entries;
    try {
      entries = await readdir(dir, { withFileTypes: true });
    } catch {
      return;
    }
    for (const e of entries) {
      const full = path.join(dir, e.name);
      if (e.isDirectory()) await walk(full);
      else out.push(path.relative(root, full));
    }
  };
  await walk(root);
  return out.sort();
}

async function objectNames(bucket: string): Promise<string[]> {
  // Rows as the service role sees them, whatever the policies say.
  const { data, error } = await serviceClient(cloud).storage.from(bucket).list(owner.id);
  if (error) throw error;
  return data.map((o) => o.name).sort();
}

/** A request exactly as written: no URL normalisation on the way. */
function raw(
  method: string,
  rawPath: string,
  body: Buffer,
  headers: Record<string, string>,
): Promise<{ status: number; body: string }> {
  const url = new URL(cloud.url);
  return new Promise((resolve, reject) => {
    const req = httpRequest(
      {
        host: url.hostname,
        port: url.port,
        method,
        path: rawPath,
        headers: { ...headers, 'content-length': body.length },
      },
      (res) => {
        const chunks: Buffer[] = [];
        res.on('data', (c: Buffer) => chunks.push(c));
        res.on('end', () =>
          resolve({ status: res.statusCode ?? 0, body: Buffer.concat(chunks).toString() }),
        );
      },
    );
    req.on('error', reject);
    req.end(body);
  });
}

async function accessToken(w: Writer): Promise<string> {
  const { data } = await w.client.auth.getSession();
  if (!data.session) throw new Error('no session');
  return data.session.access_token;
}

describe('an owner and their files', () => {
  it('uploads, reads publicly with type, ETag and ranges, lists and removes', async () => {
    const name = `${owner.id}/avatar-${unique('a')}.png`;
    const up = await owner.client.storage
      .from('avatars')
      .upload(name, PNG, { contentType: 'image/png', cacheControl: '120', upsert: false });
    expect(up.error).toBeNull();
    expect(up.data?.path).toBe(name);
    expect(up.data?.fullPath).toBe(`avatars/${name}`);

    const publicUrl = owner.client.storage.from('avatars').getPublicUrl(name).data.publicUrl;
    expect(publicUrl).toContain('/storage/v1/object/public/avatars/');
    const res = await fetch(publicUrl);
    expect(res.status).toBe(200);
    expect(res.headers.get('content-type')).toBe('image/png');
    expect(res.headers.get('cache-control')).toBe('max-age=120');
    const etag = res.headers.get('etag');
    expect(etag).toMatch(/^"[0-9a-f]{32}"$/);
    expect(Buffer.from(await res.arrayBuffer()).equals(PNG)).toBe(true);

    const again = await fetch(publicUrl, { headers: { 'if-none-match': etag ?? '' } });
    expect(again.status).toBe(304);

    const part = await fetch(publicUrl, { headers: { range: 'bytes=1-3' } });
    expect(part.status).toBe(206);
    expect(part.headers.get('content-range')).toBe(`bytes 1-3/${PNG.length}`);
    expect(Buffer.from(await part.arrayBuffer()).equals(PNG.subarray(1, 4))).toBe(true);
    const past = await fetch(publicUrl, { headers: { range: `bytes=${PNG.length}-` } });
    expect(past.status).toBe(416);

    const listed = await owner.client.storage.from('avatars').list(owner.id);
    expect(listed.error).toBeNull();
    const entry = listed.data?.find((o) => `${owner.id}/${o.name}` === name);
    expect(entry?.id).toBeTruthy();
    expect(entry?.metadata?.mimetype).toBe('image/png');
    expect(entry?.metadata?.size).toBe(PNG.length);

    const folders = await owner.client.storage.from('avatars').list('');
    expect(folders.data?.map((o) => o.name)).toContain(owner.id);
    expect(folders.data?.find((o) => o.name === owner.id)?.id).toBeNull();

    const download = await owner.client.storage.from('avatars').download(name);
    expect(download.error).toBeNull();
    expect(Buffer.from(await download.data!.arrayBuffer()).equals(PNG)).toBe(true);

    const removed = await owner.client.storage.from('avatars').remove([name]);
    expect(removed.error).toBeNull();
    expect(removed.data?.map((o) => o.name)).toEqual([name]);
    expect((await fetch(publicUrl)).status).toBe(400);
    expect(await objectNames('avatars')).not.toContain(name.split('/')[1]);
  });

  it('refuses to overwrite without upsert and replaces with it', async () => {
    const name = `${owner.id}/avatar-${unique('b')}.png`;
    const bucket = owner.client.storage.from('avatars');
    expect((await bucket.upload(name, PNG, { contentType: 'image/png' })).error).toBeNull();

    const dup = await bucket.upload(name, Buffer.concat([PNG, PNG]), { contentType: 'image/png' });
    expect(dup.error).not.toBeNull();
    expect((dup.error as { statusCode?: string }).statusCode).toBe('409');
    const kept = await fetch(bucket.getPublicUrl(name).data.publicUrl);
    expect(Buffer.from(await kept.arrayBuffer()).length).toBe(PNG.length);

    const replaced = await bucket.upload(name, Buffer.concat([PNG, PNG]), {
      contentType: 'image/png',
      upsert: true,
    });
    expect(replaced.error).toBeNull();
    const now = await fetch(bucket.getPublicUrl(name).data.publicUrl);
    expect(Buffer.from(await now.arrayBuffer()).length).toBe(2 * PNG.length);
  });

  it('takes a file sent as a form (Blob) with its own content type', async () => {
    const name = `${owner.id}/avatar-${unique('c')}.png`;
    const blob = new Blob([PNG], { type: 'image/png' });
    const up = await owner.client.storage.from('avatars').upload(name, blob, { upsert: false });
    expect(up.error).toBeNull();
    const res = await fetch(owner.client.storage.from('avatars').getPublicUrl(name).data.publicUrl);
    expect(res.headers.get('content-type')).toBe('image/png');
    expect(Buffer.from(await res.arrayBuffer()).equals(PNG)).toBe(true);
  });
});

describe('another writer', () => {
  it("cannot write into, list or remove the owner's files, and a refused upload leaves nothing", async () => {
    const name = `${owner.id}/avatar-${unique('d')}.png`;
    expect(
      (await owner.client.storage.from('avatars').upload(name, PNG, { contentType: 'image/png' }))
        .error,
    ).toBeNull();
    const before = await filesOnDisk();

    const intrude = `${owner.id}/avatar-${unique('e')}.png`;
    const up = await other.client.storage
      .from('avatars')
      .upload(intrude, PNG, { contentType: 'image/png' });
    expect(up.error).not.toBeNull();
    expect((up.error as { statusCode?: string }).statusCode).toBe('403');
    const overwrite = await other.client.storage
      .from('avatars')
      .upload(name, Buffer.concat([PNG, PNG]), { contentType: 'image/png', upsert: true });
    expect(overwrite.error).not.toBeNull();

    const listed = await other.client.storage.from('avatars').list(owner.id);
    expect(listed.data ?? []).toEqual([]);
    const removed = await other.client.storage.from('avatars').remove([name]);
    expect(removed.data ?? []).toEqual([]);
    const privateRead = await other.client.storage.from('avatars').download(name);
    expect(privateRead.error).not.toBeNull();

    // The object is untouched and nothing new reached the disk or the table.
    const res = await fetch(owner.client.storage.from('avatars').getPublicUrl(name).data.publicUrl);
    expect(Buffer.from(await res.arrayBuffer()).equals(PNG)).toBe(true);
    expect(await filesOnDisk()).toEqual(before);
    expect(await objectNames('avatars')).not.toContain(intrude.split('/')[1]);
  });
});

describe('refused uploads', () => {
  it.each([
    ['parent segments', (id: string) => `/storage/v1/object/avatars/${id}/..%2F..%2Fescape.png`],
    [
      'dot-dot after decoding',
      (id: string) => `/storage/v1/object/avatars/${id}/%2e%2e/%2e%2e/escape.png`,
    ],
    [
      'literal parent segments',
      (id: string) => `/storage/v1/object/avatars/${id}/../../../../etc/escape.png`,
    ],
    ['an absolute key', () => `/storage/v1/object/avatars//etc/escape.png`],
    ['a NUL byte', (id: string) => `/storage/v1/object/avatars/${id}/a%00b.png`],
    ['a line break', (id: string) => `/storage/v1/object/avatars/${id}/a%0Ab.png`],
    ['a backslash', (id: string) => `/storage/v1/object/avatars/${id}/..%5C..%5Cescape.png`],
    [
      'an over-long name',
      (id: string) => `/storage/v1/object/avatars/${id}/${'n'.repeat(300)}.png`,
    ],
    [
      'an over-long key',
      (id: string) => `/storage/v1/object/avatars/${id}/${'d/'.repeat(520)}x.png`,
    ],
    ['a bucket that climbs', () => `/storage/v1/object/..%2Favatars/x.png`],
  ])('%s is refused and nothing is written', async (_label, target) => {
    const before = await filesOnDisk();
    const rowsBefore = await objectNames('avatars');
    const token = await accessToken(owner);
    const res = await raw('POST', target(owner.id), PNG, {
      apikey: cloud.anonKey,
      authorization: `Bearer ${token}`,
      'content-type': 'image/png',
    });
    expect(res.status).toBe(400);
    const body = JSON.parse(res.body) as { statusCode: string; error: string; message: string };
    expect(body.statusCode).toBe('400');
    expect(body.message).toBeTruthy();
    expect(await filesOnDisk()).toEqual(before);
    expect(await objectNames('avatars')).toEqual(rowsBefore);
  });

  it('enforces the bucket size limit to the byte and stores nothing over it', async () => {
    const before = await filesOnDisk();
    const over = `${owner.id}/avatar-${unique('big')}.png`;
    const tooBig = await owner.client.storage
      .from('avatars')
      .upload(over, pngOfSize(AVATAR_LIMIT + 1), { contentType: 'image/png' });
    expect(tooBig.error).not.toBeNull();
    expect((tooBig.error as { statusCode?: string }).statusCode).toBe('413');
    expect(await filesOnDisk()).toEqual(before);
    expect(await objectNames('avatars')).not.toContain(over.split('/')[1]);

    const exact = `${owner.id}/avatar-${unique('max')}.png`;
    const fits = await owner.client.storage
      .from('avatars')
      .upload(exact, pngOfSize(AVATAR_LIMIT), { contentType: 'image/png' });
    expect(fits.error).toBeNull();
  });

  it('refuses a type the bucket does not allow and an unknown bucket', async () => {
    const wrongType = await owner.client.storage
      .from('avatars')
      .upload(`${owner.id}/avatar-${unique('t')}.html`, Buffer.from('<script>'), {
        contentType: 'text/html',
      });
    expect((wrongType.error as { statusCode?: string } | null)?.statusCode).toBe('415');
    const noBucket = await owner.client.storage.from('no_such_bucket').upload('x.png', PNG);
    expect((noBucket.error as { statusCode?: string } | null)?.statusCode).toBe('404');
    expect(noBucket.error?.message).toBe('Bucket not found');
  });
});

// Small but real pictures of each kind a writer picks most, and things dressed up as them.
const GIF = Buffer.from('R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7', 'base64');
const JPEG = Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0]), Buffer.alloc(60, 1)]);
const WEBP = Buffer.concat([
  Buffer.from('RIFF'),
  Buffer.from([0x1a, 0, 0, 0]),
  Buffer.from('WEBPVP8L'),
  Buffer.alloc(18, 0),
]);
const PAGE = Buffer.from('<!doctype html><html><script>document.cookie</script></html>');
const SVG = Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"><script>alert(1)</script></svg>');

describe('picture buckets', () => {
  it.each<[string, Buffer, string, boolean]>([
    ['a PNG', PNG, 'image/png', true],
    ['a JPEG', JPEG, 'image/jpeg', true],
    ['a GIF', GIF, 'image/gif', true],
    ['a WebP', WEBP, 'image/webp', true],
    ['a page declared as PNG', PAGE, 'image/png', false],
    ['a GIF declared as PNG', GIF, 'image/png', false],
    ['a PNG declared as WebP', PNG, 'image/webp', false],
    ['an SVG with a script', SVG, 'image/svg+xml', false],
  ])('%s: stored %s', async (_label, bytes, type, stored) => {
    const name = `${owner.id}/avatar-${unique('sig')}`;
    const before = await filesOnDisk();
    const up = await owner.client.storage
      .from('avatars')
      .upload(name, bytes, { contentType: type, upsert: false });
    if (stored) {
      expect(up.error).toBeNull();
      const res = await fetch(
        owner.client.storage.from('avatars').getPublicUrl(name).data.publicUrl,
      );
      expect(res.headers.get('content-type')).toBe(type);
      expect(res.headers.get('x-content-type-options')).toBe('nosniff');
      // A picture is shown in place.
      expect(res.headers.get('content-disposition')).toBeNull();
      expect(Buffer.from(await res.arrayBuffer()).equals(bytes)).toBe(true);
      return;
    }
    expect((up.error as { statusCode?: string } | null)?.statusCode).toBe('415');
    expect(up.error?.message).toMatch(/declared as|not a picture type/);
    expect(await filesOnDisk()).toEqual(before);
    expect(await objectNames('avatars')).not.toContain(name.split('/')[1]);
  });

  it('a replacement is checked too, and a refused one keeps the picture', async () => {
    const name = `${owner.id}/avatar-${unique('swap')}.png`;
    const bucket = owner.client.storage.from('avatars');
    expect((await bucket.upload(name, PNG, { contentType: 'image/png' })).error).toBeNull();
    for (const attempt of [
      () => bucket.upload(name, PAGE, { contentType: 'image/png', upsert: true }),
      () => bucket.update(name, PAGE, { contentType: 'image/png' }),
    ]) {
      const refused = await attempt();
      expect((refused.error as { statusCode?: string } | null)?.statusCode).toBe('415');
    }
    const res = await fetch(bucket.getPublicUrl(name).data.publicUrl);
    expect(res.headers.get('content-type')).toBe('image/png');
    expect(Buffer.from(await res.arrayBuffer()).equals(PNG)).toBe(true);
  });
});

describe('serving stored objects', () => {
  it('sends anything but a picture as an attachment, never to be sniffed', async () => {
    // A bucket with no type list, as a project could create on its own.
    await cloud.sql(
      "insert into storage.buckets (id, name, public) values ('loose', 'loose', true) on conflict do nothing",
    );
    const service = serviceClient(cloud).storage.from('loose');
    const cases: [string, Buffer, string, string | null][] = [
      ['page.html', PAGE, 'text/html', 'attachment; filename="page.html"'],
      ['drawing.svg', SVG, 'image/svg+xml', 'attachment; filename="drawing.svg"'],
      ['notes.txt', Buffer.from('words'), 'text/plain', 'attachment; filename="notes.txt"'],
      ['photo.png', PNG, 'image/png', null],
    ];
    for (const [file, bytes, type, disposition] of cases) {
      const name = `${unique('f')}/${file}`;
      expect((await service.upload(name, bytes, { contentType: type })).error).toBeNull();
      for (const method of ['GET', 'HEAD']) {
        const res = await fetch(service.getPublicUrl(name).data.publicUrl, { method });
        expect(res.status).toBe(200);
        expect(res.headers.get('content-type')).toBe(type);
        expect(res.headers.get('x-content-type-options')).toBe('nosniff');
        expect(res.headers.get('content-disposition')).toBe(disposition);
      }
    }
  });
});
