// Hard faults under a running cloud: PostgreSQL killed outright and started again, and
// nerith-cloud itself killed with SIGKILL mid-write. Callers must get a clear "try again"
// (never a hang, never a false success), the cloud must find its feet without help, and
// nothing it confirmed may be lost or half-written.
import { createHash, randomBytes } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { type RealtimeChannel, type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { repoRoot, startCloud, type Cloud } from '../harness/cloud';
import { newClient } from '../harness/supabase';
import { killCloud, killDatabase, startCloudAgain, startDatabase, within } from '../harness/faults';
import { serviceClient, signUpWriter, unique, type Writer } from './support/world';

/** Bytes a picture bucket takes as a PNG (its signature, then noise), every one different. */
const pictureBytes = (size: number) =>
  Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), randomBytes(size)]);

// Longer than any answer the cloud gives when it is healthy or when PostgreSQL is refusing
// connections, plus the client's own retries of a 503 read (about 7 s); a request still open
// past it is a hang.
const ANSWER_BOUND_MS = 15_000;

let cloud: Cloud;
let writer: Writer;
let service: SupabaseClient;
let projectId: string;

async function until(condition: () => boolean | Promise<boolean>): Promise<void> {
  while (!(await condition())) await new Promise((r) => setTimeout(r, 50));
}

async function newChapter(title: string, content = ''): Promise<string> {
  const { data, error } = await writer.client
    .from('chapters')
    .insert({ project_id: projectId, title, content })
    .select('id')
    .single();
  if (error) throw new Error(`chapter insert failed: ${error.message}`);
  return (data as { id: string }).id;
}

async function contentOf(chapterId: string): Promise<string> {
  const { data, error } = await service.from('chapters').select('content').eq('id', chapterId);
  if (error) throw new Error(error.message);
  return (data as Array<{ content: string }>)[0]!.content;
}

function subscribe(client: SupabaseClient, name: string, seen: string[]): Promise<RealtimeChannel> {
  const channel = client.channel(name).on(
    'postgres_changes',
    {
      event: 'UPDATE',
      schema: 'public',
      table: 'chapters',
      filter: `project_id=eq.${projectId}`,
    },
    (change) => seen.push((change.new as { content: string }).content),
  );
  return new Promise((resolve, reject) => {
    channel.subscribe((status, err) => {
      if (status === 'SUBSCRIBED') resolve(channel);
      if (status === 'CHANNEL_ERROR') reject(err ?? new Error(status));
    });
  });
}

const md5 = (bytes: Uint8Array): string => createHash('md5').update(bytes).digest('hex');

beforeAll(async () => {
  cloud = await startCloud();
  await cloud.sql(
    await readFile(path.join(repoRoot, 'tests/contract/fixtures/publish-chapters.sql'), 'utf8'),
  );
  service = serviceClient(cloud);
  writer = await signUpWriter(cloud, 'faults');
  const project = await writer.client
    .from('projects')
    .insert({ title: 'Under fire' })
    .select('id')
    .single();
  if (project.error) throw new Error(project.error.message);
  projectId = (project.data as { id: string }).id;
}, 180_000);

afterAll(async () => {
  await writer?.client.removeAllChannels();
  await cloud?.stop();
});

describe('PostgreSQL killed under the cloud', () => {
  it('answers 503 while it is down, reconnects by itself and resumes realtime', async () => {
    const chapterId = await newChapter('Outage', 'before');
    const seen: string[] = [];
    const watcher = newClient(cloud);
    const session = (await writer.client.auth.getSession()).data.session!;
    await watcher.realtime.setAuth(session.access_token);
    await subscribe(watcher, 'faults-outage', seen);

    await killDatabase(cloud);

    const storageStatus = async (): Promise<number | undefined> => {
      const { error } = await writer.client.storage
        .from('covers')
        .upload(`${unique('outage')}.png`, pictureBytes(1024), { contentType: 'image/png' });
      return (error as { status?: number } | null)?.status;
    };
    const cases: Array<{ what: string; status: () => Promise<number | undefined> }> = [
      {
        what: 'a read',
        status: async () =>
          (await writer.client.from('chapters').select('id').eq('id', chapterId)).status,
      },
      {
        what: 'a save',
        status: async () =>
          (await writer.client.from('chapters').update({ content: 'during' }).eq('id', chapterId))
            .status,
      },
      {
        what: 'a remote function',
        status: async () =>
          (
            await writer.client.rpc('resolve_username_sign_in', {
              p_username: 'nobody',
              p_password: 'x',
            })
          ).status,
      },
      {
        what: 'a sign-in',
        status: async () =>
          (
            await newClient(cloud).auth.signInWithPassword({
              email: writer.email,
              password: writer.password,
            })
          ).error?.status,
      },
      {
        what: 'the signed-in user',
        status: async () => (await writer.client.auth.getUser()).error?.status,
      },
      { what: 'an upload', status: storageStatus },
    ];
    for (const c of cases) {
      expect(await within(ANSWER_BOUND_MS, c.what, c.status()), c.what).toBe(503);
    }

    await startDatabase(cloud);
    // The cloud finds the database again without being told to.
    await until(
      async () =>
        (await writer.client.from('chapters').select('id').eq('id', chapterId)).status === 200,
    );
    // The save refused during the outage was not applied behind the caller's back.
    expect(await contentOf(chapterId)).toBe('before');

    const saved = await writer.client
      .from('chapters')
      .update({ content: 'after' })
      .eq('id', chapterId);
    expect(saved.error).toBeNull();
    await until(() => seen.includes('after'));
    expect(seen).not.toContain('during');
    await watcher.removeAllChannels();
  });
});

