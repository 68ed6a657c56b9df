// Frame times of the blueprint board inside the application (built page,
// local cloud, Chromium) while a card is dragged and while the board is
// panned, against the bare node-graph component holding the same graph, in
// the same run; and the size on the wire of the save that follows the drag.
import { writeFile } from 'node:fs/promises';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { launchChromium, servePage } from '../../tests/harness/browser';
import { startCloud } from '../../tests/harness/cloud';
import { buildPages, percentile, ROOT } from '../support/pages';
import { signUpBenchWriter } from '../support/writer';
import { plotBoard } from './generate';

const OUT = join(ROOT, 'build/bench-board');
const ROUNDS = Number(process.env.BENCH_ROUNDS ?? 6);
const STEPS = Number(process.env.BENCH_STEPS ?? 60);

/**
 * Installed before any page script: the time between animation frames while
 * recording. Kept as text, so the script runner's transforms never reach the page.
 */
const RECORDER = `
  window.__frames = [];
  window.__rec = false;
  let last = 0;
  requestAnimationFrame(function tick(t) {
    if (window.__rec) {
      if (last) window.__frames.push(t - last);
      last = t;
    } else last = 0;
    requestAnimationFrame(tick);
  });
`;

const setRecording = (page: Page, on: boolean) =>
  page.evaluate((r) => ((window as unknown as { __rec: boolean }).__rec = r), on);
const takeFrames = (page: Page) =>
  page.evaluate(() => {
    const w = window as unknown as { __frames: number[] };
    const frames = w.__frames;
    w.__frames = [];
    return frames;
  });

/** A point of the empty canvas, found by asking the page what lies under a grid of points. */
async function emptyPoint(page: Page): Promise<{ x: number; y: number }> {
  const point = await page.evaluate(() => {
    const pane = document.querySelector('.react-flow__pane')!.getBoundingClientRect();
    for (let y = pane.top + 20; y < pane.bottom - 20; y += 12) {
      for (let x = pane.left + 20; x < pane.right - 220; x += 12) {
        if (document.elementFromPoint(x, y)?.classList.contains('react-flow__pane'))
          return { x, y };
      }
    }
    return null;
  });
  if (!point) throw new Error('no empty point on the canvas');
  return point;
}

async function sweep(
  page: Page,
  from: { x: number; y: number },
  dx: number,
  dy: number,
): Promise<number[]> {
  await page.mouse.move(from.x, from.y);
  await setRecording(page, true);
  await page.mouse.down();
  for (let i = 1; i <= STEPS; i += 1) {
    await page.mouse.move(from.x + (dx * i) / STEPS, from.y + (dy * i) / STEPS);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => r(null))));
  }
  await page.mouse.up();
  await setRecording(page, false);
  return takeFrames(page);
}

async function dragCard(page: Page, id: string, round: number): Promise<number[]> {
  const card = page.locator(`.react-flow__node[data-id="${id}"]`);
  const box = await card.boundingBox();
  if (!box) throw new Error(`card ${id} is not on screen`);
  const sign = round % 2 === 0 ? 1 : -1;
  const frames = await sweep(
    page,
    { x: box.x + box.width / 2, y: box.y + Math.min(10, box.height / 3) },
    120 * sign,
    60 * sign,
  );
  // A press that lands on something drawn over the card (a connection, a
  // label) moves nothing, and its frames would only time an idle page.
  const after = await card.boundingBox();
  if (!after || Math.abs(after.x - box.x) < 60)
    throw new Error(`card ${id} did not follow the pointer in ${new URL(page.url()).pathname}`);
  return frames;
}

async function pan(page: Page, round: number): Promise<number[]> {
  const sign = round % 2 === 0 ? 1 : -1;
  return sweep(page, await emptyPoint(page), 200 * sign, 80 * sign);
}

interface TraceEvent {
  name: string;
  ph: string;
  tid: number;
  dur?: number;
  tdur?: number;
  args?: { name?: string };
}

/**
 * The main thread's own CPU time per frame while `act` runs, from a browser
 * trace: the time the thread spent running, whatever the machine's other
 * work did to the wall clock. Frames are the main-thread frame updates.
 */
