// Who may put and remove files in each bucket, through the real client's
// storage calls. The outcome is judged by whether the object is stored
// afterwards (a refused removal answers with an empty list, not an error).
import { randomUUID } from 'node:crypto';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { startCloud } from '../harness/cloud';
import { type Actor, type World, buildWorld, clientOf } from './support/world';

let cloud: Awaited<ReturnType<typeof startCloud>>;
let w: World;

// A 1 × 1 transparent PNG.
const PNG = Buffer.from(
  'iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=',
  'base64',
);

beforeAll(async () => {
  cloud = await startCloud();
  w = await buildWorld(cloud);
}, 180_000);

afterAll(async () => {
  await cloud?.stop();
});

async function stored(bucket: string, path: string): Promise<boolean> {
  const { data } = await w.service.storage.from(bucket).download(path);
  return data !== null;
}

async function upload(
  actor: Actor,
  bucket: string,
  path: string,
): Promise<{ ok: boolean; message?: string }> {
  const { error } = await clientOf(w, actor)
    .storage.from(bucket)
    .upload(path, PNG, { contentType: 'image/png', upsert: false });
  return { ok: error === null, message: error?.message };
}

async function serviceUpload(bucket: string, path: string): Promise<void> {
  const { error } = await w.service.storage
    .from(bucket)
    .upload(path, PNG, { contentType: 'image/png' });
  if (error) throw new Error(`seeding ${bucket}/${path} failed: ${error.message}`);
}

/** A body of `size` bytes: a picture's starts as a real PNG, anything else is a page. */
function bodyOf(type: string, size: number): Buffer {
  const head = type.startsWith('image/') ? PNG : Buffer.from('<html><script>1</script>');
  const body = Buffer.alloc(size, 0);
  head.copy(body, 0, 0, Math.min(head.length, size));
  return body;
}

// Paths are functions of the world: ids are only known once it is built.
type PathOf = (w: World) => string;
const stamp = () => `${Date.now()}-${randomUUID().slice(0, 6)}`;

