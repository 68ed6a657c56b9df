// Types into the chapter editor of the real application (built page, local
// cloud, Chromium) and into a bare ProseMirror editor holding the same
// document, and measures for every keystroke the time from the key event to
// the first animation frame after the editor's DOM changed. Two books: one
// chapter of 100,000 words, and a project of 20 chapters and 200,000 words
// with its first chapter open. Prints p50 and p95 of both editors and the
// ratio of the p95s.
import { writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import type { BrowserContext, Page } from 'playwright-core';
import { launchChromium, servePage } from '../../tests/harness/browser';
import { startCloud, type Cloud } from '../../tests/harness/cloud';
import { buildPages, percentile, ROOT } from '../support/pages';
import { signUpBenchWriter } from '../support/writer';
import { chapterHtml } from './generate';

const OUT = join(ROOT, 'build/bench-editor');
const BURSTS = Number(process.env.BENCH_BURSTS ?? 8);
const BURST_KEYS = Number(process.env.BENCH_BURST_KEYS ?? 50);
const KEY_GAP_MS = Number(process.env.BENCH_KEY_GAP_MS ?? 40);
/** A writer's pause between bursts: long enough for the autosave to run. */
const PAUSE_MS = Number(process.env.BENCH_PAUSE_MS ?? 800);
const PHRASE = 'and the lantern swung slowly over the quiet harbour water while she waited ';

interface Book {
  name: string;
  chapters: { title: string; html: string }[];
}

const BOOKS: Book[] = [
  { name: 'one chapter, 100,000 words', chapters: [{ title: 'Long Night', html: '' }] },
  {
    name: '20 chapters, 200,000 words',
    chapters: Array.from({ length: 20 }, (_, i) => ({ title: `Chapter ${i + 1}`, html: '' })),
  },
];
BOOKS[0]!.chapters[0]!.html = chapterHtml('Long Night', 100_000, 1);
BOOKS[1]!.chapters.forEach((c, i) => (c.html = chapterHtml(c.title, 10_000, 100 + i)));

/** A writer with both books stored in the cloud; gives the project ids in book order. */
async function storeBooks(cloud: Cloud, email: string, password: string): Promise<string[]> {
  const { writer, userId } = await signUpBenchWriter(cloud, email, password, 'bench_writer');
  const ids: string[] = [];
  for (const book of BOOKS) {
    const project = await writer
      .from('projects')
      .insert({ title: book.name, user_id: userId })
      .select('id')
      .single();
    if (project.error) throw new Error(`project: ${project.error.message}`);
    const projectId = String((project.data as { id: unknown }).id);
    for (const [index, chapter] of book.chapters.entries()) {
      const row = await writer.from('chapters').insert({
        project_id: projectId,
        title: chapter.title,
        content: chapter.html,
        order_index: index,
        user_id: userId,
      });
      if (row.error) throw new Error(`chapter: ${row.error.message}`);
    }
    ids.push(projectId);
  }
  return ids;
}

/**
 * Installed before any page script: for each key press while the probe is
 * on, the time from the event to the first animation frame after the
 * editor's DOM changed, as performance marks and a measure.
 */
function installProbe(): void {
  const w = window as unknown as { __latencies: number[]; __probe: boolean };
  w.__latencies = [];
  w.__probe = false;
  let count = 0;
  let pending: MutationObserver | null = null;
  document.addEventListener(
    'keydown',
    (event) => {
      pending?.disconnect();
      pending = null;
      const editor = document.querySelector('.ProseMirror');
      if (!w.__probe || !editor) return;
      const id = ++count;
      performance.mark(`key-${id}-down`, { startTime: event.timeStamp });
      const observer = new MutationObserver(() => {
        observer.disconnect();
        if (pending === observer) pending = null;
        requestAnimationFrame(() => {
          performance.mark(`key-${id}-frame`);
          w.__latencies.push(
            performance.measure(`key-${id}`, `key-${id}-down`, `key-${id}-frame`).duration,
          );
        });
      });
      pending = observer;
      observer.observe(editor, { childList: true, subtree: true, characterData: true });
    },
    true,
  );
}

/** Types one burst of the phrase, from `offset` on, with the probe recording. */
async function typeBurst(page: Page, offset: number): Promise<void> {
  let text = '';
  for (let i = offset; text.length < BURST_KEYS; i += 1) text += PHRASE[i % PHRASE.length];
  await page.bringToFront();
  await page.evaluate(() => ((window as unknown as { __probe: boolean }).__probe = true));
  await page.keyboard.type(text, { delay: KEY_GAP_MS });
  await page.waitForTimeout(PAUSE_MS);
  await page.evaluate(() => ((window as unknown as { __probe: boolean }).__probe = false));
}

async function caretAtEnd(page: Page): Promise<void> {
  await page.locator('.ProseMirror h1').first().click();
  await page.keyboard.press('Control+End');
  await page.keyboard.press('Enter');
  // Warm-up, not measured: the first keystrokes pay for code and caches.
  await page.keyboard.type(PHRASE.slice(0, 30), { delay: KEY_GAP_MS });
  await page.waitForTimeout(PAUSE_MS);
}

async function openApp(
  context: BrowserContext,
  baseUrl: string,
  projectId: string,
  email: string,
  password: string,
): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${baseUrl}/project/${projectId}`);
  const signIn = page.getByTestId('sign-in-book');
  if (await signIn.isVisible().catch(() => false)) {
    await signIn.hover();
    await page.locator('[data-testid="sign-in-book"][data-open="true"]').waitFor();
    await page.locator('input[name="identifier"]').fill(email);
    await page.locator('input[name="password"]').fill(password);
    await page.locator('form.auth-form button[type="submit"]').click();
    await page.locator('.app-authenticated-shell').waitFor();
    await page.goto(`${baseUrl}/project/${projectId}`);
  }
  await page.locator('[data-testid="writing-canvas"][data-editable="true"]').waitFor();
  await page.locator('.manuscript-text h1').waitFor({ timeout: 120_000 });
  await caretAtEnd(page);
  return page;
}

async function openBare(context: BrowserContext, url: string, html: string): Promise<Page> {
  const page = await context.newPage();
  await page.goto(`${url}/index.html`);
  await page.evaluate(
    (doc) => (window as unknown as { startBare(h: string): void }).startBare(doc),
    html,
  );
  await page.locator('.ProseMirror h1').waitFor();
  await caretAtEnd(page);
  return page;
}

const latencies = (page: Page) =>
  page.evaluate(() => (window as unknown as { __latencies: number[] }).__latencies);

/**
 * Both editors are typed into burst by burst in turn, so a change in the
 * machine's load during the run weighs on both alike.
 */
async function measureBook(
  context: BrowserContext,
  app: Page,
  bare: Page,
  label: string,
): Promise<{ inApp: number[]; inBare: number[] }> {
  // BENCH_PROFILE=DIR keeps a CPU profile of the typing in the application, per book.
  const profileDir = process.env.BENCH_PROFILE;
  const cdp = profileDir ? await context.newCDPSession(app) : null;
  if (cdp) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.start');
  }
  for (let burst = 0; burst < BURSTS; burst += 1) {
    await typeBurst(app, burst * BURST_KEYS);
    await typeBurst(bare, burst * BURST_KEYS);
  }
  if (cdp && profileDir) {
    const { profile } = await cdp.send('Profiler.stop');
    await writeFile(join(profileDir, `app-${label}.cpuprofile`), JSON.stringify(profile));
  }
  const result = { inApp: await latencies(app), inBare: await latencies(bare) };
  // What was typed must have landed at the end of the chapter in both.
  for (const page of [app, bare]) {
    const last = (await page.locator('.ProseMirror > p').last().textContent()) ?? '';
    if (!last.startsWith(PHRASE.slice(0, 30) + PHRASE.slice(0, BURST_KEYS))) {
      throw new Error(`the typed text is not where it was typed: "${last.slice(0, 80)}"`);
    }
  }
  await app.screenshot({ path: join(OUT, `app-${label}.png`) });
  // A chapter the cloud refused to save would make the figures meaningless.
  const toast = (await app.getByTestId('canvas-toast').textContent()) ?? '';
  if (/could not|unexpected/i.test(toast)) throw new Error(`saving failed: ${toast}`);
  await app.close();
  await bare.close();
  return result;
}

async function main(): Promise<void> {
  console.log('editor bench: building the application and the bare editor...');
  const pages = await buildPages(OUT, 'bench/editor/bare');
  const cloud = await startCloud();
  const stops: (() => Promise<unknown> | void)[] = [() => cloud.stop()];
  try {
    const email = 'bench-writer@example.test';
    const password = 'bench-password-1';
    const projectIds = await storeBooks(cloud, email, password);
    const app = await servePage(pages.app, cloud);
    stops.push(app.stop);
    const bare = await servePage(pages.bare, cloud);
    stops.push(bare.stop);
    // Frames as soon as there is something to draw: the figure is the work a
    // keystroke costs, not the wait for the display's next tick.
    const browser = await launchChromium(
      process.env.BENCH_VSYNC === '1' ? [] : ['--disable-gpu-vsync', '--disable-frame-rate-limit'],
    );
    stops.push(browser.stop);
    const { context } = browser;
    await context.addInitScript(installProbe);

    console.log(
      `load average before typing: ${loadavg()
        .map((l) => l.toFixed(2))
        .join(' ')}`,
    );
    console.log(
      `typing ${BURSTS} bursts of ${BURST_KEYS} keys into each editor in turn, ` +
        `${KEY_GAP_MS} ms apart, ${PAUSE_MS} ms pauses`,
    );
    const rows: string[] = [];
    for (const [index, book] of BOOKS.entries()) {
      const open = book.chapters[0]!;
      const appPage = await openApp(context, app.url, projectIds[index]!, email, password);
      const barePage = await openBare(context, bare.url, open.html);
      const { inApp, inBare } = await measureBook(context, appPage, barePage, `book-${index + 1}`);
      const appP95 = percentile(inApp, 95);
      const bareP95 = percentile(inBare, 95);
      rows.push(
        `${book.name.padEnd(28)} app p50 ${percentile(inApp, 50).toFixed(2).padStart(6)} ms ` +
          `p95 ${appP95.toFixed(2).padStart(6)} ms (${inApp.length} keys) | ` +
          `bare p50 ${percentile(inBare, 50).toFixed(2).padStart(6)} ms ` +
          `p95 ${bareP95.toFixed(2).padStart(6)} ms (${inBare.length} keys) | ` +
          `ratio ${(appP95 / bareP95).toFixed(2)}`,
      );
      console.log(rows.at(-1));
    }
    console.log(
      '(keydown to the first animation frame after the editor DOM changed; goals: ratio <= 1.3, app p95 < 16 ms)',
    );
  } finally {
    for (const stop of stops.reverse()) await Promise.resolve(stop()).catch(() => undefined);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
