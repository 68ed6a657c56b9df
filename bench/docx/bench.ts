// Word files at the size of a whole novel, in the real application (the
// built page, the local cloud, Debian's Chromium) against pandoc doing the
// same job on the same manuscript in the same run:
//  - export: from the click on "Export now" to the finished .docx bytes,
//    against `pandoc -f html -t docx` on the chapters' HTML;
//  - import: from choosing the file in the import dialog to the chapters
//    listed, against `pandoc -f docx -t html` reading the same file;
//  - the longest main-thread task and the longest gap between frames while
//    the application exports.
// Application and pandoc runs alternate, so a change in the machine's load
// weighs on both alike. Medians of BENCH_RUNS runs are printed with ratios.
import { execFile } from 'node:child_process';
import { mkdir, readFile, rm, writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import type { Page } from 'playwright-core';
import { build } from 'vite';
import { launchChromium, servePage } from '../../tests/harness/browser';
import { startCloud, type Cloud } from '../../tests/harness/cloud';
import { signUpBenchWriter } from '../support/writer';
import { manuscript, type Chapter } from './generate';

const run = promisify(execFile);
const ROOT = fileURLToPath(new URL('../..', import.meta.url));
const OUT = join(ROOT, 'build/bench-docx');
const RUNS = Math.max(3, Number(process.env.BENCH_RUNS ?? 5));
/** What a writer would notice as the page hanging. */
const FRAME_GOAL_MS = 100;

/** What `probe.js` keeps in the page. */
interface Probe {
  clickAt: number | null;
  bytesAt: number | null;
  changeAt: number | null;
  listedAt: number | null;
  longTasks: number[];
  longestGap: number;
  watching: boolean;
}

const probeOf = (page: Page) =>
  page.evaluate(() => (window as unknown as { __probe: Probe }).__probe);

function median(values: number[]): number {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid]! : (sorted[mid - 1]! + sorted[mid]!) / 2;
}

async function buildPage(): Promise<string> {
  const app = join(OUT, 'app');
  // A page built by an earlier run, when only the measuring changed.
  if (process.env.BENCH_REUSE_BUILD === '1') return app;
  await build({
    configFile: join(ROOT, 'ui/vite.config.ts'),
    logLevel: 'warn',
    build: { outDir: app, emptyOutDir: true },
  });
  return app;
}

/** A writer with the manuscript stored as one project; gives the project's id. */
async function storeBook(
  cloud: Cloud,
  email: string,
  password: string,
  chapters: Chapter[],
): Promise<string> {
  const { writer, userId } = await signUpBenchWriter(cloud, email, password, 'bench_docx');
  const project = await writer
    .from('projects')
    .insert({ title: 'Bench novel', user_id: userId })
    .select('id')
    .single();
  if (project.error) throw new Error(`project: ${project.error.message}`);
  const projectId = String((project.data as { id: unknown }).id);
  for (const [index, chapter] of chapters.entries()) {
    const row = await writer.from('chapters').insert({
      project_id: projectId,
      title: chapter.title,
      content: chapter.html,
      order_index: index,
      user_id: userId,
    });
    if (row.error) throw new Error(`chapter: ${row.error.message}`);
  }
  return projectId;
}

async function openProject(
  page: Page,
  baseUrl: string,
  projectId: string,
  email: string,
  password: string,
): Promise<void> {
  await page.goto(`${baseUrl}/project/${projectId}`);
  const signIn = page.getByTestId('sign-in-book');
  if (await signIn.isVisible().catch(() => false)) {
    await signIn.hover();
    await page.locator('[data-testid="sign-in-book"][data-open="true"]').waitFor();
    await page.locator('input[name="identifier"]').fill(email);
    await page.locator('input[name="password"]').fill(password);
    await page.locator('form.auth-form button[type="submit"]').click();
    await page.locator('.app-authenticated-shell').waitFor();
    const welcome = page.getByRole('button', { name: "Don't show again" });
    if (await welcome.isVisible().catch(() => false)) await welcome.click();
    await page.goto(`${baseUrl}/project/${projectId}`);
  }
  await page.locator('[data-testid="writing-canvas"][data-editable="true"]').waitFor();
  await page.locator('.manuscript-text h1').waitFor({ timeout: 120_000 });
  await page.locator('.nav-item--settings').click();
  await page.locator('.settings-panel #manuscript-font-size').waitFor();
}

