import { afterEach, describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '../../foundation/cloud';
import {
  AVATAR_MAX_BYTES,
  avatarExtension,
  avatarPath,
  changeAvatar,
  checkAvatarFile,
  staleAvatarPaths,
} from './avatar';

const CLOUD = 'https://cloud.test';
const publicUrl = (path: string) => `${CLOUD}/storage/v1/object/public/avatars/${path}`;

describe('avatar file checks', () => {
  it.each([
    ['a png', 'image/png', 1000, null],
    ['exactly 5 MiB', 'image/jpeg', AVATAR_MAX_BYTES, null],
    ['one byte over 5 MiB', 'image/jpeg', AVATAR_MAX_BYTES + 1, 'settings.user.avatar_too_large'],
    ['a text file', 'text/plain', 10, 'settings.user.avatar_invalid'],
    ['no type at all', '', 10, 'settings.user.avatar_invalid'],
    [
      'a huge non-image (type wins)',
      'application/pdf',
      AVATAR_MAX_BYTES * 2,
      'settings.user.avatar_invalid',
    ],
  ])('%s', (_n, type, size, expected) => {
    expect(checkAvatarFile({ type, size })).toBe(expected);
  });
});

describe('avatar extension', () => {
  it.each([
    ['photo.JPEG', 'image/jpeg', 'jpeg'],
    ['scan.tiff2x', 'image/png', 'png'],
    ['me.png', 'image/png', 'png'],
    ['archive.tar.webp', 'image/webp', 'webp'],
    ['odd.P-N_G', 'image/png', 'png'],
    ['no-dot', 'image/jpeg', 'jpg'],
    ['no-dot', 'image/jpg', 'jpg'],
    ['trailing.', 'image/gif', 'gif'],
    ['weird.$$$', 'image/webp', 'webp'],
    ['pic', 'image/heic', 'img'],
    ['../../x.sv/g', 'image/svg+xml', 'svg'],
  ])('%s (%s) is stored as .%s', (name, type, expected) => {
    expect(avatarExtension(name, type)).toBe(expected);
  });

  it('keeps the picture in the account folder under a time-stamped name', () => {
    expect(avatarPath('u-1', 1700, 'png')).toBe('u-1/avatar-u-1-1700.png');
  });
});

describe('stale avatars', () => {
  it('lists files other than the kept ones, and skips sub-folders', () => {
    const listed = [
      { name: 'avatar-u-1.png', id: 'a' },
      { name: 'avatar-u-2.png', id: 'b' },
      { name: 'nested', id: null },
      { name: 'avatar-u-3.png', id: 'c' },
    ];
    expect(
      staleAvatarPaths('u', listed, new Set(['u/avatar-u-2.png', 'u/avatar-u-3.png'])),
    ).toEqual(['u/avatar-u-1.png']);
  });
});

interface FakeOptions {
  user?: { id: string; user_metadata: Record<string, unknown> } | null;
  uploadError?: { message: string } | null;
  updateError?: { message: string } | null;
  listed?: { name: string; id: string | null }[];
}

/** A cloud that records every call in order, so the tests can read the sequence. */
function fakeCloud({
  user = { id: 'u1', user_metadata: { username: 'Ana' } },
  uploadError = null,
  updateError = null,
  listed = [],
}: FakeOptions = {}) {
  const calls: string[] = [];
  const bucket = (name: string) => ({
    upload: vi.fn(async (path: string, _file: File, options: unknown) => {
      calls.push(`upload ${name}/${path} ${JSON.stringify(options)}`);
      return { data: uploadError ? null : { path }, error: uploadError };
    }),
    getPublicUrl: (path: string) => ({ data: { publicUrl: publicUrl(path) } }),
    list: vi.fn(async (prefix: string) => {
      calls.push(`list ${name}/${prefix}`);
      return { data: listed, error: null };
    }),
    remove: vi.fn(async (paths: string[]) => {
      calls.push(`remove ${name} ${paths.join(',')}`);
      return { data: [], error: null };
    }),
  });
  const buckets = new Map<string, ReturnType<typeof bucket>>();
  const cloud = {
    auth: {
      getUser: async () => ({ data: { user }, error: null }),
      updateUser: vi.fn(async (attrs: { data: Record<string, unknown> }) => {
        calls.push(`updateUser ${JSON.stringify(attrs.data)}`);
        if (updateError) return { data: { user: null }, error: updateError };
        return {
          data: { user: { ...user, user_metadata: { ...user?.user_metadata, ...attrs.data } } },
          error: null,
        };
      }),
    },
    storage: {
      from: (name: string) => {
        if (!buckets.has(name)) buckets.set(name, bucket(name));
        return buckets.get(name)!;
      },
    },
    from: (table: string) => ({
      update: (fields: unknown) => ({
        eq: async () => {
          calls.push(`update ${table} ${JSON.stringify(fields)}`);
          return { error: null };
        },
      }),
    }),
  } as unknown as SupabaseClient;
  return { cloud, calls };
}

const image = (name = 'me.png', type = 'image/png') => new File(['px'], name, { type });

afterEach(() => vi.restoreAllMocks());

describe('changeAvatar', () => {
  it('stores the picture, names it in the account, syncs the profile, then removes the old one', async () => {
    const old = publicUrl('u1/avatar-u1-1.png');
    const { cloud, calls } = fakeCloud({
      user: { id: 'u1', user_metadata: { username: 'Ana', avatar_url: old } },
      listed: [
        { name: 'avatar-u1-1.png', id: 'x' },
        { name: 'avatar-u1-0.jpg', id: 'y' },
        { name: 'avatar-u1-42.png', id: 'z' },
      ],
    });
    const result = await changeAvatar(cloud, CLOUD, image(), () => 42);
    const fresh = publicUrl('u1/avatar-u1-42.png');
    expect(result).toMatchObject({ ok: true, avatarUrl: fresh });
    expect(calls).toEqual([
      `upload avatars/u1/avatar-u1-42.png {"upsert":false,"cacheControl":"3600","contentType":"image/png"}`,
      `updateUser {"avatar_url":"${fresh}"}`,
      `update profiles {"username":"Ana","avatar_url":"${fresh}"}`,
      'remove avatars u1/avatar-u1-1.png',
      'list avatars/u1',
      // The old picture went by its address; the sweep takes only what is left.
      'remove avatars u1/avatar-u1-0.jpg',
    ]);
  });

  it('leaves an old address of another site alone', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const { cloud, calls } = fakeCloud({
      user: {
        id: 'u1',
        user_metadata: {
          avatar_url: 'https://elsewhere.test/storage/v1/object/public/avatars/u1/a.png',
        },
      },
    });
    expect((await changeAvatar(cloud, CLOUD, image(), () => 7)).ok).toBe(true);
    expect(calls.filter((c) => c.startsWith('remove'))).toEqual([]);
  });

  it.each([
    ['not an image', image('notes.txt', 'text/plain'), {}, 'settings.user.avatar_invalid'],
    [
      'too large',
      new File([new Uint8Array(AVATAR_MAX_BYTES + 1)], 'big.png', { type: 'image/png' }),
      {},
      'settings.user.avatar_too_large',
    ],
    ['without a session', image(), { user: null }, 'settings.user.avatar_no_session'],
  ])('refuses a picture %s before anything is sent', async (_n, file, options, key) => {
    const { cloud, calls } = fakeCloud(options as FakeOptions);
    expect(await changeAvatar(cloud, CLOUD, file)).toEqual({ ok: false, key });
    expect(calls).toEqual([]);
  });

  it('keeps the old picture when the upload fails', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { cloud, calls } = fakeCloud({
      user: { id: 'u1', user_metadata: { avatar_url: publicUrl('u1/avatar-u1-1.png') } },
      uploadError: { message: 'payload too large' },
    });
    expect(await changeAvatar(cloud, CLOUD, image(), () => 9)).toEqual({
      ok: false,
      key: 'settings.user.avatar_upload_error',
    });
    expect(calls).toHaveLength(1);
    expect(calls[0]).toMatch(/^upload /);
  });

  it('removes the new file, and only it, when the account cannot be pointed at it', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    const { cloud, calls } = fakeCloud({
      user: { id: 'u1', user_metadata: { avatar_url: publicUrl('u1/avatar-u1-1.png') } },
      updateError: { message: 'expired' },
    });
    expect((await changeAvatar(cloud, CLOUD, image(), () => 9)).ok).toBe(false);
    expect(calls.filter((c) => c.startsWith('remove'))).toEqual([
      'remove avatars u1/avatar-u1-9.png',
    ]);
    expect(calls.some((c) => c.startsWith('update profiles'))).toBe(false);
  });
});