describe('nerith-cloud killed with SIGKILL', () => {
  it('loses no confirmed write, leaves no half-written object and keeps keys and sessions', async () => {
    const secretsBefore = await readFile(path.join(cloud.dataDir, 'secrets.json'), 'utf8');
    const survivor = await signUpWriter(cloud, 'survivor');
    const survivorSession = (await survivor.client.auth.getSession()).data.session!;

    const chapterId = await newChapter('Crash', 'save-0');
    let stop = false;
    const confirmedRows: string[] = [];
    const saves = { attempted: [] as number[], confirmed: [] as number[] };
    const uploads = {
      confirmed: new Map<string, string>(),
      sameAttempts: new Map<string, number>(),
    };
    let sameConfirmed = -1;
    const pause = (): Promise<void> => new Promise((r) => setTimeout(r, 20));

    // A writer saving one chapter and adding new ones, back to back, as fast as answers come.
    const saving = (async () => {
      for (let i = 1; !stop; i += 1) {
        saves.attempted.push(i);
        const up = await writer.client
          .from('chapters')
          .update({ content: `save-${i}` })
          .eq('id', chapterId);
        if (!up.error) saves.confirmed.push(i);
        const title = `row-${i}`;
        const ins = await writer.client.from('chapters').insert({ project_id: projectId, title });
        if (!ins.error) confirmedRows.push(title);
        if (up.error || ins.error) await pause();
      }
    })();
    // The same writer uploading new covers and replacing one cover over and over.
    const uploading = (async () => {
      const bucket = writer.client.storage.from('covers');
      for (let j = 0; !stop; j += 1) {
        const fresh = pictureBytes(64 * 1024 + ((j * 7919) % (512 * 1024)));
        const name = `crash-${j}.png`;
        const put = await bucket.upload(name, fresh, { contentType: 'image/png' });
        if (!put.error) uploads.confirmed.set(name, md5(fresh));
        const again = pictureBytes(256 * 1024 + ((j * 104729) % (256 * 1024)));
        uploads.sameAttempts.set(md5(again), j);
        const replaced = await bucket.upload('crash-same.png', again, {
          contentType: 'image/png',
          upsert: true,
        });
        if (!replaced.error) sameConfirmed = j;
        if (put.error || replaced.error) await pause();
      }
    })();

    await until(() => saves.confirmed.length >= 5 && uploads.confirmed.size >= 3);
    await killCloud(cloud);
    await startCloudAgain(cloud);
    // Let both loops get through at least one more round against the new process.
    const marks = { saves: saves.confirmed.length, uploads: uploads.confirmed.size };
    await until(
      () => saves.confirmed.length > marks.saves && uploads.confirmed.size > marks.uploads,
    );
    stop = true;
    await Promise.all([saving, uploading]);

    // Every chapter the cloud confirmed is there.
    const rows = await service.from('chapters').select('title').eq('project_id', projectId);
    const titles = new Set((rows.data as Array<{ title: string }>).map((r) => r.title));
    expect(confirmedRows.filter((t) => !titles.has(t))).toEqual([]);
    // The saved chapter holds the last confirmed save (nothing ran after it).
    expect(await contentOf(chapterId)).toBe(`save-${saves.confirmed.at(-1)}`);

    // Every confirmed upload reads back whole, and the replaced cover is one complete version
    // no older than the last confirmed one, matching what its row says about it.
    const bucket = writer.client.storage.from('covers');
    for (const [name, digest] of uploads.confirmed) {
      const { data, error } = await bucket.download(name);
      expect(error, name).toBeNull();
      expect(md5(new Uint8Array(await data!.arrayBuffer())), name).toBe(digest);
    }
    const same = await bucket.download('crash-same.png');
    expect(same.error).toBeNull();
    const sameDigest = md5(new Uint8Array(await same.data!.arrayBuffer()));
    expect(uploads.sameAttempts.get(sameDigest)).toBeGreaterThanOrEqual(sameConfirmed);
    const info = await bucket.info('crash-same.png');
    expect(info.data?.etag?.replaceAll('"', '')).toBe(sameDigest);
    // Objects whose upload was cut off are either absent or whole.
    const listed = await bucket.list('', { limit: 1000 });
    for (const object of listed.data ?? []) {
      if (!object.name.startsWith('crash-')) continue;
      const { data, error } = await bucket.download(object.name);
      expect(error, object.name).toBeNull();
      const bytes = new Uint8Array(await data!.arrayBuffer());
      expect(bytes.byteLength, object.name).toBe((object.metadata as { size: number }).size);
    }

    // Keys and sessions made before the crash still work.
    expect(await readFile(path.join(cloud.dataDir, 'secrets.json'), 'utf8')).toBe(secretsBefore);
    const user = await survivor.client.auth.getUser(survivorSession.access_token);
    expect(user.error).toBeNull();
    expect(user.data.user?.id).toBe(survivor.id);
    const refreshed = await survivor.client.auth.refreshSession();
    expect(refreshed.error).toBeNull();
    expect((await survivor.client.from('projects').select('id')).status).toBe(200);
  });
});
