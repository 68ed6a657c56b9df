// A room full of writers on one local cloud: writers autosaving a long chapter on the
// interface's own cadence, readers loading those chapters, and realtime subscribers following
// the saves, all at once through the real client. Every save the cloud confirmed must be in
// the database, every subscriber must get every save it may see (and none it may not), and
// nothing may fail that the test did not provoke.
//
// The rates are the interface's (a 50 KB chapter, one save 500 ms after the last); the run is
// NERITH_LOAD_SECONDS long, 20 s by default instead of a minute, because what it proves rests
// on every save and every delivery being accounted for, which a shorter run shows just as well
// on a two-core machine that the rest of the suite shares.
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { type SupabaseClient } from '@supabase/supabase-js';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';

import { repoRoot, startCloud, type Cloud } from '../harness/cloud';
import { newClient } from '../harness/supabase';
import { serviceClient, signUpWriter, type Writer } from './support/world';

const WRITERS = 50;
const READERS = 50;
const SUBSCRIBERS = 200;
const SAVE_EVERY_MS = 500;
const READ_EVERY_MS = 500;
const CHAPTER_BYTES = 50 * 1024;
const SECONDS = Number(process.env.NERITH_LOAD_SECONDS ?? 20);

let cloud: Cloud;
let service: SupabaseClient;
const writers: Writer[] = [];
const readers: Writer[] = [];
const projects: string[] = [];
const chapters: string[] = [];
const extraClients: SupabaseClient[] = [];

/** Runs `task` for each index, `width` at a time. */
async function inBatches(count: number, width: number, task: (i: number) => Promise<void>) {
  for (let start = 0; start < count; start += width) {
    await Promise.all(
      Array.from({ length: Math.min(width, count - start) }, (_, k) => task(start + k)),
    );
  }
}

async function until(condition: () => boolean): Promise<void> {
  while (!condition()) await new Promise((r) => setTimeout(r, 100));
}

const sleep = (ms: number) => new Promise((r) => setTimeout(r, Math.max(0, ms)));

/** A chapter of about 50 KB whose first paragraph names the writer and the save. */
function chapterText(writer: number, save: number): string {
  const head = `<p>w${writer}-s${save}</p>`;
  const line = `<p>The lamps of the harbour went out one by one, and writer ${writer} kept going.</p>`;
  return head + line.repeat(Math.ceil((CHAPTER_BYTES - head.length) / line.length));
}

function markerOf(content: string): string | undefined {
  const m = /^<p>w(\d+)-s(\d+)<\/p>/.exec(content.slice(0, 40));
  return m ? `${m[1]}:${m[2]}` : undefined;
}

beforeAll(async () => {
  cloud = await startCloud();
  await cloud.sql(
    await readFile(path.join(repoRoot, 'tests/contract/fixtures/publish-chapters.sql'), 'utf8'),
  );
  service = serviceClient(cloud);
  await inBatches(WRITERS, 5, async (i) => {
    writers[i] = await signUpWriter(cloud, `load${i}w`);
    readers[i] = await signUpWriter(cloud, `load${i}r`);
  });
  await inBatches(WRITERS, 10, async (i) => {
    const project = await writers[i]!.client.from('projects')
      .insert({ title: `Room ${i}` })
      .select('id')
      .single();
    if (project.error) throw new Error(project.error.message);
    projects[i] = (project.data as { id: string }).id;
    const chapter = await writers[i]!.client.from('chapters')
      .insert({ project_id: projects[i], title: 'One', content: chapterText(i, 0) })
      .select('id')
      .single();
    if (chapter.error) throw new Error(chapter.error.message);
    chapters[i] = (chapter.data as { id: string }).id;
    const member = await service
      .from('project_members')
      .insert({ project_id: projects[i], user_id: readers[i]!.id, role: 'reader' });
    if (member.error) throw new Error(member.error.message);
  });
}, 300_000);

afterAll(async () => {
  for (const c of extraClients) await c.removeAllChannels();
  for (const w of [...writers, ...readers]) await w?.client.removeAllChannels();
  await cloud?.stop();
});

