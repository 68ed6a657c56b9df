/**
 * Everything an end-to-end file needs: a fresh local cloud, the built
 * interface served to a browser on a free port, and Debian's Chromium with a
 * fresh profile. Nothing is built here; the interface must already be in
 * build/ui-dist.
 */
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync } from 'node:fs';
import { mkdtemp, rm } from 'node:fs/promises';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { startCloud } from '../../harness/cloud';

const ROOT = fileURLToPath(new URL('../../..', import.meta.url));
// A developer working beside others builds the page into a folder of their own.
export const UI_DIST = process.env.NERITH_UI_DIST ?? join(ROOT, 'build/ui-dist');
export const ARTIFACTS = join(ROOT, 'build/test-artifacts/e2e');

export type Cloud = Awaited<ReturnType<typeof startCloud>>;

export interface App {
  cloud: Cloud;
  baseUrl: string;
  context: BrowserContext;
  page: Page;
  stop(): Promise<void>;
}

function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const address = server.address();
      const port = typeof address === 'object' && address ? address.port : 0;
      server.close(() => resolve(port));
    });
  });
}

async function waitForServer(url: string, child: ChildProcess): Promise<void> {
  for (;;) {
    if (child.exitCode !== null)
      throw new Error(`the page server stopped (exit ${child.exitCode})`);
    try {
      const answer = await fetch(url);
      if (answer.ok) return;
    } catch {
      /* not listening yet */
    }
    await new Promise((r) => setTimeout(r, 100));
  }
}

export async function startApp(): Promise<App> {
  if (!existsSync(join(UI_DIST, 'index.html'))) {
    throw new Error('build/ui-dist is missing: build the interface first (./nerith build)');
  }
  const cloud = await startCloud();
  const stops: (() => Promise<void>)[] = [() => cloud.stop()];
  const stopAll = async () => {
    for (const stop of stops.reverse()) await stop().catch(() => undefined);
  };
  try {
    const port = await freePort();
    const server = spawn(
      process.execPath,
      [
        join(ROOT, 'tools/serve-ui.mjs'),
        '--dir',
        UI_DIST,
        '--port',
        String(port),
        '--cloud-config',
        join(cloud.dataDir, 'public-config.json'),
      ],
      { stdio: ['ignore', 'ignore', 'inherit'] },
    );
    stops.push(async () => {
      server.kill();
    });
    const baseUrl = `http://127.0.0.1:${port}`;
    await waitForServer(`${baseUrl}/local-cloud.js`, server);

    const profile = await mkdtemp(join(tmpdir(), 'nerith-e2e-chromium-'));
    stops.push(() => rm(profile, { recursive: true, force: true }));
    const context = await chromium.launchPersistentContext(profile, {
      executablePath: '/usr/bin/chromium',
      headless: true,
      viewport: { width: 1280, height: 800 },
      locale: 'en-US',
      args: [
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--no-first-run',
        '--disable-sync',
      ],
    });
    stops.push(() => context.close());
    const page = context.pages()[0] ?? (await context.newPage());
    return { cloud, baseUrl, context, page, stop: stopAll };
  } catch (error) {
    await stopAll();
    throw error;
  }
}

/** A screenshot for people to look at, taken once every animation has settled. */
export async function screenshot(page: Page, name: string): Promise<void> {
  await page.evaluate(() => Promise.all(document.getAnimations().map((a) => a.finished)));
  await page.screenshot({ path: join(ARTIFACTS, `${name}.png`) });
}