async function cpuPerFrame(
  page: Page,
  act: () => Promise<number[]>,
): Promise<{ frames: number[]; cpu: number; count: number }> {
  const cdp = await page.context().newCDPSession(page);
  const events: TraceEvent[] = [];
  cdp.on('Tracing.dataCollected', (e: { value: TraceEvent[] }) => events.push(...e.value));
  const complete = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', {
    categories: 'toplevel,cc,devtools.timeline,disabled-by-default-devtools.timeline',
    transferMode: 'ReportEvents',
  });
  const frames = await act();
  await cdp.send('Tracing.end');
  await complete;
  await cdp.detach();
  const main = new Set(
    events
      .filter((e) => e.ph === 'M' && e.name === 'thread_name' && e.args?.name === 'CrRendererMain')
      .map((e) => e.tid),
  );
  let busy = 0;
  let count = 0;
  for (const e of events) {
    if (e.ph !== 'X' || !main.has(e.tid)) continue;
    if (e.name === 'ThreadControllerImpl::RunTask') busy += (e.tdur ?? e.dur ?? 0) / 1000;
    if (e.name === 'ProxyMain::BeginMainFrame') count += 1;
  }
  return { frames, cpu: count > 0 ? busy / count : NaN, count };
}

async function main(): Promise<void> {
  console.log('board bench: building the application and the bare board...');
  const pages = await buildPages(OUT, 'bench/board/bare');
  const board = plotBoard();
  const cloud = await startCloud();
  const stops: (() => Promise<unknown> | void)[] = [() => cloud.stop()];
  try {
    const email = 'bench-board@example.test';
    const password = 'bench-password-1';
    const { writer, userId } = await signUpBenchWriter(cloud, email, password, 'bench_board');
    const project = await writer
      .from('projects')
      .insert({ title: 'Board bench', user_id: userId })
      .select('id')
      .single();
    if (project.error) throw new Error(project.error.message);
    const projectId = String((project.data as { id: unknown }).id);
    const row = await writer
      .from('blueprint_canvas')
      .insert({ project_id: projectId, nodes: board.nodes, edges: board.edges });
    if (row.error) throw new Error(row.error.message);

    const app = await servePage(pages.app, cloud);
    stops.push(app.stop);
    const bare = await servePage(pages.bare, cloud);
    stops.push(bare.stop);
    const browser = await launchChromium(
      process.env.BENCH_VSYNC === '1' ? [] : ['--disable-gpu-vsync', '--disable-frame-rate-limit'],
    );
    stops.push(browser.stop);
    const { context } = browser;
    await context.addInitScript({ content: RECORDER });

    const appPage = await context.newPage();
    await appPage.goto(`${app.url}/`);
    await appPage.getByTestId('sign-in-book').hover();
    await appPage.locator('[data-testid="sign-in-book"][data-open="true"]').waitFor();
    await appPage.locator('input[name="identifier"]').fill(email);
    await appPage.locator('input[name="password"]').fill(password);
    await appPage.locator('form.auth-form button[type="submit"]').click();
    await appPage.locator('.app-authenticated-shell').waitFor();
    await appPage.goto(`${app.url}/project/${projectId}`);
    await appPage.locator('[data-tab="esquema"]').click();
    await appPage
      .locator('[data-tab-panel="esquema"][data-board-status="ready"]')
      .waitFor({ timeout: 120_000 });
    await appPage.locator(`.react-flow__node[data-id="${board.dragId}"]`).waitFor();

    const barePage = await context.newPage();
    await barePage.goto(`${bare.url}/index.html`);
    await barePage.evaluate(
      ([n, e]) =>
        (window as unknown as { startBare(a: unknown, b: unknown): void }).startBare(n, e),
      [board.nodes, board.edges] as const,
    );
    await barePage.locator(`.react-flow__node[data-id="${board.dragId}"]`).waitFor();
    const drawn = async (page: Page) => ({
      nodes: await page.locator('.react-flow__node').count(),
      edges: await page.locator('.react-flow__edge').count(),
    });
    console.log(
      `drawn: app ${JSON.stringify(await drawn(appPage))}, bare ${JSON.stringify(await drawn(barePage))}`,
    );

    const saves: number[] = [];
    appPage.on('request', (request) => {
      if (request.method() === 'PATCH' && request.url().includes('/rest/v1/blueprint_canvas')) {
        saves.push(request.postDataBuffer()?.length ?? 0);
      }
    });

    console.log(
      `load average before measuring: ${loadavg()
        .map((l) => l.toFixed(2))
        .join(' ')}`,
    );
    // BENCH_PROFILE=FILE keeps a CPU profile of the application while its cards are dragged.
    const cdp = process.env.BENCH_PROFILE ? await context.newCDPSession(appPage) : null;
    let profiled: unknown = null;
    const frames = {
      dragApp: [] as number[],
      dragBare: [] as number[],
      panApp: [] as number[],
      panBare: [] as number[],
    };
    // BENCH_TRACE=1 also takes the main thread's CPU time per frame of every
    // sweep from a trace: a figure the other work on a shared machine moves
    // far less than the time between frames.
    const tracing = process.env.BENCH_TRACE === '1';
    const cpu = {
      dragApp: [] as number[],
      dragBare: [] as number[],
      panApp: [] as number[],
      panBare: [] as number[],
    };
    const measure = async (page: Page, into: number[], act: () => Promise<number[]>) => {
      if (!tracing) return act();
      const traced = await cpuPerFrame(page, act);
      into.push(traced.cpu);
      return traced.frames;
    };
    for (let round = 0; round < ROUNDS; round += 1) {
      await appPage.bringToFront();
      if (cdp) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.start');
      }
      frames.dragApp.push(
        ...(await measure(appPage, cpu.dragApp, () => dragCard(appPage, board.dragId, round))),
      );
      if (cdp && !profiled) profiled = (await cdp.send('Profiler.stop')).profile;
      await barePage.bringToFront();
      frames.dragBare.push(
        ...(await measure(barePage, cpu.dragBare, () => dragCard(barePage, board.dragId, round))),
      );
      await appPage.bringToFront();
      frames.panApp.push(...(await measure(appPage, cpu.panApp, () => pan(appPage, round))));
      await barePage.bringToFront();
      frames.panBare.push(...(await measure(barePage, cpu.panBare, () => pan(barePage, round))));
    }
    await appPage.bringToFront();
    await appPage.waitForFunction(
      () =>
        document.querySelector('[data-save-status]')?.getAttribute('data-save-status') === 'idle',
      null,
      { timeout: 20_000 },
    );

    if (profiled && process.env.BENCH_PROFILE) {
      await writeFile(process.env.BENCH_PROFILE, JSON.stringify(profiled));
    }
    const row2 = (label: string, inApp: number[], inBare: number[]) => {
      const a = percentile(inApp, 95);
      const b = percentile(inBare, 95);
      return (
        `${label.padEnd(8)} app p50 ${percentile(inApp, 50).toFixed(2).padStart(6)} ms p95 ${a.toFixed(2).padStart(6)} ms (${inApp.length} frames) | ` +
        `bare p50 ${percentile(inBare, 50).toFixed(2).padStart(6)} ms p95 ${b.toFixed(2).padStart(6)} ms (${inBare.length} frames) | ratio ${(a / b).toFixed(2)}`
      );
    };
    console.log(row2('drag', frames.dragApp, frames.dragBare));
    console.log(row2('pan', frames.panApp, frames.panBare));
    if (tracing) {
      const median = (values: number[]) => percentile(values, 50);
      const cpuRow = (label: string, inApp: number[], inBare: number[]) =>
        `${label.padEnd(8)} main-thread CPU per frame, median of ${inApp.length} sweeps: app ${median(inApp).toFixed(2)} ms | ` +
        `bare ${median(inBare).toFixed(2)} ms | ratio ${(median(inApp) / median(inBare)).toFixed(2)}`;
      console.log(cpuRow('drag', cpu.dragApp, cpu.dragBare));
      console.log(cpuRow('pan', cpu.panApp, cpu.panBare));
    }
    const storedBytes = Buffer.byteLength(
      JSON.stringify({ nodes: board.nodes, edges: board.edges }),
    );
    console.log(
      `save on the wire: ${saves.length} request(s), largest ${(Math.max(0, ...saves) / 1024).toFixed(1)} KiB ` +
        `(stored board as generated ${(storedBytes / 1024).toFixed(1)} KiB; goal < 1 MiB)`,
    );
    console.log(
      '(time between animation frames while dragging or panning; goals: ratio <= 1.3, app p95 < 16 ms)',
    );
  } finally {
    for (const stop of stops.reverse()) await Promise.resolve(stop()).catch(() => undefined);
  }
}

main().catch((error) => {
  console.error(error);
  process.exit(1);
});