describe('a room full of writers', () => {
  it('keeps every confirmed save and delivers every save to those who may see it', async () => {
    const errors: string[] = [];
    // Subscriber s follows project s % 50. The first 150 filter on their project, signed in as
    // its writer or its reader; the last 50 listen to every chapter unfiltered as a reader,
    // and the policies must keep the other 49 projects' saves from them.
    const began = Date.now();
    const followed: number[] = [];
    const received: Array<Set<string>> = [];
    await inBatches(SUBSCRIBERS, 25, async (s) => {
      const p = s % WRITERS;
      const filtered = s < 150;
      const account = filtered && Math.floor(s / WRITERS) % 2 === 0 ? writers[p]! : readers[p]!;
      const token = (await account.client.auth.getSession()).data.session!.access_token;
      const client = newClient(cloud);
      extraClients.push(client);
      await client.realtime.setAuth(token);
      followed[s] = p;
      received[s] = new Set();
      const channel = client.channel(`room-follow-${s}`).on(
        'postgres_changes',
        {
          event: 'UPDATE',
          schema: 'public',
          table: 'chapters',
          ...(filtered ? { filter: `project_id=eq.${projects[p]}` } : {}),
        },
        (change) => {
          const marker = markerOf((change.new as { content?: string }).content ?? '');
          if (marker) received[s]!.add(marker);
          else errors.push(`subscriber ${s}: a change without a marker`);
        },
      );
      await new Promise<void>((resolve, reject) => {
        channel.subscribe((status, err) => {
          if (status === 'SUBSCRIBED') resolve();
          else {
            errors.push(`subscriber ${s}: ${status} ${err?.message ?? ''}`);
            reject(new Error(`subscriber ${s}: ${status}`));
          }
        });
      });
    });

    const subscribedAfter = Date.now() - began;
    const confirmed: number[][] = writers.map(() => []);
    let stop = false;
    const deadline = Date.now() + SECONDS * 1000;
    const saving = writers.map(async (writer, w) => {
      // Spread the first saves over one interval, as writers do not all pause at once.
      await sleep((w * SAVE_EVERY_MS) / WRITERS);
      for (let n = 1; Date.now() < deadline; n += 1) {
        const started = Date.now();
        const { error } = await writer.client
          .from('chapters')
          .update({ content: chapterText(w, n) })
          .eq('id', chapters[w]!);
        if (error) errors.push(`writer ${w} save ${n}: ${error.code} ${error.message}`);
        else confirmed[w]!.push(n);
        await sleep(started + SAVE_EVERY_MS - Date.now());
      }
    });
    let reads = 0;
    const reading = readers.map(async (reader, r) => {
      await sleep((r * READ_EVERY_MS) / READERS);
      while (!stop) {
        const started = Date.now();
        const { data, error } = await reader.client
          .from('chapters')
          .select('id, content')
          .eq('project_id', projects[r]!);
        if (error) errors.push(`reader ${r}: ${error.code} ${error.message}`);
        else if (data?.length !== 1 || !markerOf((data[0] as { content: string }).content)) {
          errors.push(`reader ${r}: read ${data?.length} chapters without a whole one`);
        } else reads += 1;
        await sleep(started + READ_EVERY_MS - Date.now());
      }
    });
    await Promise.all(saving);
    stop = true;
    await Promise.all(reading);

    // Every confirmed save is in the database: each writer's chapter holds their last one.
    const stored = await service.from('chapters').select('id, content').in('id', chapters);
    expect(stored.error).toBeNull();
    const storedMarker = new Map(
      (stored.data as Array<{ id: string; content: string }>).map((c) => [
        c.id,
        markerOf(c.content),
      ]),
    );
    const found = writers.filter(
      (_, w) => storedMarker.get(chapters[w]!) === `${w}:${confirmed[w]!.at(-1)}`,
    );

    // Every subscriber gets every confirmed save of the project it follows, and nothing else.
    const expected = followed.map((p) => new Set(confirmed[p]!.map((n) => `${p}:${n}`)));
    const delivered = () =>
      received.reduce((sum, got, s) => sum + [...got].filter((m) => expected[s]!.has(m)).length, 0);
    const expectedTotal = expected.reduce((sum, e) => sum + e.size, 0);
    const drainStarted = Date.now();
    await until(() => delivered() >= expectedTotal);
    const drainedAfter = Date.now() - drainStarted;
    const strays = received.flatMap((got, s) => [...got].filter((m) => !expected[s]!.has(m)));

    const saves = confirmed.reduce((sum, c) => sum + c.length, 0);
    console.log(
      `load: ${SECONDS} s, writes confirmed ${saves}, writers whose last save was found ` +
        `${found.length}/${WRITERS}, reads ${reads}, deliveries expected ${expectedTotal}, ` +
        `received ${delivered()}, strays ${strays.length}, errors ${errors.length}; ` +
        `${SUBSCRIBERS} subscribed in ${subscribedAfter} ms, last delivery ${drainedAfter} ms ` +
        `after the last save`,
    );
    expect(errors).toEqual([]);
    expect(found.length).toBe(WRITERS);
    expect(strays).toEqual([]);
    expect(delivered()).toBe(expectedTotal);
    // The run did real work: every writer saved repeatedly.
    expect(Math.min(...confirmed.map((c) => c.length))).toBeGreaterThan(1);
  }, 600_000);
});