const panel = (page: Page) => page.locator('.settings-panel');

/** One export in the application; its time, longest task and frame gap, and the file. */
async function appExport(
  page: Page,
  file: string,
): Promise<{ ms: number; longestTask: number; longestGap: number }> {
  await page.evaluate(() => {
    const probe = (window as unknown as { __probe: Probe }).__probe;
    Object.assign(probe, { clickAt: null, bytesAt: null, longTasks: [], longestGap: 0 });
    probe.watching = true;
  });
  // A frame first, so the gap being watched starts now and not at the last frame drawn.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
  const download = page.waitForEvent('download', { timeout: 300_000 });
  await panel(page).getByRole('button', { name: 'Export now' }).click();
  await (await download).saveAs(file);
  await page.evaluate(() => ((window as unknown as { __probe: Probe }).__probe.watching = false));
  const probe = await probeOf(page);
  if (probe.clickAt === null || probe.bytesAt === null) {
    throw new Error('the export was not seen from click to bytes');
  }
  return {
    ms: probe.bytesAt - probe.clickAt,
    longestTask: Math.max(0, ...probe.longTasks),
    longestGap: probe.longestGap,
  };
}

/** One import in the application: from the chosen file to every chapter listed. */
async function appImport(page: Page, file: string, chapters: number): Promise<number> {
  await panel(page)
    .getByRole('button', { name: /Import from Word/ })
    .click();
  const dialog = page.locator('.import-docx');
  await dialog.waitFor();
  await page.evaluate(() => {
    const probe = (window as unknown as { __probe: Probe }).__probe;
    Object.assign(probe, { changeAt: null, listedAt: null });
  });
  await page.getByTestId('import-docx-file').setInputFiles(file);
  await page.waitForFunction(
    (expected) => {
      const probe = (window as unknown as { __probe: Probe }).__probe;
      if (document.querySelectorAll('.import-docx-card').length !== expected) return false;
      probe.listedAt ??= performance.now();
      return true;
    },
    chapters,
    { polling: 'raf', timeout: 300_000 },
  );
  const probe = await probeOf(page);
  const titles = await dialog.locator('.import-docx-card-title').allTextContents();
  if (titles[0]?.trim() !== 'Chapter 1' || titles.at(-1)?.trim() !== `Chapter ${chapters}`) {
    throw new Error(`the import listed other chapters: ${titles.slice(0, 3).join(', ')}…`);
  }
  await dialog
    .locator('.modal-button:not(.import-docx-choose):not(.modal-button--primary)')
    .click();
  await dialog.waitFor({ state: 'detached' });
  if (probe.changeAt === null || probe.listedAt === null) {
    throw new Error('the import was not seen from choice to list');
  }
  return probe.listedAt - probe.changeAt;
}

/** Wall time of one pandoc run, start to exit. */
async function pandoc(args: string[]): Promise<number> {
  const start = performance.now();
  await run('pandoc', args, { maxBuffer: 256 * 1024 * 1024 });
  return performance.now() - start;
}

const fmt = (ms: number) => `${ms.toFixed(0).padStart(6)} ms`;

