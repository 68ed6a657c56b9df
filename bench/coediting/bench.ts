// What sharing a chapter costs, each figure against a yardstick measured in
// the same run:
//  - size and opening: a 100,000-word chapter started as a shared document
//    the way the application starts one, an hour of scattered editing
//    played through the editor bound to it, and its state encoded as stored:
//    stored size against the chapter's HTML, and (in Chromium) the time to
//    build the editor's document from the stored state against parsing the
//    HTML, as chapters were opened before they were shared;
//  - remote latency: two writers in the real application, each in a Chromium
//    of their own, in one chapter; one types at a steady pace and, for every
//    character, the time from their key event to the character in the other
//    writer's page, against a bare row and a plain broadcast sent between the
//    same two pages through the same local cloud.
import { writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { createClient } from '@supabase/supabase-js';
import type { Page } from 'playwright-core';
import WebSocket from 'ws';
import { launchChromium, servePage, type Browser } from '../../tests/harness/browser';
import { startCloud, type Cloud } from '../../tests/harness/cloud';
import { chapterHtml } from '../editor/generate';
import { buildPages, percentile, ROOT } from '../support/pages';
import { signUpBenchWriter } from '../support/writer';
import type { Opening, Played } from './page/main';

/** A bare table beside chapter_updates, for the yardstick rows. */
const BENCH_TABLE = 'bench_pings';

/** What `probes.js` keeps in each writer's page. */
interface Probes {
  arrivals: number[];
  mismatches: string[];
  keys: number[];
  sent: { row: number[]; cast: number[] };
  /** When the typing page had the cloud's answer to each bare row. */
  answered: { row: number[] };
  received: { row: number[]; cast: number[] };
  watch(opening: string, typed: string): void;
  recordKeys(): void;
  connect(setup: PingSetup): Promise<void>;
  row(key: number): void;
  cast(key: number): void;
}

interface PingSetup {
  socket: string;
  rest: string;
  anonKey: string;
  token: string;
  projectId: string;
  table: string;
}

declare global {
  interface Window {
    bench: Probes;
  }
}

const OUT = join(ROOT, 'build/bench-coediting');
const PARTS = (process.env.BENCH_PARTS ?? 'size,latency').split(',');
const WORDS = Number(process.env.BENCH_WORDS ?? 100_000);
const EDITS = Number(process.env.BENCH_EDITS ?? 18_000);
const RUNS = Math.max(3, Number(process.env.BENCH_RUNS ?? 9));
const SHARED_WORDS = Number(process.env.BENCH_SHARED_WORDS ?? 5_000);
const KEYS_PER_S = Number(process.env.BENCH_KEYS_PER_S ?? 5);
const SECONDS = Number(process.env.BENCH_SECONDS ?? 30);
/** When, as a share of the period between two keys, the yardstick row and broadcast are sent. */
const ROW_AT = Number(process.env.BENCH_ROW_AT ?? 0.5);
const CAST_AT = Number(process.env.BENCH_CAST_AT ?? 0.75);
const PHRASE = 'and the lantern swung slowly over the quiet harbour water while she waited ';
/** What the typing writer puts down first, unmeasured: the paragraph the other watches. */
const OPENING_WORDS = 'Later that night ';

const load = () =>
  loadavg()
    .map((l) => l.toFixed(2))
    .join(' ');
const ms = (value: number) => value.toFixed(1).padStart(7);
const sleep = (wait: number) => new Promise((resolve) => setTimeout(resolve, wait));

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

// --- size and opening -------------------------------------------------------

async function sizeAndOpening(browser: Browser, pageUrl: string): Promise<void> {
  const page = await browser.context.newPage();
  await page.goto(`${pageUrl}/index.html`);
  await page.waitForFunction(() => 'coediting' in window);
  const html = chapterHtml('Long Night', WORDS, 1);
  console.log(
    `\nsize: ${WORDS.toLocaleString('en')} words started as a shared document, ` +
      `${EDITS.toLocaleString('en')} edits played through the bound editor (seed 7)...`,
  );
  const played: Played = await page.evaluate(
    ([text, edits]) => window.coediting.play(text, edits, 7),
    [html, EDITS] as const,
  );
  const { edits, words } = played;
  console.log(
    `edits: ${edits.insert} words put in, ${edits.remove} deletions of 1-4 characters, ` +
      `${edits.split} paragraph breaks (${(played.playMs / 1000).toFixed(1)} s); ` +
      `words ${words.before.toLocaleString('en')} -> ${words.after.toLocaleString('en')}`,
  );
  const kb = (bytes: number) => `${(bytes / 1024).toFixed(0).padStart(6)} KiB`;
  console.log(`HTML before editing             ${kb(played.htmlBefore)}`);
  console.log(`HTML as stored after the edits  ${kb(played.htmlAfter)}`);
  console.log(
    `state right after seeding       ${kb(played.seeded)}  ` +
      `(${(played.seeded / played.htmlBefore).toFixed(2)}x its HTML)`,
  );
  console.log(
    `state as stored after the edits ${kb(played.stored)}  ` +
      `ratio ${(played.stored / played.htmlAfter).toFixed(2)}x the stored HTML (goal <= 2)`,
  );
  console.log(
    `  (the same state in plain base64, not deflated ${kb(played.storedPlain)}, ` +
      `${(played.storedPlain / played.htmlAfter).toFixed(2)}x)`,
  );
  console.log(
    `  (the same state before base64 ${kb(played.storedBinary)}, ` +
      `${(played.storedBinary / played.htmlAfter).toFixed(2)}x)`,
  );
  console.log(
    `  (the same state in the second encoding, base64 ${kb(played.storedV2)}, ` +
      `${(played.storedV2 / played.htmlAfter).toFixed(2)}x)`,
  );
  console.log(
    `same state stored again by a fresh opening ${kb(played.restored)}  ` +
      `(${(played.restored / played.htmlAfter).toFixed(2)}x)`,
  );

  const differs = await page.evaluate(() => window.coediting.sameDocument());
  if (differs) throw new Error(`the stored state and the stored HTML open differently: ${differs}`);

  // One opening of each, unmeasured, pays for compiling the code; then the
  // two ways alternate, so a change in the machine's load weighs on both.
  await page.evaluate(async () => [
    await window.coediting.openStored(),
    window.coediting.openHtml(),
  ]);
  const stored: Opening[] = [];
  const parsed: Opening[] = [];
  for (let run = 0; run < RUNS; run += 1) {
    const first = run % 2 === 0 ? 'openStored' : 'openHtml';
    const second = first === 'openStored' ? 'openHtml' : 'openStored';
    for (const way of [first, second] as const) {
      const opening = await page.evaluate((w) => window.coediting[w](), way);
      (way === 'openStored' ? stored : parsed).push(opening);
    }
  }
  const blocks = new Set([...stored, ...parsed].map((o) => o.blocks));
  if (blocks.size !== 1) throw new Error(`the openings gave different documents: ${[...blocks]}`);
  const part = (i: number) => median(stored.map((o) => o.parts[i]!));
  const fromState = median(stored.map((o) => o.total));
  const fromHtml = median(parsed.map((o) => o.total));
  console.log(
    `opening (median of ${RUNS}, Chromium): from the stored state ${ms(fromState)} ms ` +
      `(unpacking ${part(0).toFixed(1)}, apply ${part(1).toFixed(1)}, to the editor's document ` +
      `${part(2).toFixed(1)}) | from the HTML ${ms(fromHtml)} ms | ratio ${(fromState / fromHtml).toFixed(2)}`,
  );
  await page.close();
}

// --- remote latency ---------------------------------------------------------

interface Writer {
  email: string;
  password: string;
  userId: string;
  token: string;
}

async function benchWriter(cloud: Cloud, name: string): Promise<Writer> {
  const email = `bench-${name}@example.test`;
  const password = `bench-${name}-password`;
  const { writer, userId } = await signUpBenchWriter(cloud, email, password, `bench_${name}`);
  const { data } = await writer.auth.getSession();
  if (!data.session) throw new Error(`${name} has no session`);
  return { email, password, userId, token: data.session.access_token };
}

/**
 * The owner's project with one chapter, the second writer made its editor,
 * and a bare table beside chapter_updates: the same row rule, the same
 * publication, nothing of co-editing.
 */
async function sharedChapter(cloud: Cloud, owner: Writer, editor: Writer): Promise<string> {
  const service = createClient(cloud.url, cloud.serviceRoleKey, {
    auth: { persistSession: false, autoRefreshToken: false },
    realtime: { transport: WebSocket as unknown as typeof globalThis.WebSocket },
  });
  const project = await service
    .from('projects')
    .insert({ title: 'Crossing', user_id: owner.userId })
    .select('id')
    .single();
  if (project.error) throw new Error(`project: ${project.error.message}`);
  const projectId = String((project.data as { id: unknown }).id);
  const member = await service
    .from('project_members')
    .insert({ project_id: projectId, user_id: editor.userId, role: 'editor' });
  if (member.error) throw new Error(`member: ${member.error.message}`);
  const chapter = await service.from('chapters').insert({
    project_id: projectId,
    title: 'Crossing',
    content: chapterHtml('Crossing', SHARED_WORDS, 7),
    order_index: 0,
    user_id: owner.userId,
  });
  if (chapter.error) throw new Error(`chapter: ${chapter.error.message}`);

  await cloud.sql(`
    create table public.${BENCH_TABLE} (
      id bigint generated always as identity primary key,
      project_id uuid not null references public.projects (id) on delete cascade,
      user_id uuid default auth.uid() references auth.users (id) on delete set null,
      data text not null,
      created_at timestamptz not null default now()
    );
    alter table public.${BENCH_TABLE} enable row level security;
    grant select, insert on public.${BENCH_TABLE} to authenticated;
    create policy bench_pings_select on public.${BENCH_TABLE}
      for select to authenticated using (app_private.can_read_project(project_id));
    create policy bench_pings_insert on public.${BENCH_TABLE}
      for insert to authenticated
      with check (user_id = auth.uid() and app_private.can_write_project(project_id));
    alter publication supabase_realtime add table public.${BENCH_TABLE};
    notify pgrst, 'reload schema';`);
  // The REST side reads its catalogue again on that notice; wait until it knows the table.
  for (let attempt = 0; ; attempt += 1) {
    const probe = await service.from(BENCH_TABLE).select('id').limit(1);
    if (!probe.error) break;
    if (attempt > 100) throw new Error(`the bench table never showed up: ${probe.error.message}`);
    await sleep(100);
  }
  return projectId;
}

async function signInAndOpen(page: Page, url: string, who: Writer, projectId: string) {
  await page.goto(`${url}/project/${projectId}`);
  const signIn = page.getByTestId('sign-in-book');
  if (await signIn.isVisible().catch(() => false)) {
    await signIn.hover();
    await page.locator('[data-testid="sign-in-book"][data-open="true"]').waitFor();
    await page.locator('input[name="identifier"]').fill(who.email);
    await page.locator('input[name="password"]').fill(who.password);
    await page.locator('form.auth-form button[type="submit"]').click();
    await page.locator('.app-authenticated-shell').waitFor();
    await page.goto(`${url}/project/${projectId}`);
  }
  await page.locator('[data-testid="writing-canvas"][data-editable="true"]').waitFor();
  await page.locator('.manuscript-text h1').waitFor({ timeout: 120_000 });
}

/** Text of the chapter after the caret; empty once the caret is at its very end. */
const textAfterCaret = (page: Page) =>
  page.evaluate(() => {
    const editor = document.querySelector('.manuscript-text');
    const selection = document.getSelection();
    if (!editor || !selection?.focusNode || !editor.contains(selection.focusNode)) return null;
    const rest = document.createRange();
    rest.setStart(selection.focusNode, selection.focusOffset);
    rest.setEndAfter(editor.lastChild ?? editor);
    return rest.toString();
  });

/**
 * The caret at the chapter's very end. Blocks far from the screen are not laid
 * out, and one Control+End can stop at the edge of the last of them; once the
 * caret is in it, the block is drawn and the next one reaches the end.
 */
async function caretAtChapterEnd(page: Page): Promise<void> {
  await page.locator('.manuscript-text h1').click();
  for (let attempt = 0; attempt < 5; attempt += 1) {
    await page.keyboard.press('Control+End');
    if ((await textAfterCaret(page)) === '') return;
    await sleep(100);
  }
  const rest = (await textAfterCaret(page)) ?? '(no caret in the chapter)';
  throw new Error(`the caret stops ${rest.length} characters before the chapter's end`);
}

async function pageOf(browser: Browser): Promise<Page> {
  return browser.context.pages()[0] ?? (await browser.context.newPage());
}

/**
 * How far the two pages' clocks (time origin plus page time) stand apart, in
 * ms, read against the wall clock both share; each page's wall clock is only
 * whole milliseconds, so the offset is averaged over many readings.
 */
async function clockOffset(page: Page): Promise<number> {
  return page.evaluate(async () => {
    const offsets: number[] = [];
    for (let i = 0; i < 200; i += 1) {
      offsets.push(Date.now() - (performance.timeOrigin + performance.now()));
      await new Promise((resolve) => setTimeout(resolve, 1));
    }
    return offsets.reduce((a, b) => a + b, 0) / offsets.length;
  });
}

async function remoteLatency(cloud: Cloud, appUrl: string, browsers: Browser[]): Promise<void> {
  const [owner, editor] = [await benchWriter(cloud, 'owner'), await benchWriter(cloud, 'editor')];
  const projectId = await sharedChapter(cloud, owner, editor);
  const [reader, typist] = [await pageOf(browsers[0]!), await pageOf(browsers[1]!)];
  await Promise.all([
    signInAndOpen(reader, appUrl, owner, projectId),
    signInAndOpen(typist, appUrl, editor, projectId),
  ]);

  // The typing writer starts a paragraph at the end; once the other sees it,
  // every character after it is measured.
  await caretAtChapterEnd(typist);
  await typist.keyboard.press('Enter');
  await typist.keyboard.type(OPENING_WORDS, { delay: 1000 / KEYS_PER_S });
  const keys = Math.round(KEYS_PER_S * SECONDS);
  let text = '';
  for (let i = 0; text.length < keys; i += 1) text += PHRASE[i % PHRASE.length];
  await reader.waitForFunction(
    (opening) => {
      const last = [...document.querySelectorAll('.manuscript-text > p')].at(-1);
      return (last?.textContent ?? '').startsWith(opening);
    },
    OPENING_WORDS,
    { timeout: 30_000 },
  );
  await reader.evaluate(([opening, typed]) => window.bench.watch(opening, typed), [
    OPENING_WORDS,
    text,
  ] as const);
  await typist.evaluate(() => window.bench.recordKeys());
  const setup = (who: Writer): PingSetup => ({
    socket: `${cloud.url.replace(/^http/, 'ws')}/realtime/v1/websocket?apikey=${cloud.anonKey}&vsn=1.0.0`,
    rest: `${cloud.url}/rest/v1/${BENCH_TABLE}`,
    anonKey: cloud.anonKey,
    token: who.token,
    projectId,
    table: BENCH_TABLE,
  });
  await Promise.all([
    reader.evaluate((s) => window.bench.connect(s), setup(owner)),
    typist.evaluate((s) => window.bench.connect(s), setup(editor)),
  ]);
  const skew = (await clockOffset(reader)) - (await clockOffset(typist));
  // A few of each yardstick first, unmeasured: the first row pays for the
  // cloud's plans and caches, as the first typed words did for co-editing.
  for (let warm = keys; warm < keys + 5; warm += 1) {
    await typist.evaluate((key) => window.bench.row(key), warm);
    await typist.evaluate((key) => window.bench.cast(key), warm);
    await sleep(200);
  }

  console.log(
    `\nremote latency: ${keys} keys at ${KEYS_PER_S} a second into a ${SHARED_WORDS.toLocaleString('en')}-word ` +
      `chapter, two Chromium processes; load average ${load()}`,
  );
  // Each key is followed within its period by a bare row and a broadcast from
  // the same page, so the yardsticks share the typing's moments and whatever
  // load the machine has then. The row goes half a period after the key, well
  // clear of the key's own change (sent SEND_DELAY_MS after it): a row
  // committed while the cloud still hands out the one before can wait for the
  // cloud's next look at its change list, and would measure that wait rather
  // than the path.
  const period = 1000 / KEYS_PER_S;
  const start = Date.now();
  for (let i = 0; i < keys; i += 1) {
    await sleep(start + i * period - Date.now());
    await typist.keyboard.type(text[i]!);
    await sleep(start + i * period + ROW_AT * period - Date.now());
    await typist.evaluate((key) => window.bench.row(key), i);
    await sleep(start + i * period + CAST_AT * period - Date.now());
    await typist.evaluate((key) => window.bench.cast(key), i);
  }

  type Seen = { arrivals: number[]; mismatches: string[]; rows: number[]; casts: number[] };
  const seen = () =>
    reader.evaluate((): Seen => ({
      arrivals: window.bench.arrivals,
      mismatches: window.bench.mismatches,
      rows: window.bench.received.row,
      casts: window.bench.received.cast,
    }));
  const complete = (s: Seen) =>
    [s.arrivals, s.rows, s.casts].every(
      (list) => list.slice(0, keys).filter(Number.isFinite).length >= keys,
    );
  let last = await seen();
  for (let waited = 0; !complete(last) && waited < 30_000; waited += 250) {
    await sleep(250);
    last = await seen();
  }
  const sent = await typist.evaluate(() => ({
    keys: window.bench.keys,
    rows: window.bench.sent.row,
    answers: window.bench.answered.row,
    casts: window.bench.sent.cast,
  }));
  if (last.mismatches.length > 0) {
    throw new Error(`the other page showed text nobody typed: "${last.mismatches[0]}"`);
  }
  if (sent.keys.length !== keys) throw new Error(`${sent.keys.length} key events for ${keys} keys`);
  const arrived = last.arrivals.filter(Number.isFinite).length;
  if (arrived < keys)
    throw new Error(`only ${arrived} of ${keys} characters reached the other page`);

  const delays = (to: number[], from: number[]) =>
    from
      .slice(0, keys)
      .map((t, i) => (to[i] ?? NaN) - t)
      .filter(Number.isFinite);
  const typed = delays(last.arrivals, sent.keys);
  const rows = delays(last.rows, sent.rows);
  const casts = delays(last.casts, sent.casts);
  const line = (name: string, values: number[]) =>
    `${name.padEnd(38)} p50 ${ms(percentile(values, 50))} ms  p95 ${ms(percentile(values, 95))} ms ` +
    `(${values.length})`;
  // Every delay, in the order typed, for a look at where the slow ones fall.
  await writeFile(
    join(OUT, 'latency.json'),
    JSON.stringify(
      sent.keys.map((at, i) => ({
        at: at - sent.keys[0]!,
        key: (last.arrivals[i] ?? NaN) - at,
        row: (last.rows[i] ?? NaN) - (sent.rows[i] ?? NaN),
        answer: (sent.answers[i] ?? NaN) - (sent.rows[i] ?? NaN),
        cast: (last.casts[i] ?? NaN) - (sent.casts[i] ?? NaN),
      })),
    ),
  );
  console.log(line("key -> character in the other's page", typed));
  console.log(line('bare row, insert -> other page', rows));
  console.log(line('broadcast, send -> other page', casts));
  console.log(
    `ratios: against the bare row p50 ${(percentile(typed, 50) / percentile(rows, 50)).toFixed(1)}x ` +
      `p95 ${(percentile(typed, 95) / percentile(rows, 95)).toFixed(1)}x; ` +
      `against the broadcast: p50 ${(percentile(typed, 50) / percentile(casts, 50)).toFixed(1)}x ` +
      `p95 ${(percentile(typed, 95) / percentile(casts, 95)).toFixed(1)}x`,
  );
  console.log(
    `(clocks of the two pages ${Math.abs(skew).toFixed(2)} ms apart; load average after ${load()}; ` +
      'goal: key -> character p95 < 200 ms)',
  );
}

async function main(): Promise<void> {
  console.log('coediting bench: building the application and the measuring page...');
  const pages = await buildPages(OUT, 'bench/coediting/page');
  const cloud = await startCloud();
  const stops: (() => Promise<unknown> | void)[] = [() => cloud.stop()];
  try {
    console.log(`load average: ${load()}`);
    if (PARTS.includes('size')) {
      const served = await servePage(pages.bare, cloud);
      stops.push(served.stop);
      const browser = await launchChromium();
      stops.push(browser.stop);
      await sizeAndOpening(browser, served.url);
      await browser.stop();
    }
    if (PARTS.includes('latency')) {
      const app = await servePage(pages.app, cloud);
      stops.push(app.stop);
      const browsers = [await launchChromium(), await launchChromium()];
      for (const browser of browsers) {
        stops.push(browser.stop);
        await browser.context.addInitScript({ path: join(ROOT, 'bench/coediting/probes.js') });
      }
      await remoteLatency(cloud, app.url, browsers);
    }
  } finally {
    for (const stop of stops.reverse()) await Promise.resolve(stop()).catch(() => undefined);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