describe('uploads', () => {
  const cases: [string, Actor, PathOf, boolean][] = [
    // bucket, uploader, path, stored?
    ['avatars', 'owner', (x) => `${x.owner.id}/avatar-${x.owner.id}-${stamp()}.png`, true],
    ['avatars', 'owner', (x) => `${x.stranger.id}/avatar-${x.stranger.id}-${stamp()}.png`, false],
    ['avatars', 'owner', () => `avatar-${stamp()}.png`, false],
    ['avatars', 'anon', (x) => `${x.owner.id}/avatar-${stamp()}.png`, false],
    ['support_attachments', 'stranger', (x) => `${x.stranger.id}/${stamp()}_log.txt`, true],
    ['support_attachments', 'stranger', (x) => `${x.owner.id}/${stamp()}_log.txt`, false],
    ['support_attachments', 'anon', () => `anonymous/${stamp()}_log.txt`, false],
    ['covers', 'owner', () => `${stamp()}-cover.png`, true],
    ['covers', 'stranger', () => `${stamp()}-cover.png`, true],
    ['covers', 'anon', () => `${stamp()}-cover.png`, false],
    [
      'wiki_assets',
      'owner',
      (x) => `characters/${x.projectId}/${randomUUID()}-main-${stamp()}.png`,
      true,
    ],
    [
      'wiki_assets',
      'editor',
      (x) => `locations/${x.projectId}/${randomUUID()}-cover-${stamp()}.png`,
      true,
    ],
    [
      'wiki_assets',
      'editor',
      (x) => `blueprint/${x.projectId}/${randomUUID()}-${stamp()}.png`,
      true,
    ],
    [
      'wiki_assets',
      'reader',
      (x) => `characters/${x.projectId}/${randomUUID()}-main-${stamp()}.png`,
      false,
    ],
    [
      'wiki_assets',
      'host',
      (x) => `flora/${x.projectId}/${randomUUID()}-main-${stamp()}.png`,
      false,
    ],
    [
      'wiki_assets',
      'stranger',
      (x) => `bestiary/${x.projectId}/${randomUUID()}-main-${stamp()}.png`,
      false,
    ],
    ['wiki_assets', 'owner', (x) => `elsewhere/${x.projectId}/${stamp()}.png`, false],
    ['wiki_assets', 'owner', () => `characters/not-a-project/${stamp()}.png`, false],
    ['wiki_assets', 'owner', () => `characters/${randomUUID()}/${stamp()}.png`, false],
    [
      'wiki-assets',
      'editor',
      (x) => `artifacts/${x.projectId}/${randomUUID()}-main-${stamp()}.png`,
      true,
    ],
    [
      'wiki-assets',
      'reader',
      (x) => `artifacts/${x.projectId}/${randomUUID()}-main-${stamp()}.png`,
      false,
    ],
    [
      'blueprint_assets',
      'owner',
      (x) => `blueprint/${x.projectId}/${randomUUID()}-${stamp()}.png`,
      true,
    ],
    [
      'blueprint_assets',
      'editor',
      (x) => `blueprint/${x.projectId}/${randomUUID()}-${stamp()}.png`,
      true,
    ],
    [
      'blueprint_assets',
      'reader',
      (x) => `blueprint/${x.projectId}/${randomUUID()}-${stamp()}.png`,
      false,
    ],
    [
      'blueprint_assets',
      'stranger',
      (x) => `blueprint/${x.projectId}/${randomUUID()}-${stamp()}.png`,
      false,
    ],
    ['blueprint_assets', 'owner', (x) => `characters/${x.projectId}/${stamp()}.png`, false],
  ];

  it.each(cases)('%s: %s uploads → stored %s', async (bucket, actor, pathOf, expected) => {
    const path = pathOf(w);
    const result = await upload(actor, bucket, path);
    expect(result.ok).toBe(expected);
    expect(await stored(bucket, path)).toBe(expected);
  });

  it('an upload never replaces an existing object', async () => {
    const path = `${w.owner.id}/avatar-${w.owner.id}-${stamp()}.png`;
    expect((await upload('owner', 'avatars', path)).ok).toBe(true);
    expect((await upload('owner', 'avatars', path)).ok).toBe(false);
  });

  // Pictures only, and not too large, even for a client that skips the dialogs' checks.
  const limits: [string, string, number, boolean, PathOf][] = [
    ['covers', 'text/plain', 10, false, () => `${stamp()}-notes.txt`],
    ['covers', 'image/png', 10 * 1024 * 1024 + 1, false, () => `${stamp()}-huge.png`],
    ['covers', 'image/png', 10 * 1024 * 1024, true, () => `${stamp()}-fits.png`],
    ['avatars', 'text/plain', 10, false, (x) => `${x.owner.id}/avatar-${stamp()}.txt`],
    [
      'avatars',
      'image/png',
      5 * 1024 * 1024 + 1,
      false,
      (x) => `${x.owner.id}/avatar-${stamp()}.png`,
    ],
    // The board's pictures are served publicly: never a page, never a large file.
    ['blueprint_assets', 'text/html', 10, false, (x) => `blueprint/${x.projectId}/${stamp()}.html`],
    [
      'blueprint_assets',
      'application/octet-stream',
      10,
      false,
      (x) => `blueprint/${x.projectId}/${stamp()}.bin`,
    ],
    [
      'blueprint_assets',
      'image/png',
      10 * 1024 * 1024 + 1,
      false,
      (x) => `blueprint/${x.projectId}/${stamp()}-huge.png`,
    ],
    [
      'blueprint_assets',
      'image/png',
      10 * 1024 * 1024,
      true,
      (x) => `blueprint/${x.projectId}/${stamp()}-fits.png`,
    ],
  ];
  it.each(limits)(
    '%s: %s of %i bytes → stored %s',
    async (bucket, type, size, expected, pathOf) => {
      const path = pathOf(w);
      const { error } = await clientOf(w, 'owner')
        .storage.from(bucket)
        .upload(path, bodyOf(type, size), { contentType: type, upsert: false });
      expect(error === null).toBe(expected);
      expect(await stored(bucket, path)).toBe(expected);
    },
  );

  it('an uploaded cover is served at its public address without a session', async () => {
    const path = `${stamp()}-public.png`;
    expect((await upload('owner', 'covers', path)).ok).toBe(true);
    const { data } = w.anon.storage.from('covers').getPublicUrl(path);
    const res = await fetch(data.publicUrl);
    expect(res.status).toBe(200);
    expect(Buffer.from(await res.arrayBuffer()).equals(PNG)).toBe(true);
  });
});