async function main(): Promise<void> {
  console.log('docx bench: building the application...');
  const pageDir = await buildPage();
  await rm(join(OUT, 'files'), { recursive: true, force: true });
  await mkdir(join(OUT, 'files'), { recursive: true });
  const chapters = manuscript();
  const words = chapters.reduce(
    (sum, c) =>
      sum +
      c.html
        .replace(/<[^>]+>/g, ' ')
        .split(/\s+/)
        .filter(Boolean).length,
    0,
  );
  // pandoc reads the same chapters' HTML, one after the other in one document.
  const html = join(OUT, 'files/manuscript.html');
  await writeFile(
    html,
    `<!DOCTYPE html><html><head><meta charset="utf-8"><title>Bench novel</title></head><body>${chapters
      .map((c) => c.html)
      .join('\n')}</body></html>`,
  );

  const cloud = await startCloud();
  const stops: (() => Promise<unknown> | void)[] = [() => cloud.stop()];
  try {
    const email = 'bench-docx@example.test';
    const password = 'bench-password-1';
    const projectId = await storeBook(cloud, email, password, chapters);
    const served = await servePage(pageDir, cloud);
    stops.push(served.stop);
    const browser = await launchChromium();
    stops.push(browser.stop);
    await browser.context.addInitScript({ path: join(ROOT, 'bench/docx/probe.js') });
    const page = browser.context.pages()[0] ?? (await browser.context.newPage());
    page.on('dialog', (dialog) => void dialog.accept());
    // A failure the page only logs (a worker that could not start, say) would
    // otherwise change what is measured without a word.
    page.on('console', (message) => {
      if (message.type() === 'error') console.log(`page: ${message.text()}`);
    });
    page.on('pageerror', (error) => console.log(`page: ${error.message}`));
    await openProject(page, served.url, projectId, email, password);

    console.log(
      `${chapters.length} chapters, about ${words.toLocaleString('en')} words; ${RUNS} runs each; ` +
        `load average ${loadavg()
          .map((l) => l.toFixed(2))
          .join(' ')}`,
    );
    // Warm-up, not measured: the first export pays for loading code.
    const appDocx = join(OUT, 'files/app.docx');
    await appExport(page, appDocx);

    // BENCH_PROFILE=DIR keeps a CPU profile of one more export in the application.
    const profileDir = process.env.BENCH_PROFILE;
    if (profileDir) {
      const cdp = await browser.context.newCDPSession(page);
      await cdp.send('Profiler.enable');
      await cdp.send('Profiler.start');
      await appExport(page, appDocx);
      const { profile } = await cdp.send('Profiler.stop');
      await writeFile(join(profileDir, 'export.cpuprofile'), JSON.stringify(profile));
    }

    const exports = { app: [] as number[], pandoc: [] as number[], task: [] as number[] };
    const gaps: number[] = [];
    for (let i = 0; i < RUNS; i += 1) {
      const measured = await appExport(page, appDocx);
      exports.app.push(measured.ms);
      exports.task.push(measured.longestTask);
      gaps.push(measured.longestGap);
      exports.pandoc.push(
        await pandoc(['-f', 'html', '-t', 'docx', '-o', join(OUT, 'files/pandoc.docx'), html]),
      );
    }
    const size = (await readFile(appDocx)).byteLength;
    // Both read the application's own file: the kind of file a writer brings back.
    await appImport(page, appDocx, chapters.length);
    const imports = { app: [] as number[], pandoc: [] as number[] };
    for (let i = 0; i < RUNS; i += 1) {
      imports.app.push(await appImport(page, appDocx, chapters.length));
      imports.pandoc.push(
        await pandoc(['-f', 'docx', '-t', 'html', '-o', join(OUT, 'files/pandoc.html'), appDocx]),
      );
    }

    const exportRatio = median(exports.app) / median(exports.pandoc);
    const importRatio = median(imports.app) / median(imports.pandoc);
    console.log(
      `export  app ${fmt(median(exports.app))}  pandoc ${fmt(median(exports.pandoc))}  ` +
        `ratio ${exportRatio.toFixed(2)}  (median of ${RUNS}; file ${(size / 1024).toFixed(0)} KiB)`,
    );
    console.log(
      `import  app ${fmt(median(imports.app))}  pandoc ${fmt(median(imports.pandoc))}  ` +
        `ratio ${importRatio.toFixed(2)}  (median of ${RUNS})`,
    );
    console.log(
      `during export: longest task ${fmt(median(exports.task))}, longest frame gap ` +
        `${fmt(median(gaps))} (medians; worst ${Math.max(...exports.task).toFixed(0)} ms / ` +
        `${Math.max(...gaps).toFixed(0)} ms)`,
    );
    console.log(
      `(goals: both ratios <= 0.5, no frame longer than ${FRAME_GOAL_MS} ms during an export)`,
    );
  } finally {
    for (const stop of stops.reverse()) await Promise.resolve(stop()).catch(() => undefined);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
