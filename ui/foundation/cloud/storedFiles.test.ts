import { describe, expect, it, vi } from 'vitest';
import type { SupabaseClient } from '@supabase/supabase-js';
import { removeStoredFile, storedFileOf } from './storedFiles';

const CLOUD = 'http://127.0.0.1:54321';

describe('storedFileOf', () => {
  it.each([
    [
      `${CLOUD}/storage/v1/object/public/covers/123-my-book.png`,
      { bucket: 'covers', path: '123-my-book.png' },
    ],
    [
      `${CLOUD}/storage/v1/object/public/avatars/u1/a%20b.png?t=1#x`,
      { bucket: 'avatars', path: 'u1/a b.png' },
    ],
    [
      `${CLOUD}/storage/v1/object/public/covers/bad%E0.png`,
      { bucket: 'covers', path: 'bad%E0.png' },
    ],
    [`${CLOUD}/storage/v1/object/public/covers/`, null],
    [`${CLOUD}/storage/v1/object/public/covers`, null],
    ['https://elsewhere.example/storage/v1/object/public/covers/1.png', null],
    ['http://127.0.0.1:9999/storage/v1/object/public/covers/1.png', null],
    ['https://pictures.example/cat.png', null],
    ['', null],
    [null, null],
    [42, null],
  ])('%s', (address, expected) => {
    expect(storedFileOf(address, CLOUD)).toEqual(expected);
  });
});

describe('removeStoredFile', () => {
  function fakeCloud(answer: { error: { message: string } | null }) {
    const remove = vi.fn(async (_paths: string[]) => answer);
    const from = vi.fn((_bucket: string) => ({ remove }));
    return { cloud: { storage: { from } } as unknown as SupabaseClient, from, remove };
  }

  it('removes our own object by bucket and path', async () => {
    const { cloud, from, remove } = fakeCloud({ error: null });
    await removeStoredFile(cloud, CLOUD, `${CLOUD}/storage/v1/object/public/covers/9-a.png`);
    expect(from).toHaveBeenCalledWith('covers');
    expect(remove).toHaveBeenCalledWith(['9-a.png']);
  });

  it('leaves a foreign address alone', async () => {
    const { cloud, from } = fakeCloud({ error: null });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await removeStoredFile(
      cloud,
      CLOUD,
      'https://x.example/storage/v1/object/public/covers/9-a.png',
    );
    expect(from).not.toHaveBeenCalled();
    warn.mockRestore();
  });

  it('only logs a refused removal', async () => {
    const { cloud } = fakeCloud({ error: { message: 'denied' } });
    const logged = vi.spyOn(console, 'error').mockImplementation(() => undefined);
    await expect(
      removeStoredFile(cloud, CLOUD, `${CLOUD}/storage/v1/object/public/covers/9-a.png`),
    ).resolves.toBeUndefined();
    expect(logged).toHaveBeenCalled();
    logged.mockRestore();
  });
});