describe('removals', () => {
  // bucket, uploader, path, remover, removed?
  const cases: [string, Actor, PathOf, Actor, boolean][] = [
    ['avatars', 'owner', (x) => `${x.owner.id}/avatar-${stamp()}.png`, 'owner', true],
    ['avatars', 'owner', (x) => `${x.owner.id}/avatar-${stamp()}.png`, 'stranger', false],
    ['avatars', 'owner', (x) => `${x.owner.id}/avatar-${stamp()}.png`, 'anon', false],
    ['covers', 'owner', () => `${stamp()}-cover.png`, 'owner', true],
    ['covers', 'owner', () => `${stamp()}-cover.png`, 'editor', false],
    ['covers', 'owner', () => `${stamp()}-cover.png`, 'stranger', false],
    ['support_attachments', 'stranger', (x) => `${x.stranger.id}/${stamp()}_a.txt`, 'owner', false],
    ['wiki_assets', 'owner', (x) => `characters/${x.projectId}/${stamp()}.png`, 'owner', true],
    ['wiki_assets', 'editor', (x) => `characters/${x.projectId}/${stamp()}.png`, 'editor', true],
    // A co-writer's picture goes when the entry that shows it is changed or deleted.
    ['wiki_assets', 'editor', (x) => `characters/${x.projectId}/${stamp()}.png`, 'owner', true],
    ['wiki_assets', 'owner', (x) => `characters/${x.projectId}/${stamp()}.png`, 'editor', true],
    ['wiki_assets', 'owner', (x) => `characters/${x.projectId}/${stamp()}.png`, 'reader', false],
    ['wiki_assets', 'owner', (x) => `characters/${x.projectId}/${stamp()}.png`, 'host', false],
    ['blueprint_assets', 'owner', (x) => `blueprint/${x.projectId}/${stamp()}.png`, 'owner', true],
    [
      'blueprint_assets',
      'owner',
      (x) => `blueprint/${x.projectId}/${stamp()}.png`,
      'stranger',
      false,
    ],
  ];

  it.each(cases)(
    '%s: object of %s, removed by %s → %s',
    async (bucket, uploader, pathOf, remover, expected) => {
      const path = pathOf(w);
      const put = await upload(uploader, bucket, path);
      expect(put.ok).toBe(true);
      await clientOf(w, remover).storage.from(bucket).remove([path]);
      expect(await stored(bucket, path)).toBe(!expected);
    },
  );

  it('a writer lists only their own avatar folder', async () => {
    const mine = `${w.editor.id}/avatar-${stamp()}.png`;
    expect((await upload('editor', 'avatars', mine)).ok).toBe(true);
    await serviceUpload('avatars', `${w.reader.id}/avatar-${stamp()}.png`);
    const own = await w.editor.client.storage.from('avatars').list(w.editor.id, { limit: 100 });
    expect(own.data?.map((o) => o.name)).toContain(mine.split('/')[1]);
    const other = await w.editor.client.storage.from('avatars').list(w.reader.id, { limit: 100 });
    expect(other.data ?? []).toEqual([]);
  });

  it('a removed collaborator can no longer remove what they uploaded to the project', async () => {
    const path = `flora/${w.projectId}/${stamp()}.png`;
    expect((await upload('editor', 'wiki_assets', path)).ok).toBe(true);
    await w.service
      .from('project_members')
      .delete()
      .eq('project_id', w.projectId)
      .eq('user_id', w.editor.id);
    await w.editor.client.storage.from('wiki_assets').remove([path]);
    expect(await stored('wiki_assets', path)).toBe(true);
    await w.service
      .from('project_members')
      .insert({ project_id: w.projectId, user_id: w.editor.id, role: 'editor' });
  });
});
